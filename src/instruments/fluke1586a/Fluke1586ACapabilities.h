#pragma once

#include "collection/Collection.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a Fluke 1586A offers: the choice lists the register and configuration
// pages fill from, and the check of a channel configuration against them.
// Fixed tables; nothing here talks to the instrument.
class Fluke1586ACapabilities
{
public:
    static QStringList scanRates();
    static QStringList transports();
    static QStringList compensations();
    static QStringList units();
    static QStringList types();
    static QList<bool> coefficientFlags(const QString& range);
    static QStringList wires(const QString& type);
    static QStringList typesOnChannel(int channel);
    static QStringList ranges(const QString& type);
    static QStringList channels(int count, const QString& modules);
    static int channelCount(const QString& modules);
    static bool checkChannels(const QList<Collection::Channel>& channels, QString& error);
};
