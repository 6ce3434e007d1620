/*
 * Uses the installed launcher pointer, or a desktop launcher built on first use when none is
 * installed.
 */
#include "HelpLauncher.h"

#include "DesktopHelpLauncher.h"

namespace {
HelpLauncher* installed = nullptr;
}

HelpLauncher& HelpLauncher::instance()
{
    static DesktopHelpLauncher desktop;
    return installed ? *installed : desktop;
}

HelpLauncher* HelpLauncher::install(HelpLauncher* launcher)
{
    HelpLauncher* previous = installed;
    installed = launcher;
    return previous;
}
