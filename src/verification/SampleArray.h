#pragma once

#include <QPointF>
#include <QVector>

#include <memory>
#include <vector>

// Doubles added one at a time and kept in blocks of 4,096. A growing array
// is never copied and leaves no freed blocks behind, so a day of samples of
// hundreds of channels takes the memory of its values and little more.
// It can also stand for the x or the y of the points of a QVector<QPointF>
// or for a QVector<double> it shares with its caller, without a copy.
class SampleArray
{
public:
    SampleArray() = default;
    SampleArray(SampleArray&&) = default;
    SampleArray& operator=(SampleArray&&) = default;

    static SampleArray ofPoints(const QVector<QPointF>& points, bool y);
    static SampleArray ofValues(const QVector<double>& values);

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    double at(int i) const
    {
        return m_shared ? m_shared[m_stride * size_t(i)] : m_blocks[size_t(i >> kShift)][i & kMask];
    }
    double last() const { return at(m_size - 1); }
    void append(double value);
    void clear();

    // First index whose value is not below x (lowerBound) or above x
    // (upperBound), for an array in ascending order.
    int lowerBound(double x) const;
    int upperBound(double x) const;

private:
    static constexpr int kShift = 12;
    static constexpr int kMask = (1 << kShift) - 1;

    std::vector<std::unique_ptr<double[]>> m_blocks;
    int m_size = 0;
    // Points or values shared with the caller, their first x, y or value,
    // and the doubles from one to the next.
    QVector<QPointF> m_points;
    QVector<double> m_values;
    const double* m_shared = nullptr;
    size_t m_stride = 2;
};
