/*
 * Uses the installed source, or an input filter built on first call.
 */
#include "IdleSource.h"

#include "InputIdleSource.h"

namespace {
IdleSource* installed = nullptr;
}

IdleSource& IdleSource::instance()
{
    // The application must exist by this first call, or the filter never attaches.
    static InputIdleSource filter;
    return installed ? *installed : filter;
}

IdleSource* IdleSource::install(IdleSource* source)
{
    IdleSource* previous = installed;
    installed = source;
    return previous;
}
