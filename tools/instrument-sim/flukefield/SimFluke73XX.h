#pragma once

#include "field/SimSource.h"

// Fluke baths 7320/7321/7340/7341/7380/6331: "sn", "*ver", "t", "s=", "s",
// "u=", "lf=", "du=", replies with a label and a unit letter ("t: 37.512 C").
// No stability test of their own. With the `echo` fault the bath starts in
// full duplex; "du=h" and "du=f" switch the echo off and on.
class SimFluke73XX : public SimSource
{
    Q_OBJECT
public:
    explicit SimFluke73XX(const QString& model);

    // Firmware variants: without the duplex command ("du=" is ignored),
    // without "sn" (silent), without "*ver" (silent).
    void setKnowsDuplex(bool on);
    void setKnowsSerialNumber(bool on);
    void setKnowsVersion(bool on);
    // The version line the bath gives to "*ver".
    QString versionLine() const;

protected:
    void command(const QString& line) override;

private:
    bool m_knowsDuplex = true;
    bool m_knowsSerialNumber = true;
    bool m_knowsVersion = true;
};
