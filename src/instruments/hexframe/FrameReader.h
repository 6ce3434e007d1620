#pragma once

#include "hexframe/HexFrame.h"

#include <QString>

class ToolCommHost;

// Waits for one framed reply (300 polls of 10 ms) and hands it back as
// lowercase hex text, CRC included. Every read empties the receive buffer
// when it ends. Failures write "读取失败：" (or, for a 582C frame with a wrong
// CRC, "Crc失败：") and the hex text of the buffer.
namespace FrameReader {
enum class Style { ByCrc, ByLength };
bool read(ToolCommHost& host, const QString& address, HexFrame::CrcOrder order, Style style,
          QString& reply);
} // namespace FrameReader
