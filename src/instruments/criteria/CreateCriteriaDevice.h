#pragma once

#include <QString>

class Criteria;

// A new reference-thermometer driver for a stored reference type (exact,
// case sensitive), or null: "手动", "CH001" and a temperature-source model
// are turned into references by the caller. The caller owns the object; its
// transport thread runs from construction.
Criteria* CreateCriteriaDevice(QString type);
