#pragma once

#include <QIntValidator>

// An integer validator whose fixup puts the lowest allowed value in place of
// an empty or out-of-range entry, so that the field ends editing with a
// valid number (and emits editingFinished) instead of keeping the text.
class DIntValidator : public QIntValidator
{
    Q_OBJECT
public:
    DIntValidator(int bottom, int top, QObject* parent);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void setRange(int bottom, int top) override;
};
