/*
 * Keeps a list of stoppers with ids. exitProgram runs them newest first and then terminates
 * through the installed hook, or through a process hook when none is installed. install swaps in a
 * hook and returns the previous one.
 */
#include "ExitHook.h"

#include "ProcessExitHook.h"

#include <QList>
#include <QPair>

namespace {
ExitHook* installed = nullptr;
// Ids start at 1 and are never reused, so removing a stale id does nothing.
int nextId = 1;

QList<QPair<int, std::function<void()>>>& stoppers()
{
    static QList<QPair<int, std::function<void()>>> list;
    return list;
}
}

int ExitHook::addStopper(std::function<void()> stopper)
{
    const int id = nextId++;
    stoppers().append(qMakePair(id, std::move(stopper)));
    return id;
}

void ExitHook::removeStopper(int id)
{
    auto& list = stoppers();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).first == id) {
            list.removeAt(i);
            return;
        }
    }
}

void ExitHook::exitProgram(int code)
{
    // A stopper may remove itself while it runs, so work on a copy.
    const auto list = stoppers();
    // Stoppers run in reverse registration order: the last one added runs first.
    for (int i = list.size() - 1; i >= 0; --i)
        list.at(i).second();
    instance().terminate(code);
}

ExitHook& ExitHook::instance()
{
    static ProcessExitHook process;
    // Installing nullptr returns to the process hook.
    return installed ? *installed : process;
}

ExitHook* ExitHook::install(ExitHook* hook)
{
    ExitHook* previous = installed;
    installed = hook;
    return previous;
}
