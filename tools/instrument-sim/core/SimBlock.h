#pragma once

#include <QMutex>
#include <QRandomGenerator>

#include <functional>

// The block of a temperature source as the probes and the reference in it
// see it: one temperature that several simulators (each in a thread of its
// own) read. A simulated source drives it (SimSource::driveBlock); without
// one a test places it by hand, as an operator brings a manual bath to its
// set point. Readers add their own bias and noise.
class SimBlock
{
public:
    explicit SimBlock(double celsius = 25.0) : m_fixed(celsius) {}

    // The block follows `source` (a function giving the source's block
    // temperature now); an empty function returns to the fixed temperature.
    void follow(std::function<double()> source)
    {
        QMutexLocker lock(&m_mutex);
        m_source = std::move(source);
    }
    void setTemperature(double celsius)
    {
        QMutexLocker lock(&m_mutex);
        m_source = nullptr;
        m_fixed = celsius;
    }
    double temperature() const
    {
        std::function<double()> source;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_source)
                return m_fixed;
            source = m_source;
        }
        // Called outside our lock: the source takes its own.
        return source();
    }
    // The temperature plus uniform noise of peak amplitude `noise`.
    double reading(double noise) const
    {
        const double t = temperature();
        QMutexLocker lock(&m_mutex);
        return t + noise * (2.0 * m_random.generateDouble() - 1.0);
    }

private:
    mutable QMutex m_mutex;
    std::function<double()> m_source;
    double m_fixed;
    mutable QRandomGenerator m_random{731};
};
