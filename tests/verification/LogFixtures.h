#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Instrument log files in each model's own layout, written here from the
// layouts the instruments use (own check-digit code, no driver code), with a
// reading per channel and row that tests can predict: value(device, channel,
// row). Rows are `step` seconds apart from `start`.
namespace LogFixtures {

enum class Model { VS, HT, TC, B7732, F1586A };

struct LogContents
{
    Model model = Model::VS;
    QDateTime start;
    int rows = 0;
    int step = 1;
    QList<int> channels; // channel numbers as the model counts them (1.. or 101..)
    int device = 0;      // only changes the readings
};

// The reading of a channel in a row, as text in its shortest form.
QString value(int device, int channel, int row);
// The log's lines, each ended by "\n" (CR LF with crlf).
QByteArray log(const LogContents& contents, bool crlf = false);
// Writes bytes to path; returns path (empty on failure).
QString write(const QString& path, const QByteArray& bytes);
// XOR of the bytes as two hex digits.
QByteArray checkDigits(const QByteArray& bytes, bool upper);

} // namespace LogFixtures
