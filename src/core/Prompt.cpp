/*
 * Hands out the installed prompt or a lazily built dialog prompt; install returns the replaced
 * pointer.
 */
#include "Prompt.h"

#include "DialogPrompt.h"

namespace {
Prompt* installed = nullptr;
}

Prompt& Prompt::instance()
{
    static DialogPrompt dialogs;
    return installed ? *installed : dialogs;
}

Prompt* Prompt::install(Prompt* prompt)
{
    Prompt* previous = installed;
    installed = prompt;
    return previous;
}
