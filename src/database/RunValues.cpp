#include "RunValues.h"

#include <cstring>

namespace {

// A quiet NaN whose payload spells "OL": QString::toDouble gives the plain
// quiet NaN (payload 0) for "nan", and arithmetic never makes this one.
const quint64 kMarkBits = 0x7ff8000000004f4cULL;

bool isMarkText(const QChar* text, int size)
{
    const QChar* begin = text;
    const QChar* end = text + size;
    while (begin < end && begin->isSpace())
        ++begin;
    while (end > begin && (end - 1)->isSpace())
        --end;
    return end - begin == 2 && begin[0] == QLatin1Char('O') && begin[1] == QLatin1Char('L');
}

} // namespace

double RunValues::mark()
{
    double value;
    std::memcpy(&value, &kMarkBits, sizeof value);
    return value;
}

bool RunValues::isMark(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kMarkBits;
}

double RunValues::value(const QChar* text, int size)
{
    return isMarkText(text, size) ? mark() : toDouble(text, size);
}

double RunValues::toDouble(const QChar* text, int size)
{
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    auto general = [&] { return QString::fromRawData(text, size).toDouble(); };
    const QChar* c = text;
    const QChar* end = c + size;
    bool negative = false;
    if (c < end && (*c == QLatin1Char('-') || *c == QLatin1Char('+'))) {
        negative = *c == QLatin1Char('-');
        ++c;
    }
    qint64 mantissa = 0;
    int digits = 0;       // significant digits taken
    int decimals = -1;    // digits after the point, -1 before it
    bool any = false;
    for (; c < end; ++c) {
        const ushort u = c->unicode();
        if (u >= '0' && u <= '9') {
            any = true;
            if (mantissa == 0 && u == '0') {
                if (decimals >= 0)
                    ++decimals;
                continue;
            }
            if (++digits > 15)
                return general();
            mantissa = mantissa * 10 + (u - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (u == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return general();
        }
    }
    if (!any || decimals > 22)
        return general();
    double value = double(mantissa);
    if (decimals > 0)
        value /= powers[decimals];
    // "-0" and "-0.0" are negative zero for QString::toDouble as well.
    return negative ? -value : value;
}

void RunValues::reserve(int rows, int valuesPerRow)
{
    m_times.reserve(rows);
    m_ends.reserve(rows);
    m_values.reserve(rows * valuesPerRow);
}

void RunValues::clear()
{
    m_times.clear();
    m_ends.clear();
    m_values.clear();
}

void RunValues::endRow(const QDateTime& time)
{
    m_times.append(time);
    m_ends.append(m_values.size());
}

void RunValues::append(const QDateTime& time, const QString& text)
{
    const QChar* from = text.constData();
    const QChar* end = from + text.size();
    for (;;) {
        const QChar* comma = from;
        while (comma < end && *comma != QLatin1Char(','))
            ++comma;
        m_values.append(value(from, int(comma - from)));
        if (comma == end)
            break;
        from = comma + 1;
    }
    endRow(time);
}

void RunValues::append(const QDateTime& time, const QStringList& entries)
{
    for (const QString& entry : entries)
        m_values.append(value(entry.constData(), entry.size()));
    endRow(time);
}

void RunValues::append(const QDateTime& time, const QVector<double>& values)
{
    m_values.append(values);
    endRow(time);
}

RunValues RunValues::fromRecords(const QList<Tool::Struct_ParametersData>& rows)
{
    RunValues values;
    values.reserve(rows.size(), rows.isEmpty() ? 0 : rows.first().Values.size());
    for (const Tool::Struct_ParametersData& row : rows)
        values.append(row.Time, row.Values);
    return values;
}
