/*
 * Stands in for the program's dialog boxes in benchmarks, replying without waiting: questions get
 * No, text, item and choice requests report no answer (false or -1), save and folder pickers
 * return empty paths, and file opening hands out queued paths in order.
 */
#pragma once

#include "Prompt.h"

#include <QQueue>

// Answers every box at once, so nothing waits for a user.
class SilentPrompt : public Prompt
{
public:
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        return QMessageBox::No;
    }
    bool getText(QWidget*, const QString&, const QString&, QLineEdit::EchoMode, QString&) override { return false; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        // Each call takes the next queued path; an empty queue gives an empty string.
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
    int choose(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    bool getItem(QWidget*, const QString&, const QString&, const QStringList&, int, QString&) override
    {
        return false;
    }

    // Filled by the caller before the code under test asks, and read first in first out.
    QQueue<QString> files;
};
