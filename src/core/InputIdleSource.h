#pragma once

#include "IdleSource.h"

#include <QElapsedTimer>
#include <QObject>

// Measures idle time with an application-wide filter on input events, so it
// works on every platform and also sees input to modal dialogs.
class InputIdleSource : public QObject, public IdleSource
{
    Q_OBJECT

public:
    explicit InputIdleSource(QObject* parent = nullptr);
    ~InputIdleSource() override;

    qint64 idleMilliseconds() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_sinceInput;
};
