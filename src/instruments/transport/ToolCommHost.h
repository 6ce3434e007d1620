#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class QObject;
class QThread;
class ToolComm;

// Binds a driver to its own ToolComm living in its own QThread, and holds the
// blocking waits every driver builds on. The driver declares the signals
//   Open_signals(QString, QString, int), Write_signals(QByteArray), Close_signals()
// and the host connects them to the transport's slots (queued across the
// threads) and emits them on the driver's behalf. All waits go through
// Clock::instance().
//
// Destruction quits the thread and waits for it without a time limit; the
// transport is deleted when the thread finishes. Nothing is sent.
class ToolCommHost
{
public:
    explicit ToolCommHost(QObject* driver);
    ~ToolCommHost();
    ToolCommHost(const ToolCommHost&) = delete;
    ToolCommHost& operator=(const ToolCommHost&) = delete;

    ToolComm* comm() const { return m_comm; }
    bool isOpen() const;

    // Asks for the open and polls the open flag 40 x 100 ms (after a close
    // the transport has not taken yet, only once it has taken this open).
    // When the transport is still closed the open is cancelled with
    // Close_signals, so that a TCP connection which succeeds after the wait
    // ended is dropped instead of blocking the next open.
    bool openWait(const QString& mode, const QString& address, int value);
    // Close_signals only, noting when the transport has taken it.
    void requestClose();
    // Close_signals, then polls 40 x 100 ms while open; true once closed.
    bool closeWait();
    // Empties the receive buffer, then hands the bytes to the transport when
    // it is open. True says only that they were handed over.
    bool send(const QByteArray& bytes);

private:
    // Set once the transport's thread has taken every request posted so far.
    std::shared_ptr<std::atomic<bool>> afterRequests() const;

    QObject* m_driver;
    ToolComm* m_comm;
    QThread* m_thread;
    // Of the last close asked for; null before any.
    std::shared_ptr<std::atomic<bool>> m_closeTaken;
};
