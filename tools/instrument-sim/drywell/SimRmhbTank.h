#pragma once

#include "field/SimSource.h"

// The maker's baths and dry blocks RMHB-11 to RMHB-15 and their -R variants
// (which read with "r", answered "r:"). Two-letter line commands; replies
// with a label and the unit letter ("t: 37.51 C", "set: 37.50 C", "st:1").
class SimRmhbTank : public SimSource
{
    Q_OBJECT
public:
    SimRmhbTank(const QString& model, bool readWithR);

    // The next "st" requests are answered with these lines, in order; then
    // the thermal model answers again.
    void scriptStability(const QStringList& replies);

protected:
    void command(const QString& line) override;

private:
    QString m_readQuery;
    QStringList m_stabilityScript;
};
