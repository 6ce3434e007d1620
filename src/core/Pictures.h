#pragma once

// The program's pictures (icons, splash, busy animation) are compiled into
// this static library; a static library's resources must be registered
// before the first use.
class Pictures
{
public:
    Pictures() = delete;
    static void init();
};
