#pragma once

#include <functional>

// The one way the program ends itself at once (failed start, login left,
// third wrong password, lock screen left, restore). Whatever is running
// registers a stopper, so that no run or calibration is cut off mid-write.
class ExitHook
{
public:
    virtual ~ExitHook() = default;

    // Ends the process with the code; called after the stoppers ran.
    virtual void terminate(int code) = 0;

    // Stoppers run newest first; each must return only when its work has
    // stopped. The id removes the stopper again.
    static int addStopper(std::function<void()> stopper);
    static void removeStopper(int id);

    // Runs the stoppers, then the installed hook's terminate. Callers
    // return right after it, because a replaced hook may come back.
    static void exitProgram(int code);

    static ExitHook& instance();
    // Installs a hook (not owned) and returns the previous one; nullptr goes
    // back to the hook that ends the process.
    static ExitHook* install(ExitHook* hook);
};
