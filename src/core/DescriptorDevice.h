#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A write-only device over a file descriptor its owner holds open (the
// temporary file of a ReplaceFile). The system may take only part of a write
// (a disk that fills up inside a block) and say nothing more; QFileDevice then
// returns the short count without an error, and writers such as QPdfWriter
// never look at the count. Here every write goes on until all of it is on the
// file or the system refuses, and the first refusal is kept with its reason:
// whatever was handed over is either written whole or a failure. Small writes
// are gathered into blocks, since a PDF arrives a few bytes at a time.
class DescriptorDevice : public QIODevice
{
public:
    // The descriptor stays its owner's: closing the device does not close it.
    explicit DescriptorDevice(int fd);
    ~DescriptorDevice() override;

    bool isSequential() const override { return true; }
    // Writes out what is gathered; false once any write was refused.
    bool flush();
    void close() override;

    // Every byte handed over since the device was made, refused ones included.
    qint64 handed() const { return m_handed; }
    // The system's reason for the first refused write; empty when none was.
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);

    int m_fd;
    QByteArray m_gathered;
    qint64 m_handed = 0;
    QString m_failure;
};
