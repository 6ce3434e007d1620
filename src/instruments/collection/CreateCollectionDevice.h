#pragma once

#include <QString>

class Collection;

// A new acquisition-instrument driver for a stored model string (compared
// exactly), or nullptr. The caller owns it and closes it before deleting it.
Collection* CreateCollectionDevice(QString model);
