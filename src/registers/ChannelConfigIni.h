#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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

    enum class Result {
        Read,
        Unreadable,
        NotNumber,   // an entry is no plain number (badKey names the key)
        OutOfRange,  // an entry is a number no instrument can take (badKey names the key)
        TooLarge,    // the file is far larger than any configuration
        NoConfiguration, // no key of the group (a binary file, another INI file)
    };

    // Far above a configuration of every channel of the largest instrument
    // (a few tens of kilobytes); the file is read in the GUI thread.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // lists receives one list per key of keys(). Every entry must be empty or
    // one plain number: an entry goes into a stored configuration and from
    // there into instrument commands, so a line break or a separator inside
    // it is refused (badKey names the key) and nothing is read. The number
    // must also fit the instruments: the framed drivers send every factor as
    // an IEEE-754 single, so a value beyond its largest finite number turns
    // into infinity and one below its smallest normal number into 0.
    static Result read(const QString& path, QList<QStringList>& lists, QString& badKey);
    // Whether an entry fits that range (an empty entry does).
    static bool inRange(const QString& entry);
};
