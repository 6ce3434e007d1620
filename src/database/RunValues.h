#pragma once

#include "Tool.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The samples of a run as numbers: per row its time and its values, row
// after row in one block, for the readers that only need numbers (the report
// page, the report writers). A day of 300 channels is 26 million values: as
// texts they took about 56 bytes each, here 8. Copies share the data.
//
// Every entry reads as a stored reading always has: the open-probe mark "OL"
// (blanks around it allowed) becomes mark(), anything else the number
// QString::toDouble gives (0 for an empty or non-numeric entry). The mark is
// a NaN of its own, so a reader can tell it from the NaN a stored "nan"
// reads as and treat both as it treated their texts.
class RunValues
{
public:
    // The most values one block holds (Qt's containers end at 2 GB): 300
    // channels for about a week at one sample a second.
    static constexpr qint64 MaxValues = 200'000'000;

    int size() const { return m_times.size(); }
    int valueCount() const { return m_valueCount; }
    bool isEmpty() const { return m_times.isEmpty(); }
    const QDateTime& time(int row) const { return m_times.at(row); }
    // Values of the row; a row may hold more or fewer than the run's channels.
    int width(int row) const { return m_ends.at(row) - (row > 0 ? m_ends.at(row - 1) : 0); }
    const double* values(int row) const
    {
        return m_block ? m_block->data.get() + (row > 0 ? m_ends.at(row - 1) : 0) : nullptr;
    }

    void reserve(int rows, int valuesPerRow);
    void clear();
    // A row from its stored text: the entries between the ","s, empty ones kept.
    void append(const QDateTime& time, const QString& text);
    // The same from the text's UTF-8 bytes, as the database holds it.
    void appendUtf8(const QDateTime& time, const char* text, int size);
    void append(const QDateTime& time, const QStringList& entries);
    void append(const QDateTime& time, const QVector<double>& values);

    static RunValues fromRecords(const QList<Tool::Struct_ParametersData>& rows);

    static double mark();
    static bool isMark(double value);
    // One stored entry: mark() or its number.
    static double value(const QChar* text, int size);
    // A stored reading such as "121.456" or "-0.5" read as QString::toDouble
    // reads it, with the same result, several times faster. Plain decimals of
    // at most 15 significant digits are exact integers divided by an exact
    // power of ten, which IEEE division rounds correctly; anything else
    // (exponents, blanks, long digit strings, no number) goes to
    // QString::toDouble.
    static double toDouble(const QChar* text, int size);
    static double toDouble(const QString& text) { return toDouble(text.constData(), text.size()); }

private:
    friend class RunValuesReader;

    // The values of every row, end to end. The block is not zeroed when
    // taken: every value is written once, by whoever reads its row, so a
    // run's fresh memory is first touched where it is filled.
    struct Block
    {
        std::unique_ptr<double[]> data;
        qint64 capacity = 0;
    };

    // One stored row's entries into out, which has room for one value more
    // than the text has ","s.
    static void readText(const QChar* text, int size, double* out);
    static void readUtf8(const char* text, int size, double* out);
    // Room for a row of width values at the end, written by the caller. The
    // room stays where it is until the block grows (valueCapacity()).
    double* appendRow(const QDateTime& time, int width);
    qint64 valueCapacity() const { return m_block && m_block.use_count() == 1 ? m_block->capacity : 0; }
    void reallocate(qint64 capacity);

    QVector<QDateTime> m_times;
    QVector<int> m_ends;  // end of each row in the block
    // Copies share the block; a change to a shared one copies it first.
    std::shared_ptr<Block> m_block;
    int m_valueCount = 0;
};
