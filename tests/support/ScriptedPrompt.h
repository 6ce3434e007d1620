#pragma once

#include "Prompt.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

// Records every prompt and answers from scripted queues. An empty queue
// answers No, cancels an input and cancels a file chooser.
class ScriptedPrompt : public Prompt
{
public:
    struct Shown
    {
        QString kind;  // "information", "warning", "question", "choose", "getText", "getItem", "file"
        QString title;
        QString text;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    bool getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                 QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    // Answered from `choices` by button text; an empty queue closes the box.
    int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) override;
    // Answered from `texts` (a null text cancels).
    bool getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items, int current,
                 QString& item) override;

    // Texts of the message boxes (information, warning, question) in order.
    QStringList messages() const;
    void clear();

    QList<Shown> shown;
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> texts;  // a null text cancels
    QQueue<QString> files;
    QQueue<QString> choices;
    QList<QLineEdit::EchoMode> echoModes;
    std::function<void()> onMessage;  // runs inside every message box

private:
    Prompt* m_previous;
};
