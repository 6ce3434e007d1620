/*
 * Maps model name strings to factories that build the simulators. The table is built once, on
 * first use. simModelNames lists its names in table order. createSimInstrument builds a new
 * instrument for the first entry whose name matches exactly.
 */
#include "core/SimRegistry.h"

#include "core/SimInstrument.h"
#include "drywell/SimRmhbDry.h"
#include "drywell/SimRmhbTank.h"
#include "fluke1586a/Sim1586A.h"
#include "flukefield/SimFluke73XX.h"
#include "flukefield/SimFluke91XX.h"
#include "flukeref/SimFlukeRef.h"
#include "hm582c/Sim582C.h"
#include "hm7731b/Sim7731B.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"

#include <functional>
#include <utility>
#include <vector>

// One line per simulated model. Add yours here (and its #include above).
namespace {
using Factory = std::function<SimInstrument*()>;
// The table is a function-local static, so it is built on the first call (thread-safely under
// C++11 rules) and only referenced afterwards.
const std::vector<std::pair<QString, Factory>>& models()
{
    // Several names share one class and differ only in constructor arguments. For the RMHB and
    // RMQW classes the bool selects the read query: "r" or "READ?" when true, "t" when false. A
    // duplicate name would never reach its later entry, because lookup stops at the first match.
    static const std::vector<std::pair<QString, Factory>> list = {
        {QStringLiteral("7731B-VS"), [] { return new SimScpi7731(SimScpi7731::vs()); }},
        {QStringLiteral("7731B-HT"), [] { return new SimScpi7731(SimScpi7731::ht()); }},
        // The 7731B and the 7731B-TC speak the same register protocol.
        {QStringLiteral("7731B"), [] { return new Sim7731B; }},
        {QStringLiteral("7731B-TC"), [] { return new Sim7731B; }},
        {QStringLiteral("7732B"), [] { return new Sim7732B; }},
        {QStringLiteral("582C"), [] { return new Sim582C; }},
        {QStringLiteral("Fluke 1586A"), [] { return new Sim1586A; }},
        {QStringLiteral("FLUKE 1523"), [] { return new SimFlukeRef(QStringLiteral("FLUKE 1523")); }},
        {QStringLiteral("FLUKE 1524-1"), [] { return new SimFlukeRef(QStringLiteral("FLUKE 1524-1")); }},
        {QStringLiteral("FLUKE 1524-2"), [] { return new SimFlukeRef(QStringLiteral("FLUKE 1524-2")); }},
        {QStringLiteral("FLUKE 1551"), [] { return new SimFlukeRef(QStringLiteral("FLUKE 1551")); }},
        {QStringLiteral("FLUKE 1552"), [] { return new SimFlukeRef(QStringLiteral("FLUKE 1552")); }},
        {QStringLiteral("FLUKE 914X"), [] { return new SimFluke91XX(QStringLiteral("FLUKE 914X"), false); }},
        {QStringLiteral("FLUKE 917X"), [] { return new SimFluke91XX(QStringLiteral("FLUKE 917X"), false); }},
        {QStringLiteral("FLUKE 9190"), [] { return new SimFluke91XX(QStringLiteral("FLUKE 9190"), false); }},
        {QStringLiteral("FLUKE 914X-P"), [] { return new SimFluke91XX(QStringLiteral("FLUKE 914X-P"), true); }},
        {QStringLiteral("FLUKE 917X-P"), [] { return new SimFluke91XX(QStringLiteral("FLUKE 917X-P"), true); }},
        {QStringLiteral("FLUKE 7320"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 7320")); }},
        {QStringLiteral("FLUKE 7321"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 7321")); }},
        {QStringLiteral("FLUKE 7340"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 7340")); }},
        {QStringLiteral("FLUKE 7341"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 7341")); }},
        {QStringLiteral("FLUKE 7380"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 7380")); }},
        {QStringLiteral("FLUKE 6331"), [] { return new SimFluke73XX(QStringLiteral("FLUKE 6331")); }},
        {QStringLiteral("RMHB-11"), [] { return new SimRmhbTank(QStringLiteral("RMHB-11"), false); }},
        {QStringLiteral("RMHB-11-R"), [] { return new SimRmhbTank(QStringLiteral("RMHB-11-R"), true); }},
        {QStringLiteral("RMHB-12"), [] { return new SimRmhbTank(QStringLiteral("RMHB-12"), false); }},
        {QStringLiteral("RMHB-12-R"), [] { return new SimRmhbTank(QStringLiteral("RMHB-12-R"), true); }},
        {QStringLiteral("RMHB-13"), [] { return new SimRmhbTank(QStringLiteral("RMHB-13"), false); }},
        {QStringLiteral("RMHB-13-R"), [] { return new SimRmhbTank(QStringLiteral("RMHB-13-R"), true); }},
        {QStringLiteral("RMHB-14"), [] { return new SimRmhbTank(QStringLiteral("RMHB-14"), false); }},
        {QStringLiteral("RMHB-14-R"), [] { return new SimRmhbTank(QStringLiteral("RMHB-14-R"), true); }},
        {QStringLiteral("RMHB-15"), [] { return new SimRmhbTank(QStringLiteral("RMHB-15"), false); }},
        {QStringLiteral("RMHB-15-R"), [] { return new SimRmhbTank(QStringLiteral("RMHB-15-R"), true); }},
        {QStringLiteral("RMQW-21"), [] { return new SimRmhbDry(QStringLiteral("RMQW-21"), false); }},
        {QStringLiteral("RMQW-21-R"), [] { return new SimRmhbDry(QStringLiteral("RMQW-21-R"), true); }},
        {QStringLiteral("RMQW-22"), [] { return new SimRmhbDry(QStringLiteral("RMQW-22"), false); }},
        {QStringLiteral("RMQW-22-R"), [] { return new SimRmhbDry(QStringLiteral("RMQW-22-R"), true); }},
        {QStringLiteral("RMQW-23"), [] { return new SimRmhbDry(QStringLiteral("RMQW-23"), false); }},
        {QStringLiteral("RMQW-23-R"), [] { return new SimRmhbDry(QStringLiteral("RMQW-23-R"), true); }},
    };
    return list;
}
} // namespace

// Returns one name per entry, in table order, including names that build the same class.
QStringList simModelNames()
{
    QStringList names;
    for (const auto& m : models())
        names << m.first;
    return names;
}

// Names are compared case-sensitively with QString equality, and the table mixes "Fluke 1586A"
// with upper-case "FLUKE" names, so "fluke 1523" finds nothing. Each call builds a fresh object.
SimInstrument* createSimInstrument(const QString& model)
{
    for (const auto& m : models())
        if (m.first == model)
            return m.second();
    // An unknown or empty name ends here. Callers must check for nullptr before passing the result
    // to SimServer, whose constructor dereferences it.
    return nullptr;
}
