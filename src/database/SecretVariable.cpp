#include "SecretVariable.h"

#include <algorithm>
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
// entries (its first byte, or one after a terminator): only then can the
// block be closed up with the list following.
bool listFollowsBlock(const Layout& layout)
{
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* const e = *entry;
        if (e > layout.start() && e < layout.end() && e[-1] != '\0')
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

void shorten(const Layout& layout, char* end);

// A stretch of the block that goes: an entry of names, or zeros an
// earlier close-up left; next to each other they are one.
struct Gap
{
    char* at;
    size_t length;
    size_t before;  // the length of the gaps before it
};

// Closes the block up over every entry of names, moving the later entries
// down and the list's pointers with them, and zeroes the freed end. Empty
// strings in the block are the zeros of an earlier close-up, unless the
// list names one: an empty entry a program was started with, which moves
// with the others (left where it stood, the entries moved over it would
// show through it). The secrets are wiped where they stand before anything
// moves, and a block to be made shorter is made so before the entries
// after them move down: at no moment does the block show a secret's byte,
// nor, once shorter, the zeros that would tell its length. One pass over
// the block and one over the list, each pointer moved by the gaps before
// it (found by halving; there are few).
void closeUp(const Layout& layout, std::initializer_list<const char*> names, bool shortenFirst)
{
    std::vector<const char*> listedEmpty;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (*entry >= layout.start() && *entry < layout.end() && **entry == '\0')
            listedEmpty.push_back(*entry);
    }
    std::sort(listedEmpty.begin(), listedEmpty.end());
    std::vector<Gap> gaps;
    size_t gone = 0;
    for (char* e = layout.start(); e < layout.end();) {
        const size_t length = std::strlen(e) + 1;
        const bool goes = length > 1 ? namedAny(e, names)
                                     : !std::binary_search(listedEmpty.begin(), listedEmpty.end(), e);
        if (goes) {
            ::explicit_bzero(e, length);
            if (!gaps.empty() && gaps.back().at + gaps.back().length == e)
                gaps.back().length += length;
            else
                gaps.push_back({e, length, gone});
            gone += length;
        }
        e += length;
    }
    if (gaps.empty())
        return;
    char* const end = layout.end() - gone;
    if (shortenFirst)
        shorten(layout, end);
    for (size_t i = 0; i < gaps.size(); ++i) {
        char* const from = gaps[i].at + gaps[i].length;
        char* const until = i + 1 < gaps.size() ? gaps[i + 1].at : layout.end();
        if (until > from)
            std::memmove(from - gaps[i].before - gaps[i].length, from, size_t(until - from));
    }
    for (char** entry = environ; entry && *entry; ++entry) {
        if (*entry < layout.start() || *entry >= layout.end())
            continue;
        const auto after = std::upper_bound(gaps.begin(), gaps.end(), *entry,
                                            [](const char* at, const Gap& gap) { return at < gap.at; });
        if (after != gaps.begin())
            *entry -= std::prev(after)->before + std::prev(after)->length;
    }
    ::explicit_bzero(end, gone);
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

// Removes the entries of names from the list and the block, closing the
// block up; only a process with no other thread may also make it shorter.
void remove(const Layout& layout, std::initializer_list<const char*> names, bool shorter)
{
    const bool follows = layout.read && listFollowsBlock(layout);
    dropFromList(layout, names);
    if (!layout.read)
        return;
    if (!follows) {
        wipeInPlace(layout, names);
        return;
    }
    closeUp(layout, names, shorter);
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
    remove(layout, names, true);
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
    remove(readLayout(), {name}, false);
    return value;
}
