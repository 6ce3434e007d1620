#include "transport/ReadingTickets.h"

quint64 ReadingTickets::issue()
{
    m_steps.push_back(ReadingStep::Pending);
    // Only what is settled is forgotten: a reading still waiting for its
    // proof must never turn into a refused one for its age alone.
    while (m_steps.size() > size_t(Kept) && m_next + 1 - m_steps.size() < m_firstPending)
        m_steps.pop_front();
    return m_next++;
}

void ReadingTickets::resolveRange(ReadingStep step, quint64 from, quint64 upTo)
{
    upTo = qMin(upTo, last());
    for (quint64 t = qMax(from, m_firstPending); t <= upTo; ++t) {
        const quint64 back = m_next - t;
        if (back <= m_steps.size() && m_steps[m_steps.size() - back] == ReadingStep::Pending)
            m_steps[m_steps.size() - back] = step;
    }
    // Those resolved before while older ones waited are passed over too.
    while (m_firstPending < m_next && this->step(m_firstPending) != ReadingStep::Pending)
        ++m_firstPending;
}

ReadingStep ReadingTickets::step(quint64 ticket) const
{
    if (ticket == 0 || ticket >= m_next)
        return ReadingStep::Refuted;
    const quint64 back = m_next - ticket;
    if (back > m_steps.size())
        return ReadingStep::Refuted;
    return m_steps[m_steps.size() - back];
}
