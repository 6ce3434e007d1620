#include "transport/LineFraming.h"

LineCut cutLine(const QByteArray& buffer, bool skipLeadingLf)
{
    return cutLine(buffer.constData(), buffer.size(), skipLeadingLf);
}

LineCut cutLine(const char* data, int size, bool skipLeadingLf)
{
    LineCut cut;
    int start = 0;
    if (skipLeadingLf && size > 0 && data[0] == '\n')
        start = 1;
    for (int i = start; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        cut.complete = true;
        cut.line = QByteArray(data + start, i - start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            cut.consumed = i + 2;
        else {
            cut.consumed = i + 1;
            cut.endedWithBareCr = (c == '\r' && i + 1 == size);
        }
        return cut;
    }
    return cut;
}
