#pragma once

#include <QString>

class Field;

// A new temperature-source driver for a stored model string (exact, case
// sensitive), or null: any other text, "手动" included, means a manually
// controlled source. The caller owns the object; its transport thread runs
// from construction.
Field* CreateFieldDevice(QString model);
