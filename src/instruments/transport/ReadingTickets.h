#pragma once

#include "common/ReadingStep.h"

#include <QtGlobal>

#include <deque>

// The readings a driver handed out, by ticket, and what became of them. A
// link is proved in step (or shown out of step) for everything before the
// proof at once; only readings whose proof waits for the link's identity to
// be known can stay Pending while later ones are resolved.
class ReadingTickets
{
public:
    // A new reading, Pending; tickets grow from 1.
    quint64 issue();
    quint64 last() const { return m_next - 1; }
    // Every Pending reading becomes Confirmed, or Refuted.
    void confirmPending() { resolvePending(ReadingStep::Confirmed, last()); }
    void refutePending() { resolvePending(ReadingStep::Refuted, last()); }
    // The Pending readings up to `ticket` become Confirmed (Refuted); later
    // ones stay Pending.
    void confirmUpTo(quint64 ticket) { resolveRange(ReadingStep::Confirmed, 0, ticket); }
    void refuteUpTo(quint64 ticket) { resolveRange(ReadingStep::Refuted, 0, ticket); }
    // The Pending readings after `ticket` become Confirmed (Refuted); earlier
    // ones stay Pending.
    void confirmAfter(quint64 ticket) { resolveRange(ReadingStep::Confirmed, ticket + 1, last()); }
    void refuteAfter(quint64 ticket) { resolveRange(ReadingStep::Refuted, ticket + 1, last()); }
    bool anyPending() const { return m_firstPending < m_next; }
    // Refuted for a ticket never issued (0 included) and for one so old it
    // was forgotten (settled, and more than Kept tickets back): nothing
    // shows it kept. A Pending one is never forgotten.
    ReadingStep step(quint64 ticket) const;

    static constexpr int Kept = 4096;

private:
    void resolvePending(ReadingStep step, quint64 upTo) { resolveRange(step, 0, upTo); }
    void resolveRange(ReadingStep step, quint64 from, quint64 upTo);

    std::deque<ReadingStep> m_steps; // of tickets m_next - size() .. m_next - 1
    quint64 m_next = 1;
    quint64 m_firstPending = 1;
};
