#pragma once

// A write past the process's file-size limit (`ulimit -f`) makes the system
// send SIGXFSZ, and its default action ends the program on the spot: in the
// middle of a report, of a database commit (leaving a hot journal) or of a
// backup, with no word to the user. Ignored, the same write fails with
// EFBIG, and every writer refuses it with the system's reason as it refuses
// a full disk. The program ignores it before anything else runs, so that
// every thread it starts has it ignored too.
namespace FileSizeSignal {
void ignore();
// Whether SIGXFSZ is ignored in this process now.
bool ignored();
}
