#pragma once

#include "Tool.h"
#include "collection/Collection.h"

#include <QList>

// The channels of a stored configuration as the drivers take them. Every
// page and run that sets up an instrument goes through this one conversion,
// so a configuration always reaches the instrument the same way.
class ConfigChannels
{
public:
    ConfigChannels() = delete;

    // The first `count` channels; list entries missing from the record are
    // empty (a coefficient text), 0 for the Mx+B factors.
    static QList<Collection::Channel> of(const Tool::Struct_ChannelConfig& config, int count);
    // As many channels as the configuration says it has (its Number).
    static QList<Collection::Channel> of(const Tool::Struct_ChannelConfig& config)
    {
        return of(config, config.Number);
    }
};
