#pragma once

class QLineEdit;

// What a settings page keeps of a number editor when it goes.
class EditorNumber
{
public:
    EditorNumber() = delete;
    // The editor's number, or `previous` when its text is none (empty, "-",
    // "."): a half-typed value never replaces a stored one.
    static double value(const QLineEdit* editor, double previous);
};
