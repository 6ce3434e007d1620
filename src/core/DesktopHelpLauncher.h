#pragma once

#include "HelpLauncher.h"

// Hands the help file to the viewer the desktop associates with it.
class DesktopHelpLauncher : public HelpLauncher
{
public:
    Result open(const QString& file) override;
};
