/*
 * Supplies what every acquisition-instrument driver shares: transport passthroughs to the
 * ToolCommHost made in the constructor, bookkeeping of CSV log reads, and hex text for floats. It
 * also gives defaults for optional abilities that tell a caller the driver cannot answer:
 * GetScanState and ReadMemoryCount give false, and CheckSetUp gives NoAnswer. Tickets stay 0, and
 * each reading is Confirmed. CSV span and refusal last from one resetCsvSpan to the next, filled
 * by noteCsvRow and refuseCsvRow.
 */
#include "collection/Collection.h"

#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <cstring>

Collection::Collection()
    : QObject(nullptr), m_host(std::make_unique<ToolCommHost>(this))
{
}

// Defaulted here, where ToolCommHost is a complete type, as std::unique_ptr needs to delete it.
Collection::~Collection() = default;

bool Collection::IsOpen()
{
    return m_host->isOpen();
}

bool Collection::CloseCSV()
{
    CsvFile.close();
    return true;
}

void Collection::resetCsvSpan()
{
    m_csvFirstRow = m_csvLastRow = QDateTime();
    m_csvRefusal = CsvRefusal();
}

// Only the first refusal since the reset is kept; later ones return at once.
void Collection::refuseCsvRow(CsvFault fault, qint64 offset, const QByteArray& row, const QString& field)
{
    // A blank line is no row anyone altered; the log simply ends there.
    if (m_csvRefusal.fault != CsvFault::None || row.trimmed().isEmpty())
        return;
    // A row is a few kilobytes at most (longer lines are refused before any
    // driver reads them); the message shows only its head anyway.
    m_csvRefusal = {fault, offset, row.left(4096), field};
}

void Collection::noteCsvRow(const QDateTime& time)
{
    if (!time.isValid())
        return;
    // Kept as a minimum and maximum, not first and last, so rows out of time order still give the
    // true span.
    if (!m_csvFirstRow.isValid() || time < m_csvFirstRow)
        m_csvFirstRow = time;
    if (!m_csvLastRow.isValid() || time > m_csvLastRow)
        m_csvLastRow = time;
}

void Collection::ClearData()
{
    m_host->comm()->ClearData();
}

bool Collection::GetScanState(ScanState&)
{
    return false;
}

Collection::SetUpCheck Collection::CheckSetUp(QString, QList<Collection::Channel>, int)
{
    return SetUpCheck::NoAnswer;
}

bool Collection::ReadDataEnded() const
{
    return false;
}

QString Collection::ReadDataFailure() const
{
    return QString();
}

QByteArray Collection::GetData()
{
    return m_host->comm()->GetData();
}

QString Collection::FloatToHex(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const QString be = QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0'));
    // Byte order is reversed: 1.0f has bits 3f800000, which come out as "0000803f".
    return be.mid(6, 2) + be.mid(4, 2) + be.mid(2, 2) + be.mid(0, 2);
}

float Collection::HexToFloat(QString text)
{
    text.remove(QLatin1Char(' '));
    if (text.size() < 8)
        return 0.0f;
    // Only the first 8 digits count; "0000803f" becomes "3f800000", so 1.0f. Text that is not hex
    // gives 0.0f.
    const QString be = text.mid(6, 2) + text.mid(4, 2) + text.mid(2, 2) + text.mid(0, 2);
    bool ok = false;
    quint32 bits = be.toUInt(&ok, 16);
    if (!ok)
        bits = 0;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint64 Collection::LastReadingTicket() const
{
    return 0;
}

ReadingStep Collection::ReadingInStep(quint64) const
{
    return ReadingStep::Confirmed;
}

bool Collection::SettleReadings()
{
    return true;
}

bool Collection::TriggerAndConfirm()
{
    return Trigger();
}

bool Collection::ReadMemoryCount(int&, qint64&, qint64&)
{
    return false;
}
