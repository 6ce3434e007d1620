#pragma once

#include <QByteArray>

// Log lines as the instruments write them: the line, then two hex check
// digits (the XOR of every byte before them, starting from 0), then the
// line end. Written for the simulators from the log-file description.
namespace SimLogCheck {
// `body` followed by its two check digits (upper or lower case letters).
QByteArray withXorCheck(const QByteArray& body, bool upperCase);
} // namespace SimLogCheck
