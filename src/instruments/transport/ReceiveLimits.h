#pragma once

#include <QByteArray>

// Sizes past which what an instrument sends is no reply but a fault. The
// longest real line is a log row of a full 1586A (a few kilobytes); the
// largest frame a 7732B reading of every channel (well under a kilobyte).
namespace ReceiveLimits {
// Bytes a transport holds that no reader has taken yet. A reader that keeps
// up never comes near it; past it, what arrives is dropped and the next read
// fails, so a device that never stops sending cannot fill the memory.
constexpr int MaxBufferBytes = 16 * 1024 * 1024;
// A text line without its end after this many bytes is refused.
constexpr int MaxLineBytes = 64 * 1024;
// A hex frame reply longer than this is refused.
constexpr int MaxFrameBytes = 64 * 1024;
// Bytes of a line that stop for longer than this and then go on make the
// line broken, however it ends: the instrument sends a reply in one go, and
// what comes after such a pause is the tail of another line, noise, or a
// line end that finishes a reply cut short ("21.5" of "21.54"). A line of
// even a full 1586A (a few kilobytes) takes under 2 s at 9600 baud, its bytes
// following each other within milliseconds; a USB serial adapter holds them
// up to 16 ms, a TCP segment lost once on a network is sent again within
// 200-300 ms. 500 ms is past all of these and still far below a read's wait.
// It is the link's pause, not the PC's: time the thread taking the bytes was
// busy or held back does not count (see ThreadIdle).
constexpr int MaxLineStallMs = 500;
// How much of a refused or timed-out buffer goes to the log.
constexpr int LoggedBytes = 128;

// The head of `bytes` for a log line, with its full size when it was cut.
QByteArray logHead(const QByteArray& bytes);
} // namespace ReceiveLimits
