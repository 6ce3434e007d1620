/*
 * Makes SIGXFSZ ignored through sigaction, and reports whether it currently is.
 */
#include "FileSizeSignal.h"

#include <csignal>

namespace FileSizeSignal {

void ignore()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

bool ignored()
{
    struct sigaction current {};
    // A failed query counts as not ignored.
    return ::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}
