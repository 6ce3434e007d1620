#pragma once

#include <QString>

// Opens the help file with the desktop's viewer.
class HelpLauncher
{
public:
    enum class Result { Opened, FileMissing, NoViewer };

    virtual ~HelpLauncher() = default;
    virtual Result open(const QString& file) = 0;

    // The launcher in use: the desktop launcher unless one was installed.
    static HelpLauncher& instance();
    // Installs a launcher (not owned) and returns the previous one; nullptr
    // goes back to the desktop launcher.
    static HelpLauncher* install(HelpLauncher* launcher);
};
