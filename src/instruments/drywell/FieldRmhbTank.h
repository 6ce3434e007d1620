#pragma once

#include "field/Field.h"

// The maker's baths and dry blocks RMHB-11 to RMHB-15: two-letter line
// commands ("sn", "t", "s=", "st"). The -R variants read with "r".
class FieldRmhbTank : public Field
{
    Q_OBJECT
public:
    FieldRmhbTank();

    bool GetIDN(QString& id, QString& error) override;
    bool SetUnit(QString unit, QString& error) override;
    bool SetTemperature(double setpoint, QString& error) override;
    bool ReadTemperature(double& value, QString& error) override;
    bool GetStability(bool& stable, double& value, int window, double threshold, QString& error) override;
    bool StopControl(QString& error) override;

protected:
    FieldRmhbTank(const QString& readQuery, const QString& readPrefix);
    QString ConfirmQuestion() const override;
    bool IsConfirmAnswer(const QString& line) const override;

private:
    enum class Step { Done, Retry, WriteFailed };
    // Writes `command` and reads a line that starts with `prefix`.
    Step ask(const QString& command, const QString& prefix, QString& reply);
    // The number after the first ":" of a line, blanks and "C" ignored.
    static bool numberAfterColon(QString line, double& value);

    const QString m_readQuery;
    const QString m_readPrefix;
};
