#pragma once

#include "hm7731scpi/Collection7731Scpi.h"

// 7731B-HT: platinum resistance channels "1" to "15", humidity "16" to "19".
class Collection7731B_HT : public Collection7731Scpi
{
    Q_OBJECT
public:
    Collection7731B_HT();

    QStringList GetUnitList(QString type) override;
    QStringList GetWireList(QString type) override;
    QStringList GetTypeList(int channel) override;
    QStringList GetRangeList(QString type) override;
    QStringList GetChannelList(int count, QString modules) override;
    int GetChannelCount(QString modules) override;

    // Leaves the front panel locked: the instrument has no unlock command.
    bool Close() override;
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override;
    bool SetChannelOffset(QString channel, double offset) override;

    bool OpenCSV(QString path, QList<Collection::Channel> channels) override;
    bool GetCSVData(QDateTime time, QStringList& values) override;
};
