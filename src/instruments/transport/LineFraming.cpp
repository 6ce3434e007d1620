#include "transport/LineFraming.h"

LineCut cutLine(const QByteArray& buffer, bool skipLeadingLf)
{
    LineCut cut;
    int start = 0;
    if (skipLeadingLf && buffer.startsWith('\n'))
        start = 1;
    for (int i = start; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c != '\n' && c != '\r')
            continue;
        cut.complete = true;
        cut.line = buffer.mid(start, i - start);
        if (c == '\r' && i + 1 < buffer.size() && buffer.at(i + 1) == '\n')
            cut.consumed = i + 2;
        else {
            cut.consumed = i + 1;
            cut.endedWithBareCr = (c == '\r' && i + 1 == buffer.size());
        }
        return cut;
    }
    return cut;
}
