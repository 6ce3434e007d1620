#pragma once

#include "ExitHook.h"

// Ends the process without returning to the event loop.
class ProcessExitHook : public ExitHook
{
public:
    void terminate(int code) override;
};
