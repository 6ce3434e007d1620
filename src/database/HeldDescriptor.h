#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A descriptor, closed when it goes. Files in a folder are reached through
// the folder held open (openat, fstatat, unlinkat), so that a name checked
// and the name acted on lie in one folder whatever its path leads to by then.
class HeldDescriptor
{
public:
    explicit HeldDescriptor(int descriptor)
        : fd(descriptor)
    {
    }
    // The folder at path, held to reach its entries through; fd is -1, with
    // errno set, where it cannot be opened.
    static HeldDescriptor folder(const QString& path);
    ~HeldDescriptor();
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    const int fd;

    // The names in the folder held by `folder`, read through it.
    static QList<QByteArray> entriesOf(int folder);
    // A regular file of the program's account, unfollowed, under name in folder.
    static bool ours(int folder, const QByteArray& name);
};
