#pragma once

#include "common/ReadingStep.h"

#include <QObject>
#include <QString>

// A reference thermometer: the value probe readings are compared with during
// a calibration. Subclasses that own an instrument replace the operations that
// talk to it; a plain Criteria (a type no driver serves) opens and closes
// successfully and fails everything else without an error text.
//
// SourceMode tells what stands behind the object: 0 an instrument of its own,
// 10 the reference channel of an acquisition instrument, 20 the reading of a
// temperature source. Modes 10 and 20 (constructors over a Collection or a
// Field) belong with the temperature-source drivers.
class Criteria : public QObject
{
    Q_OBJECT
public:
    Criteria();
    ~Criteria() override;

    virtual bool Open(QString port, int baud);
    virtual bool Close();
    virtual bool ReadData(QString& reply);
    virtual bool WriteData(QString command);
    virtual bool GetIDN(QString& id, QString& error);
    virtual bool SetProbe(QString range, QString wire, double A, double B, double C, double D,
                          double R0, double A4, double B4);
    virtual bool ReadTemperature(double& value, QString& error);

    // Whether the readings handed out are the instrument's own answers. The
    // ticket of the reading the last successful read handed out (ReadTemperature); tickets grow,
    // 0 = no reading. ReadingInStep: Pending until the link has shown itself
    // in step after the reading, Refuted once a line found waiting (at a
    // later command, or after an answer) put it in doubt, Confirmed after
    // that proof; a ticket never handed out, or long forgotten, is Refuted.
    // SettleReadings resolves every Pending reading now; false only when the
    // link failed (went, fell silent), and the Pending readings are then
    // Refuted: nothing proved them. A link that goes or falls silent before
    // the proof refutes them as well; a Confirmed one stays so.
    // Drivers whose replies carry their own proof (frames with address and
    // CRC) keep no tickets: 0, and every reading Confirmed at once.
    virtual quint64 LastReadingTicket() const;
    virtual ReadingStep ReadingInStep(quint64 ticket) const;
    virtual bool SettleReadings();

    int GetSourceMode() const { return SourceMode; }

protected:
    int SourceMode = 0;
};
