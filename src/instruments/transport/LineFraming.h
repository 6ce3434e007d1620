#pragma once

#include <QByteArray>

// Cuts one text line off the front of a receive buffer. A line may end in
// LF, CR LF or CR alone (instruments differ). A CR that is the last byte of
// the buffer ends the line at once; its LF, when it arrives later, is dropped
// by the next call through `skipLeadingLf`.
struct LineCut
{
    bool complete = false;   // a whole line was found
    int consumed = 0;        // bytes to take off the buffer, terminator included
    QByteArray line;         // without CR and LF
    bool endedWithBareCr = false;
    // No line end within the longest line allowed: `consumed` bytes of the
    // line's head are to be dropped, and the rest of it when it comes.
    bool tooLong = false;
    // Its bytes stopped inside it for longer than ReceiveLimits::MaxLineStallMs
    // and then went on (set by ToolComm::TakeLine, which sees them arrive).
    bool stalled = false;
};

// `maxLine` bounds the bytes looked at, so a device that never ends its line
// costs at most that much per call (0: no bound).
LineCut cutLine(const QByteArray& buffer, bool skipLeadingLf, int maxLine = 0);
// The same over `size` bytes at `data`, for callers that keep a read position
// inside a larger buffer instead of copying its rest.
LineCut cutLine(const char* data, int size, bool skipLeadingLf, int maxLine = 0);
