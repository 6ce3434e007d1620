/*
 * Declares the 7731B-VS over the shared SCPI base. It adds a public line check for its log files
 * and a private scaling step that SetChannel uses.
 */
#pragma once

#include "hm7731scpi/Collection7731Scpi.h"

// 7731B-VS: 68 thermocouple channels "1" to "68" and the pressure channel "69".
class Collection7731B_VS : public Collection7731Scpi
{
    Q_OBJECT
public:
    Collection7731B_VS();

    QStringList GetUnitList(QString type) override;
    QStringList GetWireList(QString type) override;
    QStringList GetTypeList(int channel) override;
    QStringList GetRangeList(QString type) override;
    QStringList GetChannelList(int count, QString modules) override;
    int GetChannelCount(QString modules) override;

    bool Close() override;
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override;
    bool SetChannelOffset(QString channel, double offset) override;

    bool OpenCSV(QString path, QList<Collection::Channel> channels) override;
    bool GetCSVData(QDateTime time, QStringList& values) override;

    // True when LogLine::checkOk accepts the line in lower-case mode; GetCSVData refuses any row
    // it rejects.
    bool SignJudge(QByteArray line);

private:
    // Writes gain and offset for the kept channels that have scaling; true when none has.
    bool writeScaling();
};
