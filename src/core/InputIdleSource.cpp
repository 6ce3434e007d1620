/*
 * Restarts an elapsed timer on each key, mouse, wheel, touch, tablet or input-method event that
 * the application-wide filter sees; idle time is that timer's elapsed value.
 */
#include "InputIdleSource.h"

#include <QCoreApplication>
#include <QEvent>

InputIdleSource::InputIdleSource(QObject* parent)
    : QObject(parent)
{
    // Started at construction, so idle time counts from creation until the first input.
    m_sinceInput.start();
    // Without an application object no filter is installed, and idle time only grows.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

InputIdleSource::~InputIdleSource()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

qint64 InputIdleSource::idleMilliseconds() const
{
    return m_sinceInput.elapsed();
}

bool InputIdleSource::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        m_sinceInput.restart();
        break;
    default:
        break;
    }
    // Events are never swallowed; they pass on unchanged.
    return QObject::eventFilter(watched, event);
}
