#include "SecretVariable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/prctl.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Held
{
    const char* name;
    QByteArray value;
};

std::vector<Held>& held()
{
    static std::vector<Held> values;
    return values;
}

bool named(const char* entry, const char* name)
{
    const size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

bool namedAny(const char* entry, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (named(entry, name))
            return true;
    }
    return false;
}

// What /proc/self/stat says of the process's memory layout: the block of
// the environment it was started with, and everything a restatement of the
// layout has to repeat as it is. Read without allocating, so that the heap's
// end stays where it was read.
struct Layout
{
    unsigned long field[53] = {};  // numbered as in proc(5)
    bool read = false;
    char* start() const { return reinterpret_cast<char*>(field[50]); }
    char* end() const { return reinterpret_cast<char*>(field[51]); }
};

Layout readLayout()
{
    Layout layout;
    char text[4096];
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return layout;
    ssize_t size = 0;
    for (ssize_t n; size < ssize_t(sizeof text) - 1 && (n = ::read(fd, text + size, sizeof text - 1 - size)) != 0;) {
        if (n > 0)
            size += n;
        else if (errno != EINTR)
            break;
    }
    ::close(fd);
    text[size < 0 ? 0 : size] = '\0';
    // The program's name (field 2) may hold blanks and parentheses: the
    // numbers start after its last ')'.
    const char* at = std::strrchr(text, ')');
    if (!at)
        return layout;
    at += 2;  // ") " then field 3, the state letter
    int number = 3;
    while (number < 52 && *at) {
        const char* next = std::strchr(at, ' ');
        if (!next)
            break;
        at = next + 1;
        ++number;
        layout.field[number] = std::strtoul(at, nullptr, 10);
    }
    layout.read = number >= 51 && layout.start() && layout.end() > layout.start();
    return layout;
}

// Whether every pointer of the list into the block points at one of its
// entries: only then can the block be closed up with the list following.
bool listFollowsBlock(const Layout& layout)
{
    char* const start = layout.start();
    char* const end = layout.end();
    for (char** entry = environ; entry && *entry; ++entry) {
        if (*entry < start || *entry >= end)
            continue;
        bool found = false;
        for (const char* e = start; e < end && !found; e += std::strlen(e) + 1)
            found = e == *entry;
        if (!found)
            return false;
    }
    return true;
}

// Drops the entries of names from the list (as unsetenv does). Those the
// process set itself live outside the block: their values are wiped there.
void dropFromList(const Layout& layout, std::initializer_list<const char*> names)
{
    if (!environ)
        return;
    char** kept = environ;
    for (char** entry = environ; *entry; ++entry) {
        char* const e = *entry;
        if (!namedAny(e, names)) {
            *kept++ = e;
            continue;
        }
        if (!layout.read || e < layout.start() || e >= layout.end()) {
            char* const value = std::strchr(e, '=') + 1;
            ::explicit_bzero(value, std::strlen(value));
        }
    }
    *kept = nullptr;
}

// Closes the block up over every entry of names, moving the later entries
// down and the list's pointers with them, and zeroes the freed end, which
// it returns. Empty strings in the block are the zeros of an earlier
// close-up.
char* closeUp(const Layout& layout, std::initializer_list<const char*> names)
{
    char* to = layout.start();
    for (char* from = layout.start(); from < layout.end();) {
        const size_t length = std::strlen(from) + 1;
        if (length > 1 && !namedAny(from, names)) {
            for (char** entry = environ; entry && *entry; ++entry) {
                if (*entry == from)
                    *entry = to;
            }
            if (to != from)
                std::memmove(to, from, length);
            to += length;
        }
        from += length;
    }
    ::explicit_bzero(to, size_t(layout.end() - to));
    return to;
}

// Where the list points into the block other than at its entries (nothing
// this program does): the entries are wiped where they stand, name and
// value, which leaves their length in the block.
void wipeInPlace(const Layout& layout, std::initializer_list<const char*> names)
{
    for (char* e = layout.start(); e < layout.end(); e += std::strlen(e) + 1) {
        if (namedAny(e, names)) {
            const size_t length = std::strlen(e);
            ::explicit_bzero(e, length);
            // On to its terminator: the loop steps over it.
            e += length;
        }
    }
}

// Removes the entries of names from the list and the block; returns the
// block's new end when it was closed up, else nullptr.
char* remove(const Layout& layout, std::initializer_list<const char*> names)
{
    const bool follows = layout.read && listFollowsBlock(layout);
    dropFromList(layout, names);
    if (!layout.read)
        return nullptr;
    if (!follows) {
        wipeInPlace(layout, names);
        return nullptr;
    }
    return closeUp(layout, names);
}

QByteArray valueOf(const char* name)
{
    for (char** entry = environ; entry && *entry; ++entry) {
        if (named(*entry, name))
            return QByteArray(*entry + std::strlen(name) + 1);
    }
    return QByteArray();
}

// Tells the system that the block now ends at end, so that
// /proc/<pid>/environ no longer shows the zeros where the entries were
// (their number would be the secrets' length). The call restates the whole
// layout; every other value is repeated as read, the heap's end read last,
// after the last allocation. A system that refuses it (one built without
// the call) leaves the zeros.
void shorten(const Layout& layout, char* end)
{
    prctl_mm_map map{};
    map.start_code = layout.field[26];
    map.end_code = layout.field[27];
    map.start_stack = layout.field[28];
    map.start_data = layout.field[45];
    map.end_data = layout.field[46];
    map.start_brk = layout.field[47];
    map.arg_start = layout.field[48];
    map.arg_end = layout.field[49];
    map.env_start = layout.field[50];
    map.env_end = reinterpret_cast<unsigned long>(end);
    map.exe_fd = static_cast<__u32>(-1);
    map.brk = reinterpret_cast<unsigned long>(::sbrk(0));
    ::prctl(PR_SET_MM, PR_SET_MM_MAP, reinterpret_cast<unsigned long>(&map), sizeof map, 0);
}

} // namespace

void SecretVariable::takeAtStart(std::initializer_list<const char*> names)
{
    const Layout layout = readLayout();
    held().reserve(names.size());
    for (const char* name : names)
        held().push_back({name, valueOf(name)});
    char* const end = remove(layout, names);
    if (end && end != layout.end())
        shorten(layout, end);
}

QByteArray SecretVariable::take(const char* name)
{
    std::vector<Held>& values = held();
    for (auto h = values.begin(); h != values.end(); ++h) {
        if (std::strcmp(h->name, name) == 0) {
            QByteArray value = std::move(h->value);
            values.erase(h);
            return value;
        }
    }
    QByteArray value = valueOf(name);
    remove(readLayout(), {name});
    return value;
}
