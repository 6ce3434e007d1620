#include "RunValues.h"

#ifdef __linux__
#include <sys/mman.h>
#endif
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A quiet NaN whose payload spells "OL": QString::toDouble gives the plain
// quiet NaN (payload 0) for "nan", and arithmetic never makes this one.
const quint64 kMarkBits = 0x7ff8000000004f4cULL;

// The parser reads UTF-16 texts and ASCII bytes alike; for ASCII, QChar's
// blanks are the space and \t to \r.
ushort code(QChar c) { return c.unicode(); }
// Through uchar, so a byte above 0x7f never sign-extends into a large code.
ushort code(char c) { return uchar(c); }
bool isSpace(QChar c) { return c.isSpace(); }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// fromRawData wraps the characters without copying; the result is used at once, while text still
// lives.
QString general(const QChar* text, int size) { return QString::fromRawData(text, size); }
QString general(const char* text, int size) { return QString::fromLatin1(text, size); }

template <typename Char>
bool isMarkText(const Char* text, int size)
{
    const Char* begin = text;
    const Char* end = text + size;
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(*(end - 1)))
        --end;
    // " OL\t" trims to "OL" and is the mark; "OLL" or "O L" are not.
    return end - begin == 2 && code(begin[0]) == 'O' && code(begin[1]) == 'L';
}

