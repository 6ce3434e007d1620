#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class SimInstrument;

// Serves one instrument on a pseudo-terminal: the program opens the slave
// side (devicePath(), or the link made at linkPath) as a serial port. The
// slave is kept open here as well and set to raw mode, so the line discipline
// neither echoes nor translates line ends, and the master does not report
// errors while the program has the port closed.
class SimPtyEndpoint : public QObject
{
    Q_OBJECT
public:
    SimPtyEndpoint(SimInstrument* instrument, QObject* parent = nullptr);
    ~SimPtyEndpoint() override;

    // Creates the pty; with a non-empty linkPath also a symbolic link to the
    // slave there (an existing link is replaced).
    bool open(const QString& linkPath = QString());
    QString devicePath() const { return m_slaveName; }
    QString linkPath() const { return m_linkPath; }

private:
    void onReadable();
    // Writes what the master takes now; the rest waits for the master to
    // become writable again, so a long reply (a log download) arrives whole.
    void flushOutput();
    void closePty();
    // The link drops: the slave side sees a hang-up; a new pty takes its place
    // behind the same link.
    void drop();

    SimInstrument* m_instrument;
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
    QString m_linkPath;
    QSocketNotifier* m_notifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_pendingOutput;
    qsizetype m_pendingPos = 0; // bytes of m_pendingOutput already written
};
