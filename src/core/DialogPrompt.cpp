/*
 * Forwards each prompt to Qt's static modal dialogs. Out parameters change only when the user
 * accepts, and choose returns the index of the clicked caption.
 */
#include "DialogPrompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

void DialogPrompt::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void DialogPrompt::warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton DialogPrompt::question(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

bool DialogPrompt::getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                           QString& text)
{
    bool ok = false;
    // text is the initial value of the field and, only when accepted, the answer.
    const QString answer = QInputDialog::getText(parent, title, label, echo, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

QString DialogPrompt::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogPrompt::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString DialogPrompt::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    // Only directories are shown.
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

int DialogPrompt::choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)
{
    // No standard buttons are added, so the box offers only the given captions.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons)
        added << box.addButton(caption, QMessageBox::ActionRole);
    box.exec();
    // Index of the clicked button in `buttons`, or -1 when the box closed without one of them
    // being clicked.
    return int(added.indexOf(box.clickedButton()));
}

bool DialogPrompt::getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                           int current, QString& item)
{
    bool ok = false;
    // Passing false makes the list non-editable, so the answer is always one of `items`.
    const QString answer = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    if (ok)
        item = answer;
    return ok;
}
