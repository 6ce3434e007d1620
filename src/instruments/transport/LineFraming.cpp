/*
 * Finds the first LF or CR in a receive buffer and reports the line before it, how many bytes to
 * drop, and whether the line ended in a bare CR or ran past the length bound.
 */
#include "transport/LineFraming.h"

LineCut cutLine(const QByteArray& buffer, bool skipLeadingLf, int maxLine)
{
    return cutLine(buffer.constData(), buffer.size(), skipLeadingLf, maxLine);
}

LineCut cutLine(const char* data, int size, bool skipLeadingLf, int maxLine)
{
    LineCut cut;
    int start = 0;
    if (skipLeadingLf && size > 0 && data[0] == '\n')
        start = 1;
    // The terminator may stand right after the longest allowed line.
    const int end = maxLine > 0 && size - start > maxLine ? start + maxLine + 1 : size;
    for (int i = start; i < end; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        cut.complete = true;
        cut.line = QByteArray(data + start, i - start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            cut.consumed = i + 2;
        else {
            cut.consumed = i + 1;
            // Set only when the CR is the buffer's last byte, because its LF may still be on its
            // way.
            cut.endedWithBareCr = (c == '\r' && i + 1 == size);
        }
        return cut;
    }
    // With maxLine 4, five bytes were scanned without a line end, so the line is too long.
    if (maxLine > 0 && end - start > maxLine) {
        cut.tooLong = true;
        cut.consumed = end;
    }
    return cut;
}
