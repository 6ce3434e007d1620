/*
 * Takes the place of the installed Prompt while it lives: the constructor installs this object and
 * keeps the one installed before, and the destructor puts that one back, so nested instances must
 * end in reverse order. Each prompt first appends a Shown entry, then answers from its own queue.
 * information and warning then run onMessage, and choose runs it before it answers.
 */
#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt()
    : m_previous(Prompt::install(this))
{
}

ScriptedPrompt::~ScriptedPrompt()
{
    // Puts back the prompt this one replaced, even if it was null.
    Prompt::install(m_previous);
}

void ScriptedPrompt::information(QWidget*, const QString& title, const QString& text)
{
    shown.append({QStringLiteral("information"), title, text});
    if (onMessage)
        onMessage();
}

void ScriptedPrompt::warning(QWidget*, const QString& title, const QString& text)
{
    shown.append({QStringLiteral("warning"), title, text});
    if (onMessage)
        onMessage();
}

QMessageBox::StandardButton ScriptedPrompt::question(QWidget*, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons, QMessageBox::StandardButton)
{
    shown.append({QStringLiteral("question"), title, text});
    // An empty `answers` queue gives No; the offered buttons and default are ignored.
    return answers.isEmpty() ? QMessageBox::No : answers.dequeue();
}

bool ScriptedPrompt::getText(QWidget*, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                             QString& text)
{
    shown.append({QStringLiteral("getText"), title, label});
    // The echo mode is recorded even when the input is then cancelled.
    echoModes.append(echo);
    if (texts.isEmpty())
        return false;
    const QString answer = texts.dequeue();
    // Only a null string cancels: an empty but non-null string is returned as the answer.
    if (answer.isNull())
        return false;
    text = answer;
    return true;
}

QString ScriptedPrompt::getOpenFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    shown.append({QStringLiteral("file"), caption, QString()});
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedPrompt::getSaveFileName(QWidget*, const QString& caption, const QString&, const QString& filter)
{
    // Only the save chooser keeps its filter, in the text slot; all three choosers share the
    // `files` queue and record kind "file".
    shown.append({QStringLiteral("file"), caption, filter});
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedPrompt::getExistingDirectory(QWidget*, const QString& caption, const QString&)
{
    shown.append({QStringLiteral("file"), caption, QString()});
    return files.isEmpty() ? QString() : files.dequeue();
}

int ScriptedPrompt::choose(QWidget*, const QString& title, const QString& text, const QStringList& buttons)
{
    shown.append({QStringLiteral("choose"), title, text});
    if (onMessage)
        onMessage();
    // indexOf maps the scripted button text to its position: with buttons {"Save", "Discard"} and
    // "Discard" queued, the result is 1. A text that is not among the buttons gives -1, the same
    // as an empty queue.
    return choices.isEmpty() ? -1 : int(buttons.indexOf(choices.dequeue()));
}

bool ScriptedPrompt::getItem(QWidget*, const QString& title, const QString& label, const QStringList& items, int,
                             QString& item)
{
    shown.append({QStringLiteral("getItem"), title, label});
    if (texts.isEmpty())
        return false;
    const QString answer = texts.dequeue();
    // getItem draws on the same `texts` queue as getText, so answers must be queued in call order.
    // A text not among `items` cancels, as a null text does.
    if (answer.isNull() || !items.contains(answer))
        return false;
    item = answer;
    return true;
}

QStringList ScriptedPrompt::messages() const
{
    QStringList list;
    // getText, getItem and file entries are left out; question and choose entries are kept.
    for (const Shown& entry : shown)
        if (entry.kind == QLatin1String("information") || entry.kind == QLatin1String("warning")
            || entry.kind == QLatin1String("question") || entry.kind == QLatin1String("choose"))
            list << entry.text;
    return list;
}

void ScriptedPrompt::clear()
{
    shown.clear();
    answers.clear();
    texts.clear();
    files.clear();
    choices.clear();
    echoModes.clear();
    // onMessage is dropped too, but the installed prompt stays this one.
    onMessage = nullptr;
}
