// Storing a run from instrument logs: step times, the split of each step's
// readings into projects, mismatches, retries and all-or-nothing storage.
#include "LogFixtures.h"
#include "LoggedRunStore.h"
#include "NoPageLeft.h"
#include "RunRecordBuilder.h"
#include "TestDatabase.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace LogFixtures;
using Failure = LoggedRunStore::Failure;

namespace {

// Fixed start of every run and log in these tests; expected step times are offsets from it, and
// makeRun also formats it into each project record's Start text.
const QDateTime Start(QDate(2026, 5, 4), QTime(10, 0, 0));

// One instrument of a run: its model and, per chosen channel in
// configuration order, the channel number and the project it serves.
using Cells = QList<QList<QPair<int, int>>>; // per project: (device, channel) of each value

struct Device
{
    QString model;
    QList<QPair<int, int>> channels; // (number, project)
};

// Builds a Run whose devices, configs and run channels follow the Device list in order. Device i
// gets Number i+1, and its config lists the chosen channels in the given order with the same
// thermocouple settings. Each channel also becomes a RunChannel pointing at device index i and its
// project. Project j is named 项目{j+1}, so a 0-based ProjectIndex of 0 belongs to 项目1. The run ends
// seconds after Start.
LoggedRunStore::Run makeRun(const QList<Device>& devices, int projects, int seconds, int interval)
{
    LoggedRunStore::Run run;
    run.start = Start;
    run.end = Start.addSecs(seconds);
    run.interval = interval;
    // run.channels fill device by device, then channel by channel; this is the run-channel order
    // that the expected Cells and value lists follow.
    for (int i = 0; i < devices.size(); ++i) {
        Tool::Struct_AcquisitionDevice d;
        d.Number = i + 1;
        d.Mode = devices[i].model;
        d.ScanInterval = interval;
        run.devices << d;
        Tool::Struct_ChannelConfig c;
        c.Mode = d.Mode;
        // Number must equal the length of the per-channel lists filled below, one entry per chosen
        // channel.
        c.Number = devices[i].channels.size();
        for (const auto& ch : devices[i].channels) {
            c.ChannelNumber << QString::number(ch.first);
            c.ChannelType << QStringLiteral("热电偶");
            c.ChannelRange << QStringLiteral("K");
            c.ChannelWire << QStringLiteral("二线制");
            c.ChannelUnit << QStringLiteral("℃");
            // A factor of "1" and an offset of "0" leave readings as logged, which the comparisons
            // against value() rely on.
            c.MX_B_M << "1";
            c.MX_B_B << "0";
            RunChannel rc;
            rc.DeviceIndex = i;
            rc.ProjectIndex = ch.second;
            rc.Number = QString::number(ch.first);
            run.channels << rc;
        }
        run.configs << c;
    }
    // Every project gets the same operator and type; only the name differs, so rows() can tell
    // projects apart by name alone.
    for (int j = 0; j < projects; ++j) {
        Tool::Struct_Parameters p;
        p.Name = QStringLiteral("项目%1").arg(j + 1);
        p.Operator = QStringLiteral("操作员甲");
        p.Type = QStringLiteral("湿热灭菌F0");
        p.Start = Start.toString("yyyy-MM-dd hh:mm:ss");
        p.End = run.end.toString("yyyy-MM-dd hh:mm:ss");
        p.ChannelNumber << QStringLiteral("1-101");
        run.records << p;
    }
    return run;
}

// Reads back the stored samples of one project by name; the tests index the result as steps in
// time order.
QList<Tool::Struct_ParametersData> rows(const QString& name)
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, name);
    return data;
}

