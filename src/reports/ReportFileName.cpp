/*
 * Gives a report path the extension of its chosen format, keeping a matching suffix and swapping a
 * known report suffix instead of adding a second one.
 */
#include "ReportFileName.h"

#include <QFileInfo>
#include <QStringList>

QString ReportFileName::withExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    QString base = path;
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    // "a.xls" asked as "xlsx" becomes "a.xlsx", while an unknown suffix stays: "a.v2" becomes
    // "a.v2.pdf".
    for (const QString& known : {QStringLiteral("pdf"), QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        if (suffix.compare(known, Qt::CaseInsensitive) == 0) {
            base.chop(suffix.size() + 1);
            break;
        }
    }
    return base + QLatin1Char('.') + extension;
}
