#pragma once

#include "field/SimSource.h"

// Fluke baths 7320/7321/7340/7341/7380/6331: "sn", "t", "s=", "s", "u=",
// replies with a label and a unit letter ("t: 37.512 C"). No stability test
// of their own.
class SimFluke73XX : public SimSource
{
    Q_OBJECT
public:
    explicit SimFluke73XX(const QString& model);

protected:
    void command(const QString& line) override;
};
