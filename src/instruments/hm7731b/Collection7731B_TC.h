#pragma once

#include "hm7731b/Collection7731B.h"

// 7731B-TC: the 7731B with thermocouples; the model the factory builds.
class Collection7731B_TC : public Collection7731B
{
public:
    Collection7731B_TC();

    QStringList GetUnitList(QString type) override;
    QStringList GetWireList(QString type) override;
    QStringList GetTypeList(int channel) override;
    QStringList GetRangeList(QString type) override;
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override;
};
