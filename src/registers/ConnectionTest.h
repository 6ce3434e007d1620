#pragma once

#include <QStringList>

#include <functional>

class QPushButton;
class QThread;

// The connection test of a register page: one worker at a time, joined
// before the page reads its outcome and before the page goes (the worker
// uses the page's driver), and the indicator that shows the outcome.
class ConnectionTest
{
public:
    ConnectionTest() = default;
    ~ConnectionTest();
    ConnectionTest(const ConnectionTest&) = delete;
    ConnectionTest& operator=(const ConnectionTest&) = delete;

    // Runs `work` on a worker of its own.
    void start(std::function<void()> work);
    // Waits for the worker, if one was started, and frees it.
    void join();

    // Green with texts[0] when connected, red with texts[1] when not.
    static void showConnected(QPushButton* indicator, const QStringList& texts, bool connected);

private:
    QThread* m_thread = nullptr;
};
