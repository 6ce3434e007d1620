#pragma once

#include "core/SimServer.h"
#include "field/Field.h"
#include "field/SimSource.h"

#include <QTemporaryDir>
#include <memory>

// A temperature-source driver made by the factory from its model string and
// opened on a pseudo-terminal to that model's simulator. Every start makes a
// new link, so a test may start several sources one after the other.
class SourceBench
{
public:
    // Neither heating, cooling nor noise: readings are exactly the block.
    static SimThermal::Settings still();
    // Still, and stable as soon as it is on target.
    static SimThermal::Settings settled();

    // False when the model has no simulator or no driver, or does not open.
    bool start(const QString& model, const SimThermal::Settings& thermal = still());
    // Closes the driver, then drops it and its simulator.
    void stop();

    // Identification, unit both ways, set point, reading and stop of the
    // started source, each checked against the requests the simulator saw.
    // unitMs receives the instrument time the switch to "F" took.
    void exerciseOperations(const QString& id, const QStringList& unit, const QStringList& set,
                            const QString& read, const QStringList& stop, double reading, qint64* unitMs);

    // What a calibration run asks of the started source, each step checked
    // on the simulator: identification, the unit and a reading right after
    // it, a set point confirmed, stability on target (window 3, limit 0.05)
    // and readings one after another. For echoed lines and other line ends;
    // the source must have been started still, with no hold time.
    void dialogue(const QString& id);

    Field* field() const { return m_field.get(); }
    SimServer* server() const { return m_server.get(); }
    SimSource* sim() const { return m_server ? m_server->as<SimSource>() : nullptr; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SimServer> m_server;
    std::unique_ptr<Field> m_field;
    int m_links = 0;
};
