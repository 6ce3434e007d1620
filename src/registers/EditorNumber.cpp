/*
 * Falls back to previous whenever the editor's text does not parse as a double.
 */
#include "EditorNumber.h"

#include <QLineEdit>

double EditorNumber::value(const QLineEdit* editor, double previous)
{
    bool ok = false;
    const double number = editor->text().toDouble(&ok);
    return ok ? number : previous;
}
