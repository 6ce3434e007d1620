#pragma once

#include "hexframe/HexFrame.h"

#include <QString>

class ToolCommHost;

// Waits for one framed reply (300 polls of 10 ms) and hands it back as
// lowercase hex text, CRC included. Every read empties the receive buffer
// when it ends. Failures write "读取失败：" (or, for a 582C frame with a wrong
// CRC, "Crc失败：") and the hex text of the buffer.
//
// ByCrc frames carry no length. With `expectedDigits` > 0 (the length the
// exchange expects) the reader waits within its 300 polls for that many
// digits before judging the CRC; a shorter whole frame still alone in the
// buffer when the time runs out is handed back for the caller to refuse.
// With 0 (length unknown) a CRC match is taken once one more poll brought no
// further bytes. ByLength frames (582C) tell their length themselves.
namespace FrameReader {
enum class Style { ByCrc, ByLength };
bool read(ToolCommHost& host, const QString& address, HexFrame::CrcOrder order, Style style,
          int expectedDigits, QString& reply);
} // namespace FrameReader
