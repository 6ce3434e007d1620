#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Pure text protocol of the 7731B-VS and 7731B-HT (SCPI lines ending CR LF).
namespace ScpiProtocol {

inline const char* const SetOk = "SET OK";

// ",(@1,3,69)": the SCPI channel-list suffix of a command.
QString channelList(const QStringList& numbers);
// "SYST:DATE " argument: "yyyy,MM,dd,hh,mm,ss".
QString dateText(const QDateTime& time);
// A set command acknowledgement ("SET OK", blanks around it tolerated).
bool isSetOk(const QString& reply);

// One scan reply into one fixed-point text (6 decimals) per channel. The
// instrument reports voltages in mV and pressure in kPa, so "V" channels are
// divided and "Pa" channels multiplied by 1000. An open probe or overload
// ("OL", 9.9E37) gives the reading mark for its channel. False, with `values`
// empty, when the count differs from the units or a part holds no number.
bool scanValues(const QString& reply, const QStringList& units, QStringList& values);

// Log-file headers: one flag per column, true for the columns of the
// configured channel numbers. False when the header does not match.
bool mapHeaderVs(const QStringList& titles, const QStringList& numbers, QList<bool>& flags);
bool mapHeaderHt(const QStringList& titles, const QStringList& numbers, QList<bool>& flags);

} // namespace ScpiProtocol