template <typename Char>
double toNumber(const Char* text, int size)
{
    // Every power up to 1e22 is an exact double, which is why more than 22 decimals fall back.
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const Char* c = text;
    const Char* end = c + size;
    bool negative = false;
    if (c < end && (code(*c) == '-' || code(*c) == '+')) {
        negative = code(*c) == '-';
        ++c;
    }
    qint64 mantissa = 0;
    int digits = 0;       // significant digits taken
    int decimals = -1;    // digits after the point, -1 before it
    bool any = false;
    for (; c < end; ++c) {
        const ushort u = code(*c);
        if (u >= '0' && u <= '9') {
            any = true;
            // Leading zeros add no significant digit but still count as decimals: "0.005" gives
            // mantissa 5 and decimals 3, so 5 / 1e3.
            if (mantissa == 0 && u == '0') {
                if (decimals >= 0)
                    ++decimals;
                continue;
            }
            // A 16th significant digit could take the mantissa past the range a double holds
            // exactly.
            if (++digits > 15)
                return general(text, size).toDouble();
            mantissa = mantissa * 10 + (u - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (u == '.' && decimals < 0) {
            decimals = 0;
        } else {
            // Blanks, exponents, a second point or an inner sign all end up here.
            return general(text, size).toDouble();
        }
    }
    if (!any || decimals > 22)
        return general(text, size).toDouble();
    double value = double(mantissa);
    // "-121.456" gives mantissa 121456 and decimals 3, so 121.456 before the sign; "5." has 0
    // decimals and is not divided.
    if (decimals > 0)
        value /= powers[decimals];
    // "-0" and "-0.0" are negative zero for QString::toDouble as well.
    return negative ? -value : value;
}

} // namespace

double RunValues::mark()
{
    double value;
    // memcpy carries the exact bits; an arithmetic NaN would not keep this payload.
    std::memcpy(&value, &kMarkBits, sizeof value);
    return value;
}

bool RunValues::isMark(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Bits, not ==: NaN never equals itself, and a plain NaN has other bits.
    return bits == kMarkBits;
}

double RunValues::value(const QChar* text, int size)
{
    return isMarkText(text, size) ? mark() : toDouble(text, size);
}

double RunValues::toDouble(const QChar* text, int size)
{
    return toNumber(text, size);
}

void RunValues::reserve(int rows, int valuesPerRow)
{
    m_times.reserve(rows);
    m_ends.reserve(rows);
    const qint64 wanted = qint64(rows) * valuesPerRow;
    // valueCapacity() is 0 for a shared block, so reserving also gives this copy a block of its
    // own.
    if (wanted > valueCapacity())
        reallocate(wanted);
}

void RunValues::reallocate(qint64 capacity)
{
    auto block = std::make_shared<Block>();
    // Not zeroed (see Block).
    block->data.reset(new double[size_t(std::max<qint64>(capacity, 1))]);
    block->capacity = capacity;
    if (m_valueCount > 0)
        std::memcpy(block->data.get(), m_block->data.get(), size_t(m_valueCount) * sizeof(double));
#ifdef __linux__
    // A run's values are read once into fresh memory, and faulting it in a
    // small page at a time costs more than reading it: large pages halve that.
    const size_t bytes = size_t(capacity) * sizeof(double);
    const size_t huge = size_t(2) << 20;
    // Only for 8 MB or more. The range is trimmed to whole 2 MB pages inside the allocation: start
    // rounded up, end rounded down.
    if (bytes >= 4 * huge) {
        const auto begin = reinterpret_cast<uintptr_t>(block->data.get());
        const uintptr_t first = (begin + huge - 1) & ~(huge - 1);
        const uintptr_t last = (begin + bytes) & ~(huge - 1);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    m_block = std::move(block);
}

void RunValues::clear()
{
    m_times.clear();
    m_ends.clear();
    // Drops only this copy's share of the block.
    m_block.reset();
    m_valueCount = 0;
}

double* RunValues::appendRow(const QDateTime& time, int width)
{
    const qint64 needed = qint64(m_valueCount) + width;
    if (!m_block || needed > valueCapacity())
        reallocate(std::max(needed, m_block ? m_block->capacity + m_block->capacity / 2 : needed));
    double* out = m_block->data.get() + m_valueCount;
    m_valueCount += width;
    m_times.append(time);
    // Running ends: width(row) is the difference of two neighbouring ends.
    m_ends.append(m_valueCount);
    return out;
}

void RunValues::readText(const QChar* text, int size, double* out)
{
    const QChar* from = text;
    const QChar* end = text + size;
    for (;;) {
        const QChar* comma = from;
        while (comma < end && *comma != QLatin1Char(','))
            ++comma;
        *out++ = value(from, int(comma - from));
        if (comma == end)
            break;
        from = comma + 1;
    }
}

void RunValues::readUtf8(const char* text, int size, double* out)
{
    // A "," byte is always a comma in UTF-8. An entry of ASCII alone reads
    // from its bytes; any other goes through its UTF-16 text, so that every
    // blank QChar knows counts around the mark.
    const char* from = text;
    const char* end = text + size;
    for (;;) {
        const char* comma = from;
        bool ascii = true;
        for (; comma < end && *comma != ','; ++comma)
            ascii = ascii && uchar(*comma) < 0x80;
        const int n = int(comma - from);
        if (ascii) {
            *out++ = isMarkText(from, n) ? mark() : toNumber(from, n);
        } else {
            // Decoding a non-ASCII entry lets value() trim every blank QChar knows.
            const QString entry = QString::fromUtf8(from, n);
            *out++ = value(entry.constData(), entry.size());
        }
        if (comma == end)
            break;
        from = comma + 1;
    }
}

void RunValues::append(const QDateTime& time, const QString& text)
{
    // Must match readText: one value per "," plus one.
    const int width = 1 + int(text.count(QLatin1Char(',')));
    readText(text.constData(), text.size(), appendRow(time, width));
}

void RunValues::appendUtf8(const QDateTime& time, const char* text, int size)
{
    const int width = 1 + int(std::count(text, text + size, ','));
    readUtf8(text, size, appendRow(time, width));
}

void RunValues::append(const QDateTime& time, const QStringList& entries)
{
    double* out = appendRow(time, entries.size());
    for (const QString& entry : entries)
        *out++ = value(entry.constData(), entry.size());
}

void RunValues::append(const QDateTime& time, const QVector<double>& values)
{
    // An empty vector's data is never passed to memcpy; the row is still recorded, with width 0.
    if (!values.isEmpty())
        std::memcpy(appendRow(time, values.size()), values.constData(), size_t(values.size()) * sizeof(double));
    else
        appendRow(time, 0);
}

RunValues RunValues::fromRecords(const QList<Tool::Struct_ParametersData>& rows)
{
    RunValues values;
    // The first row's width is only a guess; wider rows grow the block in appendRow.
    values.reserve(rows.size(), rows.isEmpty() ? 0 : rows.first().Values.size());
    for (const Tool::Struct_ParametersData& row : rows)
        values.append(row.Time, row.Values);
    return values;
}
