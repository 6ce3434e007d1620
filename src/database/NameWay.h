#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The way the system takes when it resolves a file's name, link by link, as
// far as it leads, whether a file stands at its end yet or not: where a
// file of that name is, or will be made by a rename in its folder, and
// who could turn the way on the way there. A link's owner can change where
// it leads whenever the folder that holds it lets him remove it (a sticky
// folder lets its entries' owners do that).
class NameWay
{
public:
    NameWay() = delete;

    struct Link
    {
        QString path;  // absolute, as the system met it
        uid_t owner = 0;
    };
    struct Way
    {
        QStringList folders;  // the folders names are looked up in, absolute and free of links, in the order first
                              // reached, the folder that holds the end last
        QList<Link> links;    // every link met on the way, in order
        QString end;          // where the name leads: absolute, free of links
        bool exists = false;  // whether something stands at end
        int error = 0;        // why the way breaks off: ENOENT (a folder on it is missing), ENOTDIR, ELOOP, ...
        QString brokenAt;     // the path it broke off at
    };

    // Follows name (relative to the folder `here`, absolute, or itself
    // absolute) as the system does. False where it leads nowhere a file
    // could be: a folder on the way is missing or is none, a link cannot be
    // read, a loop; way.error and way.brokenAt then say so.
    static bool follow(const QString& name, const QString& here, Way& way);
};
