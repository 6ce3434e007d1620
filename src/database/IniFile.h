#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

// An INI file of the program's own (the database key file, the list of
// Bluetooth devices) changed whole or not at all. QSettings rewrites such a
// file in place: on a full disk its own lock file takes the last free page,
// the file is left empty and status() still says NoError, so a key or a
// device list could be lost without a word. Here the whole new content is
// written to a new file beside the old one, every byte of it accounted for,
// flushed to the disk, and only then renamed over the old name. The file
// stays one that QSettings reads, in the notation QSettings writes.
//
// The folder is the program's working directory, no one else's: the new
// file gets a TemporaryName there, and one left by a crash is removed by the
// next start. Writes within the process are taken one at a time, so two
// threads never lose each other's entry.
class IniFile
{
public:
    IniFile() = delete;

    // Sets each entry of `values` (a QSettings key, e.g. "Database/Key", and
    // its text) in the INI file at path and keeps every other entry. utf8:
    // texts are stored in UTF-8 (a QSettings with setIniCodec("UTF-8") reads
    // them), else with QSettings' own escapes. newMode: the mode of a file
    // that did not exist yet (the umask narrows it); an existing file keeps
    // its own when it is a regular file of this account with no other name,
    // else gets newMode too. ownerOnly: the new file is the program's
    // account's alone (0600) before a byte goes in, whatever the old one's
    // mode, so that a descriptor another account opened on the old file
    // reaches only that; where its file system shows it open to others all
    // the same (fixed modes), nothing is written and modesNotKept is set. A refused chmod is no
    // failure where the new file already shows no more than the mode asked.
    // The new content is read back from the disk's file before it takes the
    // name. On failure the file keeps its earlier
    // content (or stays absent), nothing is left beside it and error names
    // the file and the system's reason.
    static bool setValues(const QString& path, const QMap<QString, QString>& values, bool utf8,
                          QString* error = nullptr, unsigned newMode = 0666, bool ownerOnly = false,
                          bool* modesNotKept = nullptr);

    // Puts content, byte for byte, under path in a new file that only the
    // program's account can open (0600 before a byte goes in), written,
    // flushed and read back as setValues does, and renamed over the name:
    // what a descriptor opened on the old file reaches is that file alone.
    // Nothing is written where the new file shows open to others all the
    // same (modesNotKept set).
    static bool replacePrivate(const QString& path, const QByteArray& content, QString* error = nullptr,
                               bool* modesNotKept = nullptr);

    // The content QSettings writes for these entries: texts, lists of texts
    // and empty entries. Empty when an entry holds anything else, which this
    // program never stores; unknown then names its key.
    static QByteArray format(const QMap<QString, QVariant>& entries, bool utf8, QString* unknown = nullptr);
};
