/*
 * Makes a new driver for a stored model string by exact, case-sensitive comparison; the caller
 * owns the object it returns.
 */
#include "collection/CreateCollectionDevice.h"

#include "fluke1586a/Collection1586A.h"
#include "hm7731b/Collection7731B_TC.h"
#include "hm7731scpi/Collection7731B_HT.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7732b/Collection7732B.h"

Collection* CreateCollectionDevice(QString model)
{
    if (model == QStringLiteral("Fluke 1586A"))
        return new Collection1586A();
    if (model == QStringLiteral("7731B-TC"))
        return new Collection7731B_TC();
    if (model == QStringLiteral("7732B"))
        return new Collection7732B();
    if (model == QStringLiteral("7731B-VS"))
        return new Collection7731B_VS();
    if (model == QStringLiteral("7731B-HT"))
        return new Collection7731B_HT();
    // Any other model string gives nullptr, which callers must check before use.
    return nullptr;
}
