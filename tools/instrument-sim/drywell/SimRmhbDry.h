#pragma once

#include "field/SimSource.h"

// The maker's dry wells RMQW-21/22/23 and their -R variants (which read
// with "READ?" instead of "t"). Control is off until "OUTP:STAT 1".
class SimRmhbDry : public SimSource
{
    Q_OBJECT
public:
    SimRmhbDry(const QString& model, bool readWithReadQuery);
    // The identification line; another maker's text tests the id check.
    void setIdentity(const QString& text);

protected:
    void command(const QString& line) override;

private:
    QString m_readQuery;
    QString m_identity;
};
