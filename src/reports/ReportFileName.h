#pragma once

#include <QString>

// The file name a report is written to, in the format the user chose.
class ReportFileName
{
public:
    ReportFileName() = delete;

    // The path with the extension of the format ("pdf" or "xlsx"): a name
    // typed without one gets it, and one ending in another report format's
    // extension (".pdf", ".xlsx", ".xls") has it replaced, so the file is
    // what its name says. An empty path stays empty.
    static QString withExtension(const QString& path, const QString& extension);
};
