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

void ReadingTickets::confirmUpTo(quint64 ticket)
{
    resolvePending(ReadingStep::Confirmed, qMin(ticket, last()));
}

void ReadingTickets::resolvePending(ReadingStep step, quint64 upTo)
{
    for (quint64 t = m_firstPending; t <= upTo; ++t) {
        const quint64 back = m_next - t;
        if (back <= m_steps.size())
            m_steps[m_steps.size() - back] = step;
    }
    m_firstPending = qMax(m_firstPending, upTo + 1);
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
