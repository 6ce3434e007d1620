#pragma once

#include "UnstarvedWaits.h"
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QFile>

#include <unistd.h>

// Reads written reports back with the tools a lab would use: poppler for
// PDF files, Debian's python3 with openpyxl and zipfile for workbooks.
namespace ReportFiles {

// The other account's act on a temporary name it has just emptied: one of
// the user's folders renamed onto it, or a symbolic or hard link put there to
// the user's file `name` in that folder.
inline bool actOnTheName(const QString& act, const QString& taken, const QString& mine, const QString& name)
{
    const QByteArray to = QFile::encodeName(taken);
    const QByteArray file = QFile::encodeName(mine + QLatin1Char('/') + name);
    if (act == QLatin1String("the user's folder"))
        return ::rename(QFile::encodeName(mine).constData(), to.constData()) == 0;
    if (act == QLatin1String("a link to the user's file"))
        return ::symlink(file.constData(), to.constData()) == 0;
    return ::link(file.constData(), to.constData()) == 0;
}

inline QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    finishUnstarved(process, 120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPages(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// The text of every page, in page order.
inline QStringList pdfTexts(const QString& path)
{
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Pairs of words drawn over each other, as "page: word | word", read from
// poppler's word boxes. Text cut off by a neighbour's cell or drawn past its
// own shows up here: pdftotext alone would run both words together.
inline QStringList overlappingWords(const QString& path)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QStringList found;
    const QStringList pages = html.split(QStringLiteral("<page "));
    for (int page = 1; page < pages.size(); ++page) {
        QList<QPair<QRectF, QString>> words;
        auto it = word.globalMatch(pages.at(page));
        while (it.hasNext()) {
            const auto m = it.next();
            words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                          m.captured(5)});
        }
        for (int i = 0; i < words.size(); ++i)
            for (int j = i + 1; j < words.size(); ++j) {
                // Boxes of neighbouring lines may touch; a real overlap is
                // more than a point each way.
                const QRectF both = words.at(i).first.intersected(words.at(j).first);
                if (both.width() > 1.0 && both.height() > 1.0)
                    found << QStringLiteral("%1: %2 | %3").arg(page).arg(words.at(i).second, words.at(j).second);
            }
    }
    return found;
}

}