// Counts a table's rows on the default connection without opening it (the false argument). It
// returns -1 when the query fails or yields no row, so a missing table fails a comparison against
// 0 instead of passing it.
int count(const QString& table)
{
    QSqlQuery q(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    // && binds tighter than ?:, so the count is read only when both exec and next succeed.
    return q.exec("SELECT count(*) FROM " + table) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Lets Device and Failure serve as data-table column types for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(Failure)

class tst_LoggedRunStore : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before each test function and again before each data row, so every count
    // and audit check starts from a freshly reset database.
    void init() { QVERIFY(TestDatabase::reset()); }

    void stepTimes_data();
    void stepTimes();
    void valuesAreSplitByProject_data();
    void valuesAreSplitByProject();
    void logEndingEarlyStoresNothing();
    void moreValuesThanRunChannelsStoresNothing();
    void retryReadsEveryLogFromItsStart();
    void failedInsertRollsBackAndKeepsOlderRun_data();
    void failedInsertRollsBackAndKeepsOlderRun();
    void importWithoutRoom_data();
    void importWithoutRoom();
    void modelWithoutDriverFindsNoChannels();
    void deviceChannelsCarryTheConfiguration();
    void hostileReadingsAndLines_data();
    void hostileReadingsAndLines();
    void longLineIsNamedByItsNumber_data();
    void longLineIsNamedByItsNumber();
    void alteredRowIsNamed_data();
    void alteredRowIsNamed();

private:
    // Test logs are written into the current directory; names like a.csv are reused, so each test
    // overwrites the previous test's file.
    QString file(const QString& name) { return QDir::current().filePath(name); }
};

// The step count is seconds / interval + 1 whenever any time passes, and the end time itself
// counts as a step. For example, 59 / 10 = 5 gives six steps 0..50, while 60 / 10 = 6 gives seven
// steps that include 60. Five seconds still gives the step at 0, and zero seconds gives none.
void tst_LoggedRunStore::stepTimes_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("shorter than one interval: one step") << 5 << 10 << QList<int>{0};
    QTest::newRow("59 s at 10 s: six steps") << 59 << 10 << QList<int>{0, 10, 20, 30, 40, 50};
    QTest::newRow("60 s at 10 s: seven steps") << 60 << 10 << QList<int>{0, 10, 20, 30, 40, 50, 60};
    QTest::newRow("no time at all: no step") << 0 << 10 << QList<int>{};
}

void tst_LoggedRunStore::stepTimes()
{
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(QList<int>, offsets);
    // A log with a row every second covers every step time.
    const QString path = write(file("a.csv"), log({Model::HT, Start, 80, 1, {1, 2}}));
    // Both channels belong to project 0, so each stored row holds channel 1's value, then channel
    // 2's.
    LoggedRunStore store(makeRun({{"7731B-HT", {{1, 0}, {2, 0}}}}, 1, seconds, interval));
    QCOMPARE(store.save({path}), Failure::None);
    const auto stored = rows("项目1");
    QCOMPARE(stored.size(), offsets.size());
    for (int k = 0; k < offsets.size(); ++k) {
        QCOMPARE(stored[k].Time, Start.addSecs(offsets[k]));
        // value(0, ch, t) is the fixture's reading for device 0, channel ch at offset t; row k
        // must carry exactly that step's second, not a neighbouring one.
        QCOMPARE(stored[k].Values, (QStringList{value(0, 1, offsets[k]), value(0, 2, offsets[k])}));
    }
    // The project record is stored once, even in the zero-second case where no sample is.
    QCOMPARE(count("Parameters"), 1);
}

void tst_LoggedRunStore::valuesAreSplitByProject_data()
{
    QTest::addColumn<QList<Device>>("devices");
    QTest::addColumn<int>("projects");
    // Per project: (device, channel) of each value, in run-channel order.
    QTest::addColumn<Cells>("expected");

    // Channels 1 and 3 serve project 0 and channels 2 and 4 serve project 1, so each project's row
    // takes every other reading of the one instrument.
    QTest::newRow("two projects on one instrument")
        << QList<Device>{{"7731B-VS", {{1, 0}, {2, 1}, {3, 0}, {4, 1}}}} << 2
        << Cells{{{0, 1}, {0, 3}}, {{0, 2}, {0, 4}}};
    // Project 0 gets device 0 channel 1 and device 2 channel 101; project 1 gets device 0 channel
    // 2, device 1 channel 5 and device 2 channel 102, in run-channel order.
    QTest::newRow("three instruments, two projects spread over them")
        << QList<Device>{{"7731B-VS", {{1, 0}, {2, 1}}}, {"7731B-HT", {{5, 1}}}, {"Fluke 1586A", {{101, 0}, {102, 1}}}}
        << 2 << Cells{{{0, 1}, {2, 101}}, {{0, 2}, {1, 5}, {2, 102}}};
}

