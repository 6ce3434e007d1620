#pragma once

#include <QtGlobal>

// Tells how long the user has not touched keyboard or mouse.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    virtual qint64 idleMilliseconds() const = 0;

    // The source in use: the input filter of the application unless one
    // was installed. Needs the application object.
    static IdleSource& instance();
    // Installs a source (not owned) and returns the previous one; nullptr
    // goes back to the input filter.
    static IdleSource* install(IdleSource* source);
};
