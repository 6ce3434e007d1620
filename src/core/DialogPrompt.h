/*
 * Implements each Prompt method with Qt's modal standard dialogs, so every call blocks until the
 * user answers.
 */
#pragma once

#include "Prompt.h"

// The prompt of the running program: Qt's standard dialogs.
class DialogPrompt : public Prompt
{
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    // text is the preset answer going in and is left unchanged when the user cancels.
    bool getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                 QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    // Returns the index in `buttons` of the clicked caption, or -1 when none was clicked.
    int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) override;
    // current is the preselected index, and item is left unchanged when the user cancels.
    bool getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items, int current,
                 QString& item) override;
};