void tst_LoggedRunStore::valuesAreSplitByProject()
{
    QFETCH(QList<Device>, devices);
    QFETCH(int, projects);
    QFETCH(Cells, expected);
    QStringList paths;
    for (int i = 0; i < devices.size(); ++i) {
        // Any model other than 7731B-VS or 7731B-HT is taken as the 1586A log format.
        const Model m = devices[i].model == "7731B-VS" ? Model::VS
            : devices[i].model == "7731B-HT"           ? Model::HT
                                                       : Model::F1586A;
        // Logs hold more channels than the run uses, the others must be left out.
        QList<int> all;
        for (const auto& ch : devices[i].channels)
            all << ch.first;
        // One unused channel is added (120 for the 1586A, 9 otherwise) and the list is sorted, so
        // log columns rise; for example, {101, 102} becomes {101, 102, 120}.
        all << (m == Model::F1586A ? 120 : 9);
        std::sort(all.begin(), all.end());
        // The log gets the device index i, the same index value() is given for that device's
        // expected readings.
        paths << write(file(QString("log%1.csv").arg(i)), log({m, Start, 40, 1, all, i}));
    }
    // 30 s at 10 s gives the four steps 0, 10, 20 and 30, all covered by logs of 40 one-second
    // rows.
    LoggedRunStore store(makeRun(devices, projects, 30, 10));
    QCOMPARE(store.save(paths), Failure::None);
    for (int j = 0; j < projects; ++j) {
        const auto stored = rows(QStringLiteral("项目%1").arg(j + 1));
        QCOMPARE(stored.size(), 4);
        for (int k = 0; k < 4; ++k) {
            QStringList want;
            for (const auto& dc : expected[j])
                want << value(dc.first, dc.second, k * 10);
            QCOMPARE(stored[k].Values, want);
        }
    }
}

