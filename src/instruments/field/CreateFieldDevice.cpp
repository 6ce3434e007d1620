/*
 * Turns a stored temperature-source model into a new driver through a table built once, on first
 * call; an unknown model gives null. The Fluke 914X, 917X and 9190 share one driver and the two
 * "-P" models another. The six models 7320 to 7380 and 6331 share a third. RMHB names map to
 * FieldRmhbTank and RMQW names to FieldRmhbDry, and each "-R" name picks the subclass whose
 * temperature query differs.
 */
#include "field/CreateFieldDevice.h"

#include "drywell/FieldRmhbDry.h"
#include "drywell/FieldRmhbDryR.h"
#include "drywell/FieldRmhbTank.h"
#include "drywell/FieldRmhbTankR.h"
#include "flukefield/FieldFluke73XX.h"
#include "flukefield/FieldFluke91XX.h"
#include "flukefield/FieldFluke91XXP.h"

#include <QHash>
#include <functional>

namespace {
using Maker = std::function<Field*()>;

template <class T>
Maker make()
{
    // Every lookup hit builds a new, separate driver; nothing is cached.
    return [] { return new T(); };
}

const QHash<QString, Maker>& models()
{
    // The function-local static is initialised once, on the first call, and C++ makes that
    // initialisation happen once even when threads race for it.
    static const QHash<QString, Maker> table{
        {QStringLiteral("FLUKE 914X"), make<FieldFluke91XX>()},
        {QStringLiteral("FLUKE 917X"), make<FieldFluke91XX>()},
        {QStringLiteral("FLUKE 9190"), make<FieldFluke91XX>()},
        {QStringLiteral("FLUKE 914X-P"), make<FieldFluke91XXP>()},
        {QStringLiteral("FLUKE 917X-P"), make<FieldFluke91XXP>()},
        {QStringLiteral("RMHB-11"), make<FieldRmhbTank>()},
        {QStringLiteral("RMHB-12"), make<FieldRmhbTank>()},
        {QStringLiteral("RMHB-13"), make<FieldRmhbTank>()},
        {QStringLiteral("RMHB-14"), make<FieldRmhbTank>()},
        {QStringLiteral("RMHB-15"), make<FieldRmhbTank>()},
        {QStringLiteral("RMHB-11-R"), make<FieldRmhbTankR>()},
        {QStringLiteral("RMHB-12-R"), make<FieldRmhbTankR>()},
        {QStringLiteral("RMHB-13-R"), make<FieldRmhbTankR>()},
        {QStringLiteral("RMHB-14-R"), make<FieldRmhbTankR>()},
        {QStringLiteral("RMHB-15-R"), make<FieldRmhbTankR>()},
        {QStringLiteral("RMQW-21"), make<FieldRmhbDry>()},
        {QStringLiteral("RMQW-22"), make<FieldRmhbDry>()},
        {QStringLiteral("RMQW-23"), make<FieldRmhbDry>()},
        {QStringLiteral("RMQW-21-R"), make<FieldRmhbDryR>()},
        {QStringLiteral("RMQW-22-R"), make<FieldRmhbDryR>()},
        {QStringLiteral("RMQW-23-R"), make<FieldRmhbDryR>()},
        {QStringLiteral("FLUKE 7320"), make<FieldFluke73XX>()},
        {QStringLiteral("FLUKE 7321"), make<FieldFluke73XX>()},
        {QStringLiteral("FLUKE 7340"), make<FieldFluke73XX>()},
        {QStringLiteral("FLUKE 7341"), make<FieldFluke73XX>()},
        {QStringLiteral("FLUKE 7380"), make<FieldFluke73XX>()},
        {QStringLiteral("FLUKE 6331"), make<FieldFluke73XX>()},
    };
    return table;
}
} // namespace

Field* CreateFieldDevice(QString model)
{
    const auto it = models().find(model);
    // On a miss nothing is constructed and null is returned.
    return it == models().end() ? nullptr : it.value()();
}
