#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next visible top-level widget of type T once it shows up,
// e.g. a modal dialog that a slot runs with exec().
template <typename T>
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(T*)> action, bool repeat = false)
        : m_action(std::move(action)), m_repeat(repeat)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    int handled() const { return m_handled; }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            T* target = qobject_cast<T*>(widget);
            if (!target || !target->isVisible() || target == m_last)
                continue;
            m_last = target;
            ++m_handled;
            if (!m_repeat)
                m_timer.stop();
            m_action(target);
            return;
        }
    }

    std::function<void(T*)> m_action;
    bool m_repeat;
    QTimer m_timer;
    QPointer<T> m_last;
    int m_handled = 0;
};
