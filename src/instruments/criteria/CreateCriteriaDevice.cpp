/*
 * Turns a stored reference type into a newly built driver through a lookup table that is built
 * once, on first use. A type missing from the table yields null. Several types share one driver
 * class: "FLUKE 1551" and "FLUKE 1552" both build CriteriaFluke155X, and "FLUKE 1523" and "FLUKE
 * 1524-1" both build CriteriaFluke152X.
 */
#include "criteria/CreateCriteriaDevice.h"

#include "flukeref/CriteriaFluke152X.h"
#include "flukeref/CriteriaFluke152X_2.h"
#include "flukeref/CriteriaFluke155X.h"
#include "hm582c/Criteria582C.h"
#include "hm3950b/CriteriaOrvel3950.h"

#include <QHash>
#include <functional>

namespace {
using Maker = std::function<Criteria*()>;

template <class T>
Maker make()
{
    // Each call of the returned maker builds a new object with new, so the table holds only makers
    // and never instances.
    return [] { return new T(); };
}

const QHash<QString, Maker>& types()
{
    static const QHash<QString, Maker> table{
        {QStringLiteral("FLUKE 1551"), make<CriteriaFluke155X>()},
        {QStringLiteral("FLUKE 1552"), make<CriteriaFluke155X>()},
        {QStringLiteral("FLUKE 1523"), make<CriteriaFluke152X>()},
        {QStringLiteral("FLUKE 1524-1"), make<CriteriaFluke152X>()},
        {QStringLiteral("FLUKE 1524-2"), make<CriteriaFluke152X_2>()},
        {QStringLiteral("OV 582C"), make<Criteria582C>()},
        // Present in both editions: without Bluetooth LE its port never opens.
        {QStringLiteral("ORVEL 3950B"), make<CriteriaOrvel3950>()},
    };
    return table;
}
} // namespace

Criteria* CreateCriteriaDevice(QString type)
{
    const auto it = types().find(type);
    // On a miss nothing is constructed and null comes back instead of a plain Criteria.
    return it == types().end() ? nullptr : it.value()();
}
