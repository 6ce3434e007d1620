#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A channel-configuration INI file: group "Standardizer" with one list per
// coefficient and Mx+B factor, one entry per channel in configuration order.
// B0 to B3 stand in for an absent or empty A_C0 to D_C3.
class ChannelConfigIni
{
public:
    ChannelConfigIni() = delete;

    struct Key
    {
        const char* name;
        int column;  // column of the channel table editor
    };
    // The nine keys the file carries, in reading order.
    static const QList<Key>& keys();

    enum class Result { Read, Unreadable, NotNumber };

    // lists receives one list per key of keys(). Every entry must be empty or
    // one plain number: an entry goes into a stored configuration and from
    // there into instrument commands, so a line break or a separator inside
    // it is refused (badKey names the key) and nothing is read.
    static Result read(const QString& path, QList<QStringList>& lists, QString& badKey);
};
