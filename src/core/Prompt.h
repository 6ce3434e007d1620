#pragma once

#include <QLineEdit>
#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box, input dialog and file chooser that a flow depends on
// goes through the installed prompt, so that tests can answer them.
class Prompt
{
public:
    virtual ~Prompt() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    // Returns false when the user cancelled; text then stays as it was.
    virtual bool getText(QWidget* parent, const QString& title, const QString& label,
                         QLineEdit::EchoMode echo, QString& text) = 0;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // A question whose buttons carry their own texts, left to right; returns
    // the index of the button pressed, -1 when the box was closed.
    virtual int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons) = 0;
    // One entry of a list; returns false when the user cancelled, item then
    // stays as it was.
    virtual bool getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                         int current, QString& item) = 0;

    // The prompt in use; the dialog prompt unless one was installed.
    static Prompt& instance();
    // Installs a prompt (not owned) and returns the previous one; nullptr
    // goes back to the dialog prompt.
    static Prompt* install(Prompt* prompt);
};
