#pragma once

#include "SampleArray.h"

#include <memory>
#include <utility>
#include <vector>

// The cells of a table of numbers shown with a fixed number of decimals,
// kept in four bytes a cell: each block of 4,096 rows of a column keeps one
// double and, per cell, a float offset from it. A cell whose offset does not
// give back a number with the same text (and the same number, for whole
// numbers) keeps its double apart, so what a cell shows never changes.
class CellColumns
{
public:
    // Drops every row; sets the number of columns and the decimals shown.
    void reset(int columns, int decimals);
    // One row: values[0, count) for the first count columns, NaN for the others.
    void append(double msecs, const double* values, int count);

    int rows() const { return m_times.size(); }
    int columns() const { return int(m_columns.size()); }
    double time(int row) const { return m_times.at(row); }
    // A number that shows the same text with the decimals given to reset()
    // as the one appended (the same number when that was a whole number or
    // NaN).
    double value(int row, int column) const;

private:
    static constexpr int kShift = 12;
    static constexpr int kMask = (1 << kShift) - 1;

    struct Column
    {
        std::vector<std::unique_ptr<float[]>> offsets;
        std::vector<double> bases;
        // Rows whose float is NaN though their value is not, with the value.
        std::vector<std::pair<int, double>> apart;
    };

    void appendCell(Column& column, double value);
    // Whether a shows the same text as b with as many decimals as scale =
    // 10^decimals has zeros; scale 0 (decimals beyond 9) only for a == b.
    static bool sameScaled(double a, double b, double scale);

    SampleArray m_times;
    std::vector<Column> m_columns;
    double m_scale = 100.0;
};
