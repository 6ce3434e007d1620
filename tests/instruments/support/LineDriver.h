#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Stands in for a driver where a test or a benchmark talks to an instrument
// through a ToolCommHost itself: the host connects these signals to the
// transport, as it does a driver's.
class LineDriver : public QObject
{
    Q_OBJECT
signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();
};
