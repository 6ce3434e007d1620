#pragma once

#include "ReportSegment.h"
#include "Tool.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// Small runs for the report tests: channels "1-1", "1-2", ... on one
// instrument, rows every interval seconds from 2026-03-01 10:00:00.
namespace ReportFixture {

inline QDateTime start()
{
    return QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0));
}

inline Tool::Struct_Parameters run(int channels, const QString& unit = QStringLiteral("℃"))
{
    Tool::Struct_Parameters p;
    p.Name = QStringLiteral("项目A");
    p.Remarks = QStringLiteral("备注");
    p.Operator = QStringLiteral("Admin");
    p.Time = QStringLiteral("2026-03-01 09:59:00");
    p.Type = QStringLiteral("湿热灭菌F0");
    p.T0 = QStringLiteral("121");
    p.Z = QStringLiteral("10");
    p.CalcMode = QStringLiteral("整个验证周期");
    p.CalcValue = QStringLiteral("0");
    p.ScanInterval = QStringLiteral("60");
    p.DeviceMode = QStringList{QStringLiteral("7731B-TC")};
    // An identification line as the run records store it ("," kept out of list entries).
    p.DeviceSerialNumber = QStringList{QStringLiteral("OV;7731B-VS;SIM0731V;1.00")};
    p.ChannelConfig = QStringList{QStringLiteral("配置1")};
    p.CalibrationSource = QStringList{QStringLiteral("空")};
    for (int i = 0; i < channels; ++i) {
        p.ChannelNumber << QStringLiteral("1-%1").arg(i + 1);
        p.ChannelLabel << QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        p.ChannelUnit << unit;
        p.ChannelState << QStringLiteral("合格");
        p.ChannelOffset << QStringLiteral("0");
    }
    return p;
}

// count rows; value(row, channel) gives each reading.
template <typename F>
QList<Tool::Struct_ParametersData> rows(int count, int channels, int interval, F value)
{
    QList<Tool::Struct_ParametersData> list;
    for (int r = 0; r < count; ++r) {
        Tool::Struct_ParametersData row;
        row.Name = QStringLiteral("项目A");
        row.Time = start().addSecs(qint64(r) * interval);
        for (int c = 0; c < channels; ++c)
            row.Values << QString::number(value(r, c), 'f', 3);
        list << row;
    }
    return list;
}

inline ReportSegment segment(const QList<QPair<QDateTime, QDateTime>>& spans)
{
    ReportSegment s;
    s.Count = QString::number(spans.size());
    int i = 0;
    for (const auto& span : spans) {
        s.Starts << span.first;
        s.Ends << span.second;
        s.Remarks << QStringLiteral("时间段%1").arg(++i);
    }
    return s;
}

inline QList<ReportSegment> groups(const ReportSegment& s)
{
    return QList<ReportSegment>{s, s, s, s, s, s};
}

inline QList<bool> pages(std::initializer_list<int> selected)
{
    QList<bool> flags;
    for (int i = 0; i < 8; ++i)
        flags << (i == 0);
    for (int p : selected)
        flags[p] = true;
    return flags;
}

// What a report writer is given, as the report worker hands it over.
struct Report
{
    Tool::Struct_Parameters run;
    QList<Tool::Struct_ParametersData> rows;
    QList<ReportSegment> groups;
    QList<bool> pages;
    QString layout;  // picture text, empty for none
    QString autograph = QStringLiteral("电子签名");
    Tool::Struct_VerifyDevice device;
};

// A layout picture of one colour, as the layout table stores it.
inline QString layoutText(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::darkCyan);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << pixmap;
    return QString::fromLatin1(bytes.toBase64());
}

// The rows of a failing write: no table page selected, a directory that is
// not there, and a directory that is a file. The tests may run as root, for
// whom no mode bits refuse a write.
inline void failureRows()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("no table page") << "none";
    QTest::newRow("missing directory") << "missing";
    QTest::newRow("directory is a file") << "file";
    QTest::newRow("read-only earlier report") << "readonly";
}

// The target of a failure row in dir, named report.<suffix>; for "none" the
// table pages of r are all unselected.
inline QString failureTarget(const QTemporaryDir& dir, const QString& what, const QString& suffix, Report& r)
{
    if (what == QLatin1String("none")) {
        for (bool& flag : r.pages)
            flag = false;
        return dir.filePath(QStringLiteral("kept.") + suffix);
    }
    if (what == QLatin1String("missing"))
        return dir.filePath(QStringLiteral("missing/report.") + suffix);
    if (what == QLatin1String("readonly")) {
        const QString path = dir.filePath(QStringLiteral("report.") + suffix);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("earlier report") <= 0)
            qFatal("cannot create %s", qPrintable(path));
        file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return path;
    }
    QFile file(dir.filePath(QStringLiteral("plain")));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(file.fileName()));
    return dir.filePath(QStringLiteral("plain/report.") + suffix);
}

// Runs write, which must fail, where an earlier report lies at path (where
// one can): the earlier report stays as it was, none appears where there was
// none, and no temporary file is left beside the target.
template <typename Write>
void checkFailedWrite(const QTemporaryDir& dir, const QString& path, const QString& what, Write write)
{
    QFile earlier(path);
    const bool seeded =
        earlier.exists() || (earlier.open(QIODevice::WriteOnly) && earlier.write("earlier report") > 0);
    earlier.close();
    QVERIFY(!write());
    if (seeded) {
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier report"));
    } else {
        QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), what == QLatin1String("missing") ? 0 : 1);
}

// A link named like the report that points at another file (the database):
// writing the report replaces the link by the report and leaves the file it
// pointed at as it was.
template <typename Write>
void checkLinkReplaced(const QTemporaryDir& dir, const QString& suffix, Write write)
{
    const QString database = dir.filePath(QStringLiteral("HM-773XB.db3"));
    QFile file(database);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("SQLite format 3") > 0);
    file.close();
    const QString path = dir.filePath(QStringLiteral("report.") + suffix);
    QVERIFY(QFile::link(database, path));
    QVERIFY(write(path));
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(path).size() > 1000);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("SQLite format 3"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

}
