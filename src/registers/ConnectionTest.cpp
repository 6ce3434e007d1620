/*
 * Runs a page's connection test on one worker thread at a time and colours the indicator from its
 * outcome.
 */
#include "ConnectionTest.h"

#include <QPushButton>
#include <QThread>

namespace {
const QString kConnectedStyle = QStringLiteral("background-color:rgb(0, 255, 0)");
const QString kDisconnectedStyle = QStringLiteral("background-color:rgb(255, 0, 0)");
}

ConnectionTest::~ConnectionTest()
{
    join();
}

void ConnectionTest::start(std::function<void()> work)
{
    // Any running worker is waited for first, so start blocks until the previous test ends.
    join();
    m_thread = QThread::create(std::move(work));
    m_thread->start();
}

void ConnectionTest::join()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void ConnectionTest::showConnected(QPushButton* indicator, const QStringList& texts, bool connected)
{
    indicator->setText(texts.at(connected ? 0 : 1));
    indicator->setStyleSheet(connected ? kConnectedStyle : kDisconnectedStyle);
}
