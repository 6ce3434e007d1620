#pragma once

#include <QtGlobal>

// How long the calling thread has stood idle: real time less the time it
// ran and the time it stood ready to run without a processor (the kernel's
// counts of the thread, /proc/thread-self/schedstat). A thread that reads a
// link sleeps only while nothing readable has come; the time it was busy or
// held back on a crowded machine is time in which bytes may have come and
// waited for it. So between two deliveries of a link, the idle time of the
// thread that took them is what the link itself kept back, at most.
// Where the kernel keeps no such counts, real time stands for it (the
// thread counted idle throughout).
class ThreadIdle
{
public:
    // Nanoseconds since a fixed moment of the calling thread's life. Only
    // differences of two readings in the same thread mean anything.
    static qint64 nowNs();
};