void tst_LoggedRunStore::logEndingEarlyStoresNothing()
{
    // 10:00:00 to 10:01:00 at 10 s; the second log ends at 10:00:50.
    const QString a = write(file("a.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    // Six rows at 10 s cover 0..50, while log a's seven rows reach 60.
    const QString b = write(file("b.csv"), log({Model::VS, Start, 6, 10, {1, 2}, 1}));
    // Each instrument feeds a different project, so the complete log's project must be dropped
    // too.
    LoggedRunStore store(makeRun({{"7731B-VS", {{1, 0}}}, {"7731B-VS", {{2, 1}}}}, 2, 60, 10));
    QCOMPARE(store.save({a, b}), Failure::Mismatch);
    // failedStep names the first step a log could not supply, here the run's end at 60 s.
    QCOMPARE(store.failedStep(), Start.addSecs(60));
    QCOMPARE(count("ParametersData"), 0);
    QCOMPARE(count("Parameters"), 0);
}

void tst_LoggedRunStore::moreValuesThanRunChannelsStoresNothing()
{
    // The instrument's configuration reads channels 1 and 2 at every step,
    // while the run knows only channel 1: the readings cannot be placed.
    const QString a = write(file("a.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    LoggedRunStore::Run run = makeRun({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, 60, 10);
    // The config still lists channels 1 and 2 while the run now places only channel 1, so the very
    // first step fails.
    run.channels.removeLast();
    LoggedRunStore store(run);
    QCOMPARE(store.save({a}), Failure::Mismatch);
    // The failing step is the first one, at Start.
    QCOMPARE(store.failedStep(), Start);
    QCOMPARE(count("ParametersData"), 0);
    QCOMPARE(count("Parameters"), 0);
}

void tst_LoggedRunStore::retryReadsEveryLogFromItsStart()
{
    const QString a = write(file("a.csv"), log({Model::VS, Start, 4, 10, {1, 2}}));
    const QString b = write(file("b.csv"), log({Model::HT, Start, 4, 10, {3}, 1})); // lacks channel 4
    // The run expects channels 3 and 4 from the HT device, but log b only has 3.
    LoggedRunStore store(makeRun({{"7731B-VS", {{1, 0}, {2, 0}}}, {"7731B-HT", {{3, 0}, {4, 0}}}}, 1, 30, 10));
    // The missing channel is found before anything is written.
    QCOMPARE(store.save({a, b}), Failure::NoChannels);
    QCOMPARE(count("ParametersData"), 0);
    QVERIFY(TestDatabase::audit().isEmpty());  // no project made, none audited

    // Log b is rewritten in place with both channels, and the same store object saves again.
    write(b, log({Model::HT, Start, 4, 10, {3, 4}, 1}));
    QCOMPARE(store.save({a, b}), Failure::None);
    // Exactly these two entries, in this order, are made for the one project once the save
    // succeeds.
    QCOMPARE(TestDatabase::auditLines(),
             (QStringList{"数据验证|新建数据验证项目：项目1", "数据验证|选择灭菌方式为：湿热灭菌F0"}));
    // The audit operator is taken from the project record's Operator.
    QCOMPARE(TestDatabase::audit().first().Operator, QStringLiteral("操作员甲"));
    const auto stored = rows("项目1");
    QCOMPARE(stored.size(), 4);
    // The first row is the run's first step, so the retry did not continue from where the failed
    // attempt stopped in either log.
    QCOMPARE(stored.first().Time, Start);
    // One row joins both devices' readings in run-channel order: device 0's channels 1 and 2, then
    // device 1's channels 3 and 4.
    QCOMPARE(stored.first().Values, (QStringList{value(0, 1, 0), value(0, 2, 0), value(1, 3, 0), value(1, 4, 0)}));
}

// Each row installs a trigger that aborts one insert. The message is the failure's own text
// followed by the database's words, which RAISE(ABORT, 'refused') makes "refused".
void tst_LoggedRunStore::failedInsertRollsBackAndKeepsOlderRun_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");  // each with the database's words
    // A row refused half-way through the steps.
    QTest::newRow("sample row") << "CREATE TRIGGER refuse BEFORE INSERT ON ParametersData WHEN NEW.Time = "
                                   "'2026-05-04 10:00:20' BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                << Failure::DataInsert << "采集数据保存失败！\n数据库报告：refused";
    // 项目2's record is refused after 项目1's record was stored, so 项目1's record must be undone too.
    QTest::newRow("run record") << "CREATE TRIGGER refuse BEFORE INSERT ON Parameters WHEN NEW.Name = '项目2' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                << Failure::ParametersInsert << "数据保存失败！\n数据库报告：refused";
    // The entry saying the project was made belongs to its rows.
    QTest::newRow("audit entry") << "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content = "
                                    "'新建数据验证项目：项目2' BEGIN SELECT RAISE(ABORT, 'refused'); END"
                                 << Failure::Unrecorded << "本次操作无法记录，未作任何修改！\n数据库报告：refused";
}

void tst_LoggedRunStore::failedInsertRollsBackAndKeepsOlderRun()
{
    QFETCH(QString, fault);
    QFETCH(Failure, failure);
    // An older run's samples under the same project name.
    const QDateTime older(QDate(2025, 1, 1), QTime(8, 0));
    // Two samples of an older run under 项目1 are stored before the trigger exists; the failed save
    // must leave them untouched.
    QVERIFY(Tool::addParametersData({"项目1", older, {"1"}}));
    QVERIFY(Tool::addParametersData({"项目1", older.addSecs(10), {"2"}}));
    QSqlQuery q(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    // The trigger is created on the default connection that the store also writes through;
    // QVERIFY2 shows the SQL error if creation fails.
    QVERIFY2(q.exec(fault), qPrintable(q.lastError().text()));

    const QString a = write(file("a.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    // The two channels feed two projects, so the refused insert comes part-way through the writes,
    // not at the first one.
    LoggedRunStore store(makeRun({{"7731B-VS", {{1, 0}, {2, 1}}}}, 2, 60, 10));
    QCOMPARE(store.save({a}), failure);
    QTEST(store.failureText(failure), "message");
    // No project record survives, not even one inserted before the failing statement.
    QCOMPARE(count("Parameters"), 0);
    QVERIFY(TestDatabase::audit().isEmpty());
    // Only the two older samples remain.
    QCOMPARE(count("ParametersData"), 2);
    const auto kept = rows("项目1");
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.first().Time, older);
}

void tst_LoggedRunStore::importWithoutRoom_data()
{
    QTest::addColumn<QString>("kind");
    // Adds one data row for each kind NoPageLeft::kinds() lists.
    for (const QString& kind : NoPageLeft::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A disk that takes not a page refuses the first sample; the user is given
// the database's reason.
void tst_LoggedRunStore::importWithoutRoom()
{
    QFETCH(QString, kind);
    const QString a = write(file("a.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    NoPageLeft disk(kind);
    // Skips a kind that cannot be set up here, giving the reason NoPageLeft reports.
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    LoggedRunStore store(makeRun({{"7731B-VS", {{1, 0}, {2, 1}}}}, 2, 60, 10));
    const Failure failure = store.save({a});
    QCOMPARE(failure, Failure::DataInsert);
    // The database's exact words differ between kinds, so the check only requires the prefix and
    // at least one non-blank character after it.
    QVERIFY2(QRegularExpression(QStringLiteral("^采集数据保存失败！\\n数据库报告：\\S"))
                 .match(store.failureText(failure))
                 .hasMatch(),
             qPrintable(store.failureText(failure)));
    QCOMPARE(count("ParametersData"), 0);
}

// A model with no collector makes save fail with NoChannels, and every log opened so far must be
// closed again.
void tst_LoggedRunStore::modelWithoutDriverFindsNoChannels()
{
    const QString a = write(file("a.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    const QString b = write(file("b.csv"), log({Model::VS, Start, 7, 10, {1, 2}}));
    LoggedRunStore store(makeRun({{"7731B-VS", {{1, 0}}}, {"7799X", {{1, 0}}}}, 1, 60, 10));
    // 7731B-VS has a collector while 7799X has none, so collector(1) is null.
    QVERIFY(store.collector(0));
    QVERIFY(!store.collector(1));
    QCOMPARE(store.save({a, b}), Failure::NoChannels);
    QCOMPARE(count("ParametersData"), 0);
    // The first log was closed again: the same object opens it anew.
    QVERIFY(store.collector(0)->OpenCSV(a, RunRecordBuilder::deviceChannels(store.run().configs[0])));
    // The reopened log is closed again so the file is not left open.
    store.collector(0)->CloseCSV();
}

// deviceChannels turns the config's parallel lists into one entry per channel, taking the i-th
// element of each list for channel i.
void tst_LoggedRunStore::deviceChannelsCarryTheConfiguration()
{
    Tool::Struct_ChannelConfig c;
    c.Number = 2;
    c.ChannelNumber = QStringList{"101", "103"};
    c.ChannelLabel = QStringList{"L1", "L3"};
    c.ChannelType = QStringList{"热电偶", "铂电阻"};
    c.ChannelRange = QStringList{"K", "PT100"};
    c.ChannelWire = QStringList{"二线制", "四线制"};
    c.ChannelUnit = QStringList{"℃", "℉"};
    // Channel 0's factor and offset are read as floats; channel 1's factor is expected to come
    // back as Collection::NoScaling.
    c.MX_B_M = QStringList{"1.5", "-1000"};
    c.MX_B_B = QStringList{"0.25", "0"};
    c.A_C0 = QStringList{"a0", "a1"};
    c.B4_C6 = QStringList{"b0", "b1"};
    // Compensation is set once per config, and both channels carry it: channel 0's mode and
    // channel 1's value are checked.
    c.CompensationMode = "固定冷端";
    c.CompensationValue = "25";
    const auto ch = RunRecordBuilder::deviceChannels(c);
    QCOMPARE(ch.size(), 2);
    QCOMPARE(ch[1].Number, QStringLiteral("103"));
    QCOMPARE(ch[1].Type, QStringLiteral("铂电阻"));
    QCOMPARE(ch[1].Range, QStringLiteral("PT100"));
    QCOMPARE(ch[1].Wire, QStringLiteral("四线制"));
    QCOMPARE(ch[1].Unit, QStringLiteral("℉"));
    QCOMPARE(ch[1].A_C0, QStringLiteral("a1"));
    QCOMPARE(ch[1].B4_C6, QStringLiteral("b1"));
    QCOMPARE(ch[0].MX_B_M, 1.5f);
    QCOMPARE(ch[0].MX_B_B, 0.25f);
    QCOMPARE(ch[1].MX_B_M, Collection::NoScaling);
    QCOMPARE(ch[0].CompensationMode, QStringLiteral("固定冷端"));
    QCOMPARE(ch[1].CompensationValue, QStringLiteral("25"));
}

void tst_LoggedRunStore::hostileReadingsAndLines_data()
{
    // The 7731B-HT log carries no check digits, so a reading can be changed
    // in place. Channel 3 reads 103.5 in the row of 10:00:20, channel 4 104.5.
    QTest::addColumn<QString>("reading");     // put in place of that reading
    QTest::addColumn<QByteArray>("appended");   // bytes added after the last row
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");      // channel 3 at 10:00:20, when stored
    // %1 is filled with the reading exactly as it stood, even when it is empty.
    const QString bad = QStringLiteral("文件“a.csv”中时间为2026-05-04 10:00:20的一行有读数“%1”，不是有效数值，未能导入！");
    // Text, NaN, overflow, infinity, a value beyond 2e9 and an empty field all stop the import
    // before anything is stored.
    QTest::newRow("abc") << "abc" << QByteArray() << Failure::BadReading << bad.arg("abc") << "";
    QTest::newRow("nan") << "nan" << QByteArray() << Failure::BadReading << bad.arg("nan") << "";
    QTest::newRow("1e308") << "1e308" << QByteArray() << Failure::BadReading << bad.arg("1e308") << "";
    QTest::newRow("-inf") << "-inf" << QByteArray() << Failure::BadReading << bad.arg("-inf") << "";
    QTest::newRow("beyond any reading") << "2e9" << QByteArray() << Failure::BadReading << bad.arg("2e9") << "";
    QTest::newRow("empty") << "" << QByteArray() << Failure::BadReading << bad.arg("") << "";
    // OL is kept in any case and with blanks or a plus sign, and it is stored as plain "OL".
    QTest::newRow("open probe OL") << "OL" << QByteArray() << Failure::None << "" << "OL";
    QTest::newRow("open probe ol with blanks") << " ol " << QByteArray() << Failure::None << "" << "OL";
    QTest::newRow("open probe +OL") << "+OL" << QByteArray() << Failure::None << "" << "OL";
    const QString longLine = QStringLiteral("文件“a.csv”第%1行超过65536个字符，不是仪器的记录文件，未能导入！");
    QTest::newRow("line of 65537 bytes after the rows") << "103.5" << QByteArray(65537, '7') << Failure::LongLine
                                                         << longLine.arg(8) << "";
    QTest::newRow("8 MB without a line end, read in 256 KiB pieces")
        << "103.5" << QByteArray(8 * 1024 * 1024, ',') << Failure::LongLine << longLine.arg(8) << "";
    // Exactly 65536 bytes is within the limit; the save succeeds and channel 3 keeps its 103.5.
    QTest::newRow("line of exactly 65536 bytes is only a bad row") << "103.5" << QByteArray(65536, 'x') + "\n"
                                                                    << Failure::None << "" << "103.5";
}

void tst_LoggedRunStore::hostileReadingsAndLines()
{
    QFETCH(QString, reading);
    QFETCH(QByteArray, appended);
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // Header, rows of 10:00:00 to 10:00:40 and the "Max" line: lines 1 to 7.
    QList<QByteArray> lines = log({Model::HT, Start, 5, 10, {3, 4}}).split('\n');
    // replaced proves the 10:00:20 row was found, so a passing test did change something.
    bool replaced = false;
    for (QByteArray& line : lines) {
        if (line.contains("10:00:20")) {
            // The leading comma anchors the match to the start of a field, and the five characters
            // after it ("103.5") are swapped for the test reading, which may be longer or shorter.
            const int at = line.indexOf(",103.5");
            QVERIFY(at > 0);
            line.replace(at + 1, 5, reading.toUtf8());
            replaced = true;
        }
    }
    QVERIFY(replaced);
    QByteArray bytes = lines.join('\n');
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    const QString a = write(file("a.csv"), bytes + appended);
    // 40 s at 10 s gives five steps, 10:00:00 to 10:00:40, matching the log's five rows.
    LoggedRunStore store(makeRun({{"7731B-HT", {{3, 0}, {4, 0}}}}, 1, 40, 10));
    QCOMPARE(store.save({a}), failure);
    QCOMPARE(store.failureText(failure), message);
    if (failure != Failure::None) {
        QCOMPARE(count("ParametersData"), 0);
        QCOMPARE(count("Parameters"), 0);
        return;
    }
    const auto kept = rows("项目1");
    QCOMPARE(kept.size(), 5);
    // Channel 3 holds the expected stored text; channel 4 in the same row is unchanged.
    QCOMPARE(kept.at(2).Values, (QStringList{stored, "104.5"}));
    // The 10:00:30 row keeps its own readings, so the change stayed inside its row.
    QCOMPARE(kept.at(3).Values, (QStringList{"103.75", "104.75"}));
}

void tst_LoggedRunStore::longLineIsNamedByItsNumber_data()
{
    QTest::addColumn<QByteArray>("head"); // the lines before the long one
    QTest::addColumn<qint64>("line");      // its number, as an editor counts
    const QByteArray row("2026-05-04 10:00:00,103.5");
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const QByteArray e(end);
        const QByteArray name = e == "\n" ? "LF" : e == "\r" ? "CR" : "CR LF";
        // Two rows before it make the long line the third.
        QTest::addRow("%s, long line third", name.constData()) << row + e + row + e << qint64(3);
        QTest::addRow("%s, long line first", name.constData()) << QByteArray() << qint64(1);
        // Two empty lines between the rows still count, so row, blank, blank, row puts the long
        // line fifth with every line-end style.
        QTest::addRow("%s, blank lines count", name.constData()) << row + e + e + e + row + e << qint64(5);
        // The reader takes 256 KiB pieces: the last line end of the head
        // straddles the first piece's end.
        QByteArray wide;
        // Four 60000-byte lines, then 'y' bytes up to 256 * 1024 - 1 bytes, so the last line end
        // starts at byte 262143, the last byte of the first piece. With LF that fill is 262143 - 4
        // * 60001 = 22139 bytes. With CR LF it is 22135 bytes, and the LF falls at byte 262144,
        // the first byte of the next piece. The CR and LF must still count as one end, making the
        // long line the sixth.
        for (int i = 0; i < 4; ++i)
            wide += QByteArray(60000, 'x') + e;
        wide += QByteArray(256 * 1024 - 1 - wide.size(), 'y') + e;
        QTest::addRow("%s, line end across the pieces read", name.constData()) << wide << qint64(6);
    }
}

// In a file with CR LF ends the message named about twice the real line.
void tst_LoggedRunStore::longLineIsNamedByItsNumber()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, line);
    // The long line is MaxLineLength + 1 bytes with CR LF after it, whatever end style the head
    // uses.
    const QString a = write(file("a.csv"), head + QByteArray(LoggedRunStore::MaxLineLength + 1, '7') + "\r\nrest\r\n");
    // overlongLine alone must give the same number the save's message shows.
    QCOMPARE(LoggedRunStore::overlongLine(a), line);
    LoggedRunStore store(makeRun({{"7731B-HT", {{3, 0}}}}, 1, 40, 10));
    QCOMPARE(store.save({a}), Failure::LongLine);
    QCOMPARE(store.failureText(Failure::LongLine),
             QStringLiteral("文件“a.csv”第%1行超过65536个字符，不是仪器的记录文件，未能导入！").arg(line));
}

void tst_LoggedRunStore::alteredRowIsNamed_data()
{
    // Model has no declared metatype, so it travels as an int and is cast back.
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QList<int>>("channels"); // in the log; the run reads the first two
    QTest::addColumn<bool>("crlf");
    // How the row of 10:00:20 (line 4) was altered: its first reading made
    // "abc", with its check digits left or made to fit ("fixed"), its time
    // spoilt, or the row cut after its time.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("message");
    const QString head = QStringLiteral("采集数据不匹配，未能保存数据！\n文件“a.csv”第4行");
    const QString digits = head + QStringLiteral("（2026-05-04 10:00:20）被拒绝：校验位不符，该行被改动过或已损坏。");
    // A time that cannot be read is reported without the time in brackets; a cut row keeps it.
    const QString malformed = QStringLiteral("被拒绝：格式不对，不是仪器记录的一行。");
    const QString bad = QStringLiteral("文件“a.csv”中时间为2026-05-04 10:00:20的一行有读数“abc”，不是有效数值，未能导入！");
    // VS, HT and TC logs here use channels 1 and 2 (TC uses eight from 101), the 7732B uses 101
    // and 102, and the 1586A 101 to 103.
    const QList<int> low{1, 2};
    const QList<int> high{101, 102};
    // The 7731B-TC writes eight channels at least, the 1586A three.
    const QList<int> tc{101, 102, 103, 104, 105, 106, 107, 108};
    const QList<int> fluke{101, 102, 103};
    QTest::newRow("7731B-VS, reading altered") << int(Model::VS) << "7731B-VS" << low << false << "abc"
                                               << Failure::Mismatch << digits;
    QTest::newRow("7731B-VS, CR LF, reading altered") << int(Model::VS) << "7731B-VS" << low << true << "abc"
                                                      << Failure::Mismatch << digits;
    // Once check digits fit the altered row, the 7731B-VS reaches the same reading check as an
    // unchecked log and gives BadReading.
    QTest::newRow("7731B-VS, reading altered, digits fixed")
        << int(Model::VS) << "7731B-VS" << low << false << "abc fixed" << Failure::BadReading << bad;
    QTest::newRow("7731B-VS, time spoilt, digits fixed")
        << int(Model::VS) << "7731B-VS" << low << false << "time fixed" << Failure::Mismatch << head + malformed;
    QTest::newRow("7731B-TC, CR LF, reading altered") << int(Model::TC) << "7731B-TC" << tc << true << "abc"
                                                      << Failure::Mismatch << digits;
    QTest::newRow("7731B-TC, time spoilt, digits fixed")
        << int(Model::TC) << "7731B-TC" << tc << false << "time fixed" << Failure::Mismatch << head + malformed;
    QTest::newRow("7732B, reading altered") << int(Model::B7732) << "7732B" << high << false << "abc"
                                            << Failure::Mismatch << digits;
    // The 7732B with fitted digits still refuses the row as a Mismatch, naming the reading.
    QTest::newRow("7732B, reading altered, digits fixed")
        << int(Model::B7732) << "7732B" << high << false << "abc fixed" << Failure::Mismatch
        << head + QStringLiteral("（2026-05-04 10:00:20）被拒绝：读数“abc”不是数值。");
    QTest::newRow("7731B-HT, row cut") << int(Model::HT) << "7731B-HT" << low << false << "cut" << Failure::Mismatch
                                       << head + QStringLiteral("（2026-05-04 10:00:20）") + malformed;
    QTest::newRow("Fluke 1586A, CR LF, row cut") << int(Model::F1586A) << "Fluke 1586A" << fluke << true << "cut"
                                                 << Failure::Mismatch
                                                 << head + QStringLiteral("（2026-05-04 10:00:20）") + malformed;
    QTest::newRow("Fluke 1586A, time spoilt") << int(Model::F1586A) << "Fluke 1586A" << fluke << false << "time"
                                              << Failure::Mismatch << head + malformed;
}

// A log whose row was altered is refused with the file, the line and why,
// not with the time of some later step.
void tst_LoggedRunStore::alteredRowIsNamed()
{
    QFETCH(int, model);
    QFETCH(QString, modelName);
    QFETCH(QList<int>, channels);
    QFETCH(bool, crlf);
    QFETCH(QString, change);
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    const Model m = Model(model);
    const QByteArray eol = crlf ? "\r\n" : "\n";
    // With crlf the fixture writes CR LF ends, so each element split on '\n' keeps a trailing
    // '\r'.
    QList<QByteArray> lines = log({m, Start, 5, 10, channels}, crlf).split('\n');
    // For VS, HT and 1586A logs the time is the second field, otherwise the first.
    const bool numbered = m == Model::VS || m == Model::HT || m == Model::F1586A;
    // Only VS, TC and 7732B rows get check digits made to fit below.
    const bool checked = m == Model::VS || m == Model::TC || m == Model::B7732;
    QByteArray& row = lines[3];
    QVERIFY(row.contains("10:00:20"));
    // The '\r' is removed so the last field and check digits can be edited, then put back before
    // writing.
    row.replace("\r", "");
    QList<QByteArray> fields = row.split(',');
    const int time = numbered ? 1 : 0;
    // "abc" replaces the first reading, "time" spoils the hour, and "cut" keeps the fields up to
    // the time only.
    if (change.startsWith("abc"))
        fields[time + 1] = "abc";
    else if (change.startsWith("time"))
        fields[time] = "2026-05-04 1x:00:20";
    else
        fields = fields.mid(0, time + 1);
    row = fields.join(',');
    // chop(2) drops the row's last two characters and checkDigits appends new ones computed over
    // the rest, so only the change itself can make the row refused.
    if (checked && change.endsWith("fixed")) {
        row.chop(2);
        row += checkDigits(row, m != Model::VS);
    }
    if (crlf)
        row += '\r';
    const QString a = write(file("a.csv"), lines.join('\n'));

    // The run reads the log's first two channels for one project over 40 s, so steps reach the
    // altered 10:00:20 row.
    LoggedRunStore::Run run = makeRun({{modelName, {{channels[0], 0}, {channels[1], 0}}}}, 1, 40, 10);
    LoggedRunStore store(run);
    QCOMPARE(store.save({a}), failure);
    QCOMPARE(store.failureText(failure), message);
    // A refused row leaves no samples stored.
    QCOMPARE(count("ParametersData"), 0);
}

// Supplies main for this test class; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_LoggedRunStore)
#include "tst_LoggedRunStore.moc"
