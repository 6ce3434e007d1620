#pragma once

#include <functional>

// Work cut into numbered blocks, filled on worker threads and handed over
// on the calling thread in the order of their numbers: the workers compute,
// the caller alone passes each result on (to widgets, say), as soon as it
// and every block before it are done. A worker runs at most `workers`
// blocks ahead of the last one handed over, so what waits to be handed over
// stays small. The workers are started and joined within run(); with none
// (a single core) every block is filled and handed over on the caller's
// thread. An exception from fill or handOver ends the run and is thrown
// from run(), after every worker has ended.
class OrderedBlocks
{
public:
    static void run(int blocks, int workers, const std::function<void(int)>& fill,
                    const std::function<void(int)>& handOver);
    // The workers a run of `blocks` blocks gets on this process's cores: one
    // a core beside the calling thread, which hands over, and no more than
    // there are blocks.
    static int workersFor(int blocks);
};
