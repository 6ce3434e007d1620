// The import and offline dialogs: file choice, query and download against the
// simulators over real TCP sockets and pseudo-terminals, storing the run.
#include "UnstarvedWaits.h"
#include "FileSizeSignal.h"
#include "LogFixtures.h"
#include "LoggedRunContext.h"
#include "ParametersDisconnection.h"
#include "ParametersImport.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "ExitHook.h"
#include "Fakes.h"
#include "ModalDriver.h"
#include "Tool.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"

#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "fluke1586a/Sim1586A.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace LogFixtures;
using LoggedRunContext::Device;

namespace {

// Every run and fixture log starts here unless a test shifts it; run steps fall at Start plus
// multiples of the interval.
const QDateTime Start(QDate(2026, 5, 4), QTime(10, 0, 0));

// Returns one project's samples. Tests pass an empty name when they check that no project has any.
QList<Tool::Struct_ParametersData> rows(const QString& name)
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, name);
    return data;
}

// Reads run records with an empty name; the tests treat the result as every stored record, for
// example two after a run over two projects.
QList<Tool::Struct_Parameters> records()
{
    QList<Tool::Struct_Parameters> list;
    Tool::getParameters(list, QString());
    return list;
}

// Finds a push button by object name; returns null when the widget has none by that name.
QPushButton* button(QWidget* w, const char* name)
{
    return w->findChild<QPushButton*>(QLatin1String(name));
}

// Splits UTF-8 text into lines and drops the last piece, which for text ending in '\n' is the
// empty string after it. Text without a final newline would lose its real last line.
QStringList split(const QByteArray& text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// A simulator serving over loopback TCP or a pty, and the device fields
// that reach it.
struct Sim
{
    // The static counter gives each pty its own path in the temporary directory, such as ttyRUN1
    // and ttyRUN2, across every test of the process.
    Sim(SimInstrument* instrument, bool pty, const QTemporaryDir& dir) : server(instrument)
    {
        static int counter = 0;
        // ok records whether the pty or the listener opened; each test checks it before building a
        // context.
        if (pty) {
            ok = server.openPty(dir.filePath(QStringLiteral("ttyRUN%1").arg(++counter)));
            mode = QStringLiteral("串口");
            // Over a pty, the device address is the pty's path. Over TCP, the address is loopback
            // and the parameter is the listening port.
            address = server.ptyPath();
            parameter = QStringLiteral("9600");
        } else {
            ok = server.listenTcp();
            mode = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            parameter = QString::number(server.tcpPort());
        }
    }
    // Returns a context Device with the given model and (channel, project) pairs, pointed at this
    // simulator's transport.
    Device device(const QString& model, const QList<QPair<int, int>>& channels) const
    {
        Device d{model, channels};
        d.mode = mode;
        d.address = address;
        d.parameter = parameter;
        return d;
    }
    // Declared before the other fields, so it is built first from the instrument. Each test
    // declares its Sim before the dialog, so the server outlives the dialog talking to it.
    SimServer server;
    bool ok = false;
    QString mode, address, parameter;
};

// Wraps fixture log text as a named simulator log file, with one entry per line and no newlines.
SimScpi7731::LogFile scpiLog(const QString& name, const QByteArray& text)
{
    SimScpi7731::LogFile f;
    f.name = name;
    for (const QString& line : split(text))
        f.lines << line.toUtf8();
    return f;
}

} // namespace

class tst_LoggedRunDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void importChoiceButtonsFollowInstrumentCount_data();
    void importChoiceButtonsFollowInstrumentCount();
    void importCancelledChoiceKeepsTheFirst();
    void importReadsEveryModelsLayout_data();
    void importReadsEveryModelsLayout();
    void importSteps_data();
    void importSteps();
    void importFindsNoChannels_data();
    void importFindsNoChannels();
    void importStoresRecordsOfEveryProject();
    void importFailureKeepsOlderRows();

    void offlineQueryDownloadAndSave();
    void offlineQueryFailures_data();
    void offlineQueryFailures();
    void offlineDownloadFailures_data();
    void offlineDownloadFailures();
    void offlineEndlessLog_data();
    void offlineEndlessLog();
    void savedSpanOutsideTheLog_data();
    void savedSpanOutsideTheLog();
    void refusedEntryStoresNoRun();
    void onlineLogStoredAgainOffline();

private:
    // Test files are written in the current directory; downloads go to
    // ParametersDisconnection::downloadPath instead.
    QString path(const QString& name) const { return QDir::current().filePath(name); }

    // Installed as the program clock for each test. AwaitRealEvent(m_clock) wraps every stretch
    // that waits on real sockets or ptys.
    FastClock m_clock{10};
    // Created fresh for each test and destroyed in cleanup before the clock is removed.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Holds the pty paths of every Sim in the test.
    QTemporaryDir m_dir;
};

void tst_LoggedRunDialogs::init()
{
    // The clock is installed before the database reset and before any dialog reads the time.
    Clock::setInstance(&m_clock);
    QVERIFY(TestDatabase::reset());
    m_prompt = std::make_unique<ScriptedPrompt>();
}

void tst_LoggedRunDialogs::cleanup()
{
    // The prompt goes first and then the clock, the reverse of the order in init.
    m_prompt.reset();
    Clock::setInstance(nullptr);
}

void tst_LoggedRunDialogs::importChoiceButtonsFollowInstrumentCount_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("four") << 4;
}

// One VS instrument per count, each with channel 1 in project 0.
void tst_LoggedRunDialogs::importChoiceButtonsFollowInstrumentCount()
{
    QFETCH(int, count);
    QList<Device> devices;
    for (int i = 0; i < count; ++i)
        devices << Device{"7731B-VS", {{1, 0}}};
    SystemContext context = LoggedRunContext::context(devices, 1, Start, 60, 10);
    ParametersImport dialog;
    // Before SetSystemContext the second choice is disabled; afterwards the first count buttons
    // are enabled and none is hidden.
    QVERIFY(!button(&dialog, "pushButton_Choice2")->isEnabled());
    dialog.SetSystemContext(&context);
    const char* names[] = {"pushButton_Choice1", "pushButton_Choice2", "pushButton_Choice3", "pushButton_Choice4"};
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(button(&dialog, names[k])->isEnabled(), k < count);
        QVERIFY(!button(&dialog, names[k])->isHidden());
    }
}

void tst_LoggedRunDialogs::importCancelledChoiceKeepsTheFirst()
{
    // Seven rows at 10 s cover 0 to 60 s, exactly the 60 s run.
    const QString log = write(path("first.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}}));
    SystemContext context = LoggedRunContext::context({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, Start, 60, 10);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    m_prompt->files << log; // the second choice finds the queue empty: cancelled
    button(&dialog, "pushButton_Choice1")->click();
    // This second click finds no path and must keep the first choice.
    button(&dialog, "pushButton_Choice1")->click();
    QCOMPARE(dialog.findChild<QLineEdit*>("lineEdit_Name1")->text(), QStringLiteral("first.csv"));
    QCOMPARE(dialog.chosenPaths().first(), log);
    button(&dialog, "pushButton_OK")->click();
    QCOMPARE(m_prompt->messages(), QStringList{"数据保存成功！"});
    // 60 / 10 + 1 = 7 steps are stored.
    QCOMPARE(rows("项目1").size(), 7);
}

void tst_LoggedRunDialogs::importReadsEveryModelsLayout_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QList<int>>("inLog");
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<int>("logStep");  // seconds between log rows; the run steps every 10 s
    // In every row the run uses fewer channels than the log holds, so the reader must pick columns
    // by channel number rather than by position.
    QTest::newRow("7731B-VS, lowercase check digits")
        << int(Model::VS) << "7731B-VS" << QList<int>{1, 2, 3} << QList<int>{1, 3} << false << 10;
    QTest::newRow("7731B-HT, ending in Max") << int(Model::HT) << "7731B-HT" << QList<int>{1, 2, 16} << QList<int>{2, 16}
                                              << true << 10;
    QTest::newRow("7731B-TC, uppercase check digits")
        << int(Model::TC) << "7731B-TC" << QList<int>{101, 102, 103, 104, 105, 106, 107, 108}
        << QList<int>{102, 108} << false << 10;
    QTest::newRow("7731B-TC logging every second")
        << int(Model::TC) << "7731B-TC" << QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112,
                                                      113, 114, 115, 116}
        << QList<int>{101, 102} << false << 1;
    QTest::newRow("7732B") << int(Model::B7732) << "7732B" << QList<int>{101, 102, 103} << QList<int>{101, 103}
                           << true << 10;
    QTest::newRow("Fluke 1586A") << int(Model::F1586A) << "Fluke 1586A" << QList<int>{101, 102, 103}
                                 << QList<int>{103} << false << 10;
    QTest::newRow("Fluke 1586A logging every second") << int(Model::F1586A) << "Fluke 1586A"
                                                      << QList<int>{101, 102, 103} << QList<int>{101, 102} << false << 1;
}

void tst_LoggedRunDialogs::importReadsEveryModelsLayout()
{
    QFETCH(int, model);
    QFETCH(QString, modelName);
    QFETCH(QList<int>, inLog);
    QFETCH(QList<int>, chosen);
    QFETCH(bool, crlf);
    QFETCH(int, logStep);
    // Rows from 10:00:00 on, more than the run needs.
    const int perStep = 10 / logStep;
    const QString log =
        write(path("import.csv"), LogFixtures::log({Model(model), Start, 9 * perStep + 1, logStep, inLog}, crlf));
    QList<QPair<int, int>> channels;
    for (int ch : chosen)
        channels << qMakePair(ch, 0);
    SystemContext context = LoggedRunContext::context({{modelName, channels}}, 1, Start, 60, 10);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    m_prompt->files << log;
    button(&dialog, "pushButton_Choice1")->click();
    button(&dialog, "pushButton_OK")->click();
    QCOMPARE(m_prompt->messages(), QStringList{"数据保存成功！"});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto stored = rows("项目1");
    QCOMPARE(stored.size(), 7);
    for (int k = 0; k < 7; ++k) {
        // Step k reads log row k · perStep, so step 3 of a one-second log reads row 30.
        QCOMPARE(stored[k].Time, Start.addSecs(10 * k));
        QStringList want;
        // value's first argument matches the optional last field passed to log, which is 0 when
        // omitted.
        for (int ch : chosen)
            want << value(0, ch, k * perStep);
        QCOMPARE(stored[k].Values, want);
    }
    const QList<Tool::Struct_Parameters> runs = records();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().Start, QStringLiteral("2026-05-04 10:00:00"));
    QCOMPARE(runs.first().ChannelOffset.first(), QStringLiteral("0.1"));
    // The file import writes an audit line that names the project.
    QVERIFY(TestDatabase::auditLines().contains("数据验证|文件导入验证数据：项目1"));
}

void tst_LoggedRunDialogs::importSteps_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("logRows");
    QTest::addColumn<int>("logStep");
    QTest::addColumn<int>("stored");  // -1: the mismatch
    QTest::addColumn<QString>("message");
    // 5 s at 10 s stores only the start; 59 s stores 0 through 50 s, six samples.
    QTest::newRow("shorter than one interval") << 5 << 10 << 100 << 1 << 1 << "数据保存成功！";
    QTest::newRow("59 s at 10 s") << 59 << 10 << 100 << 1 << 6 << "数据保存成功！";
    // 51 one-second rows end at 10:00:50, so the 10:01:00 step is missing and is named.
    QTest::newRow("log ending one interval early") << 60 << 10 << 51 << 1 << -1
                                                   << "采集数据不匹配，未能保存数据！\n2026-05-04 10:01:00";
    // 301 rows at 1 s and 6 rows at 60 s both end at 10:05:00, so either way 10:06:00 is the first
    // missing step.
    QTest::newRow("10:00 to 10:10 at 60 s, log every second to 10:05")
        << 600 << 60 << 301 << 1 << -1 << "采集数据不匹配，未能保存数据！\n2026-05-04 10:06:00";
    QTest::newRow("10:00 to 10:10 at 60 s, log every minute to 10:05")
        << 600 << 60 << 6 << 60 << -1 << "采集数据不匹配，未能保存数据！\n2026-05-04 10:06:00";
}

void tst_LoggedRunDialogs::importSteps()
{
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(int, logRows);
    QFETCH(int, logStep);
    QFETCH(int, stored);
    QFETCH(QString, message);
    const QString log = write(path("run.csv"), LogFixtures::log({Model::VS, Start, logRows, logStep, {1, 2}}));
    SystemContext context =
        LoggedRunContext::context({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, Start, seconds, interval);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    m_prompt->files << log;
    button(&dialog, "pushButton_Choice1")->click();
    button(&dialog, "pushButton_OK")->click();
    QCOMPARE(m_prompt->messages(), QStringList{message});
    // The dialog is accepted exactly when samples were stored.
    QCOMPARE(dialog.result() == QDialog::Accepted, stored > 0);
    const auto data = rows("项目1");
    QCOMPARE(data.size(), std::max(0, stored));
    for (int k = 0; k < data.size(); ++k)
        QCOMPARE(data.at(k).Time, Start.addSecs(interval * k));
    QCOMPARE(records().size(), stored > 0 ? 1 : 0);
    if (stored < 0) {
        // After a mismatch no project has samples, and no file-import audit line was written.
        QVERIFY(rows(QString()).isEmpty());
        QVERIFY(!TestDatabase::auditLines().join("\n").contains("文件导入验证数据"));
    }
}

void tst_LoggedRunDialogs::importFindsNoChannels_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("mendable");  // a second choice for the instrument saves the run
    // Each row puts a fault on the second of three instruments.
    QTest::newRow("no file for the second of three instruments") << "no file" << true;
    QTest::newRow("log lacking a run channel") << "lacking" << true;
    QTest::newRow("model without a log reader") << "no reader" << false;
}

// Nothing is stored when an instrument's readings cannot be found; a
// better choice for that instrument then saves the run, every log read
// again from its start.
void tst_LoggedRunDialogs::importFindsNoChannels()
{
    QFETCH(QString, fault);
    QFETCH(bool, mendable);
    // a, b and c differ in the last field passed to log, so their values differ and show which
    // file each sample came from.
    const QString a = write(path("a.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}}));
    const QString b = write(path("b.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}, 1}));
    const QString c = write(path("c.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}, 2}));
    // Each instrument gives one channel to project 0: VS 1 from a, VS 2 from the second file, and
    // VS 2 from c.
    QList<Device> devices{{"7731B-VS", {{1, 0}}}, {"7731B-VS", {{2, 0}}}, {"7731B-VS", {{2, 0}}}};
    QStringList files{a, QString(), c};
    // The lacking log holds only channel 1, while the second instrument needs channel 2.
    if (fault == "lacking")
        files[1] = write(path("lacking.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1}, 1}));
    if (fault == "no reader") {
        // Gives the second instrument a model name that has no reader, while its file b is valid.
        devices[1].model = QStringLiteral("7799X");
        files[1] = b;
    }
    SystemContext context = LoggedRunContext::context(devices, 1, Start, 60, 10);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    const char* choices[] = {"pushButton_Choice1", "pushButton_Choice2", "pushButton_Choice3"};
    for (int i = 0; i < 3; ++i) {
        // An empty entry is not chosen at all.
        if (files[i].isEmpty())
            continue;
        m_prompt->files << files[i];
        button(&dialog, choices[i])->click();
    }
    button(&dialog, "pushButton_OK")->click();
    // One bad instrument blocks the whole run, so neither samples nor records are stored.
    QCOMPARE(m_prompt->messages(), QStringList{"未检测到通道！"});
    QVERIFY(rows(QString()).isEmpty());
    QVERIFY(records().isEmpty());

    m_prompt->clear();
    // Chooses b for the second instrument; the other two keep their earlier choices.
    m_prompt->files << b;
    button(&dialog, "pushButton_Choice2")->click();
    button(&dialog, "pushButton_OK")->click();
    // For the unknown model the good file does not help: the same message appears, and still
    // nothing is stored.
    if (!mendable) {
        QCOMPARE(m_prompt->messages(), QStringList{"未检测到通道！"});
        QVERIFY(rows(QString()).isEmpty());
        return;
    }
    QCOMPARE(m_prompt->messages(), QStringList{"数据保存成功！"});
    const auto stored = rows("项目1");
    QCOMPARE(stored.size(), 7);
    // Step 0 values in instrument order, each read from row 0 of its own file.
    QCOMPARE(stored.first().Values, (QStringList{value(0, 1, 0), value(1, 2, 0), value(2, 2, 0)}));
}

// The stored run records: every instrument in each project's record, the
// project's own channels, and identifications with commas kept as one entry.
void tst_LoggedRunDialogs::importStoresRecordsOfEveryProject()
{
    // A VS log with channels 1 to 3 and a Fluke log with 101 to 103, the Fluke's last field set to
    // 1.
    const QString a = write(path("a.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2, 3}}));
    const QString b = write(path("b.csv"), LogFixtures::log({Model::F1586A, Start, 7, 10, {101, 102, 103}, 1}));
    // VS channels 1 and 3 go to project 0 and channel 2 to project 1; the Fluke's 102 also goes to
    // project 1.
    Device vs{"7731B-VS", {{1, 0}, {2, 1}, {3, 0}}};
    // An identification string containing commas; below it must come back with semicolons, still
    // as one list entry.
    vs.serial = "OV,7731B-VS,SIM0731V,1.00";
    // Two projects, a 60 s run at 10 s.
    SystemContext context = LoggedRunContext::context({vs, {"Fluke 1586A", {{102, 1}}}}, 2, Start, 60, 10);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    // Two paths queued, taken in order by the two clicks.
    m_prompt->files << a << b;
    button(&dialog, "pushButton_Choice1")->click();
    button(&dialog, "pushButton_Choice2")->click();
    button(&dialog, "pushButton_OK")->click();
    QCOMPARE(m_prompt->messages(), QStringList{"数据保存成功！"});

    const auto stored = records();
    QCOMPARE(stored.size(), 2);
    for (const auto& r : stored) {
        // Both records list both instruments, even though the first project has no Fluke channel.
        QCOMPARE(r.DeviceSerialNumber, (QStringList{"OV;7731B-VS;SIM0731V;1.00", "SN2"}));
        QCOMPARE(r.DeviceMode, (QStringList{"7731B-VS", "Fluke 1586A"}));
        QCOMPARE(r.DeviceNumber, (QStringList{"1", "2"}));
        QCOMPARE(r.CalibrationSource, (QStringList{"空", "空"}));
        QCOMPARE(r.Operator, QStringLiteral("审核员"));
        QCOMPARE(r.Start, QStringLiteral("2026-05-04 10:00:00"));
        // End is Start plus the 60 s run.
        QCOMPARE(r.End, QStringLiteral("2026-05-04 10:01:00"));
        QCOMPARE(r.ScanInterval, QStringLiteral("10"));
    }
    QCOMPARE(stored[0].Name, QStringLiteral("项目1"));
    // Records come back in project order, and channel numbers take the form instrument number,
    // dash, channel.
    QCOMPARE(stored[0].ChannelNumber, (QStringList{"1-1", "1-3"}));
    QCOMPARE(stored[1].ChannelNumber, (QStringList{"1-2", "2-102"}));
    // Step 2 of the second project: VS channel 2 at row 2 from a, and Fluke channel 102 at row 2
    // from b.
    QCOMPARE(rows("项目2").at(2).Values, (QStringList{value(0, 2, 2), value(1, 102, 2)}));
    // One audit line names both projects, separated by a comma.
    QVERIFY(TestDatabase::auditLines().contains("数据验证|文件导入验证数据：项目1,项目2"));
}

// A run whose record cannot be stored leaves no sample behind, while the
// samples of an older run of the same project name stay.
void tst_LoggedRunDialogs::importFailureKeepsOlderRows()
{
    // An older sample with the same project name, 30 days before this run.
    QVERIFY(Tool::addParametersData({QStringLiteral("项目1"), Start.addDays(-30), {QStringLiteral("99.0")}}));
    const QString log = write(path("run.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}}));
    SystemContext context = LoggedRunContext::context({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, Start, 60, 10);
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    m_prompt->files << log;
    button(&dialog, "pushButton_Choice1")->click();
    QSqlQuery drop;
    // Dropping Parameters makes storing the run record fail, and the message then carries the
    // database's own error text.
    QVERIFY(drop.exec(QStringLiteral("DROP TABLE Parameters")));
    button(&dialog, "pushButton_OK")->click();
    QCOMPARE(m_prompt->messages(), QStringList{"数据保存失败！\n数据库报告：no such table: Parameters"});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const auto kept = rows("项目1");
    // Only the older sample remains; none of this run's seven samples are kept.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().Values, QStringList{"99.0"});
    QVERIFY(TestDatabase::auditLines().isEmpty());
}

void tst_LoggedRunDialogs::offlineQueryDownloadAndSave()
{
    // A 7731B-VS over TCP, a 7731B-HT and a Fluke 1586A over ptys; the wanted
    // log is the second file of each instrument.
    Sim vs(new SimScpi7731(SimScpi7731::vs()), false, m_dir);
    // One instrument over TCP and two over ptys, so both transports carry queries and downloads in
    // one run.
    Sim ht(new SimScpi7731(SimScpi7731::ht()), true, m_dir);
    Sim fl(createSimInstrument("Fluke 1586A"), true, m_dir);
    QVERIFY(vs.ok && ht.ok && fl.ok);
    // Eight rows at 10 s, one more than the 60 s run uses. The HT and Fluke logs use last fields 1
    // and 2.
    const QByteArray vsLog = log({Model::VS, Start, 8, 10, {1, 2, 3}});
    const QByteArray htLog = log({Model::HT, Start, 8, 10, {4, 5}, 1});
    const QByteArray flLog = log({Model::F1586A, Start, 8, 10, {101, 102, 103}, 2});
    // Each SCPI simulator holds an older log first, so the wanted log is row 1 of its list.
    vs.server.as<SimScpi7731>()->setLogFiles({scpiLog("OLD", log({Model::VS, Start.addDays(-1), 3, 10, {1, 2, 3}})),
                                              scpiLog("RUN_VS", vsLog)});
    ht.server.as<SimScpi7731>()->setLogFiles({scpiLog("OLD", log({Model::HT, Start, 2, 10, {4, 5}})),
                                              scpiLog("RUN_HT", htLog)});
    // The Fluke's first log holds only a header line.
    fl.server.as<Sim1586A>()->addLogFile("LOG001", {"Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)"});
    fl.server.as<Sim1586A>()->addLogFile("LOG002", split(flLog));

    // Project split: VS 1 to project 0, VS 3 to 1, HT 5 to 0, Fluke 101 to 1 and Fluke 102 to 0.
    SystemContext context = LoggedRunContext::context({vs.device("7731B-VS", {{1, 0}, {3, 1}}),
                                                 ht.device("7731B-HT", {{5, 0}}),
                                                 fl.device("Fluke 1586A", {{101, 1}, {102, 0}})},
                                                2, Start, 60, 10);
    // Real time is awaited for the dialog's whole life, because its links wait on real I/O.
    AwaitRealEvent realLinks(m_clock);
    {
        ParametersDisconnection dialog;
        dialog.SetSystemContext(&context);
        // One file list per instrument: the third is shown and the fourth hidden, since there are
        // three instruments.
        QVERIFY(!dialog.findChild<QTableWidget*>("tableWidget_List3")->isHidden());
        QVERIFY(dialog.findChild<QTableWidget*>("tableWidget_List4")->isHidden());

        button(&dialog, "pushButton_Query")->click();
        // Saving is unavailable while the query runs.
        QVERIFY(!button(&dialog, "pushButton_OK")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{"获取成功！"}, 30000);
        QVERIFY(button(&dialog, "pushButton_Download")->isEnabled());
        // After the query, the VS panel is unlocked again.
        QTRY_VERIFY(!vs.server.as<SimScpi7731>()->panelLocked());
        const QStringList wanted = {"RUN_VS", "RUN_HT", "LOG002"};
        for (int i = 0; i < 3; ++i) {
            auto* t = dialog.findChild<QTableWidget*>(QStringLiteral("tableWidget_List%1").arg(i + 1));
            // Each list shows both logs of its instrument, and selecting row 1 picks the wanted
            // one.
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(t->item(1, 0)->text(), wanted[i]);
            t->selectRow(1);
        }

        button(&dialog, "pushButton_Download")->click();
        // Two messages in all: the query's and the download's.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages().size(), 2, 30000);
        QCOMPARE(m_prompt->messages().last(), QStringLiteral("设备下载完成！"));
        const QByteArray expected[] = {vsLog, htLog, flLog};
        for (int i = 0; i < 3; ++i) {
            // Each instrument's download lands at its own path, byte for byte as the simulator
            // holds it.
            QFile f(ParametersDisconnection::downloadPath(i));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), expected[i]);
        }

        button(&dialog, "pushButton_OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Leaving the dialog's scope removes the download files; all four paths are checked.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(i)));
    const auto p1 = rows("项目1");
    const auto p2 = rows("项目2");
    QCOMPARE(p1.size(), 7);
    QCOMPARE(p2.size(), 7);
    for (int k = 0; k < 7; ++k) {
        // Within each project, values follow instrument order; step k reads row k of each 10 s
        // log.
        QCOMPARE(p1[k].Values, (QStringList{value(0, 1, k), value(1, 5, k), value(2, 102, k)}));
        QCOMPARE(p2[k].Values, (QStringList{value(0, 3, k), value(2, 101, k)}));
    }
    QCOMPARE(records().size(), 2);
    // The offline save writes its own audit line naming both projects.
    QVERIFY(TestDatabase::auditLines().contains("数据验证|脱机导入验证数据：项目1,项目2"));
}

void tst_LoggedRunDialogs::offlineQueryFailures_data()
{
    QTest::addColumn<QString>("secondModel");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("message");
    // One row fails at fetching file names and the other at connecting.
    QTest::newRow("7732B keeps no logs") << "7732B" << false << "获取文件名失败,请重试！";
    QTest::newRow("second instrument silent") << "7731B-VS" << true << "设备连接失败,请重试！";
}

void tst_LoggedRunDialogs::offlineQueryFailures()
{
    QFETCH(QString, secondModel);
    QFETCH(bool, silent);
    QFETCH(QString, message);
    Sim first(new SimScpi7731(SimScpi7731::vs()), false, m_dir);
    // The second instrument's model changes per row; its device gets channel 101 in project 0.
    Sim second(createSimInstrument(secondModel), false, m_dir);
    QVERIFY(first.ok && second.ok);
    if (silent) {
        SimFaults f;
        f.silent = true;
        // A silent simulator answers nothing, so the worker waits until it gives up.
        second.server.setFaults(f);
    }
    SystemContext context = LoggedRunContext::context(
        {first.device("7731B-VS", {{1, 0}}), second.device(secondModel, {{101, 0}})}, 1, Start, 60, 10);
    ParametersDisconnection dialog;
    dialog.SetSystemContext(&context);
    {
        AwaitRealEvent realLinks(m_clock);
        // The dialog is shown so that Escape and close act on a visible window.
        dialog.show();
        button(&dialog, "pushButton_Query")->click();
        if (silent) {
            // While the worker waits for the silent instrument, Escape and
            // Close leave the dialog open and every button stays disabled.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            QVERIFY(dialog.isVisible());
            for (const char* name : {"pushButton_Query", "pushButton_Download", "pushButton_OK"})
                QVERIFY(!button(&dialog, name)->isEnabled());
        }
        // Allows up to 60 s for the wait on the silent instrument to end.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{message}, 60000);
    }
    // The first instrument's list is filled before the second fails, and the second list stays
    // empty.
    QCOMPARE(dialog.findChild<QTableWidget*>("tableWidget_List1")->rowCount(), 1);
    QCOMPARE(dialog.findChild<QTableWidget*>("tableWidget_List2")->rowCount(), 0);
    // The first instrument was closed again: its panel is unlocked.
    QVERIFY(!first.server.as<SimScpi7731>()->panelLocked());
    // The last request to the first instrument is the unlock command.
    QCOMPARE(first.server.requests().last(), QStringLiteral("SYST:KLOC 0"));
    // Query is offered again after the failure.
    QVERIFY(button(&dialog, "pushButton_Query")->isEnabled());
    m_prompt->clear();
    button(&dialog, "pushButton_Download")->click();
    // A download with no file selected only asks for a selection.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{"请先选中文件！"}, 30000);
    dialog.close();
    // Once the dialog is idle, close does close it.
    QVERIFY(!dialog.isVisible());
}

void tst_LoggedRunDialogs::offlineDownloadFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("save"); // the message a save gives afterwards
    // The save afterwards finds no channels because the second instrument has no complete file;
    // the unwritable row has no save step.
    QTest::newRow("file chosen for the first instrument only") << "unselected" << "请先选中文件！"
                                                               << "未检测到通道！";
    QTest::newRow("download file cannot be written") << "unwritable" << "写文件失败，请重试！" << "";
    QTest::newRow("transfer stalls") << "stall" << "下载失败，请重试！\n仪器应答超时！" << "未检测到通道！";
    // The instrument answers the request with an error line and no transfer.
    QTest::newRow("log gone from the instrument") << "gone" << "下载失败，请重试！\n仪器应答超时！"
                                                  << "未检测到通道！";
    // Leaving the program from the lock screen while the download waits ends
    // the download first: no worker left writing, no partial file, no message.
    QTest::newRow("program left while the transfer stalls") << "leaving" << "" << "";
}

void tst_LoggedRunDialogs::offlineDownloadFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, save);
    // a runs over TCP and b over a pty; each holds one log, b's with last field 1.
    Sim a(new SimScpi7731(SimScpi7731::vs()), false, m_dir);
    Sim b(new SimScpi7731(SimScpi7731::vs()), true, m_dir);
    QVERIFY(a.ok && b.ok);
    a.server.as<SimScpi7731>()->setLogFiles({scpiLog("A", log({Model::VS, Start, 7, 10, {1, 2}}))});
    b.server.as<SimScpi7731>()->setLogFiles({scpiLog("B", log({Model::VS, Start, 7, 10, {1, 2}, 1}))});
    SystemContext context = LoggedRunContext::context(
        {a.device("7731B-VS", {{1, 0}}), b.device("7731B-VS", {{2, 0}})}, 1, Start, 60, 10);
    ParametersDisconnection dialog;
    dialog.SetSystemContext(&context);
    {
        AwaitRealEvent realLinks(m_clock);
        button(&dialog, "pushButton_Query")->click();
        // The query must succeed before any fault is put in place.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{"获取成功！"}, 30000);
    }
    m_prompt->clear();
    // Row 0 is the only log of each instrument.
    dialog.findChild<QTableWidget*>("tableWidget_List1")->selectRow(0);
    if (fault != "unselected")
        dialog.findChild<QTableWidget*>("tableWidget_List2")->selectRow(0);
    // setTransferCut is applied only to b, so the first instrument's download still completes.
    if (fault == "stall" || fault == "leaving")
        b.server.as<SimScpi7731>()->setTransferCut(3);
    if (fault == "gone")
        b.server.as<SimScpi7731>()->setLogFiles({});

    // A directory of the download file's name can be neither removed nor
    // replaced by a file (also not for root).
    if (fault == "unwritable")
        QVERIFY(QDir().mkdir(ParametersDisconnection::downloadPath(0)));
    if (fault == "leaving") {
        // The stalled read waits in real time, so the program is left during it.
        AwaitRealEvent realLinks(m_clock);
        // Clicked inside the real-time scope, because the stalled read waits in real time.
        button(&dialog, "pushButton_Download")->click();
        // Waits until b has been asked to read the log, so the exit comes in the middle of the
        // transfer.
        QTRY_VERIFY_WITH_TIMEOUT(!b.server.requests().filter(QStringLiteral("MEM:LOG:READ?")).isEmpty(), 30000);
        QVERIFY(dialog.isWorking());
        // The fake hook records exit codes instead of ending the test process.
        FakeExitHook exit;
        ExitHook::exitProgram(0);
        QCOMPARE(exit.codes, QList<int>{0});
        // exitProgram ended the download before it returned.
        QVERIFY(!dialog.isWorking());
        for (int i = 0; i < 2; ++i)
            QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(i)));
        // Lets queued events run, so a late message would be caught.
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->messages(), QStringList());
        return;
    }
    button(&dialog, "pushButton_Download")->click();
    // While the download runs the dialog offers no other step.
    QVERIFY(!button(&dialog, "pushButton_OK")->isEnabled());
    // Up to 60 s, enough to cover the reply timeout of the stalled cases.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{message}, 60000);
    if (fault == "unwritable") {
        QVERIFY(QFileInfo(ParametersDisconnection::downloadPath(0)).isDir());
        // Removes the directory so it cannot break later tests' downloads.
        QDir().rmdir(ParametersDisconnection::downloadPath(0));
    } else {
        // The first instrument's file is complete; the failing one left none.
        QVERIFY(QFile::exists(ParametersDisconnection::downloadPath(0)));
        QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(1)));
    }
    // Download is offered again after every failure.
    QVERIFY(button(&dialog, "pushButton_Download")->isEnabled());
    if (!save.isEmpty()) {
        m_prompt->clear();
        button(&dialog, "pushButton_OK")->click();
        QCOMPARE(m_prompt->messages(), QStringList{save});
        // The save fails and stores nothing for any project.
        QVERIFY(rows(QString()).isEmpty());
    }
}

// A log transfer that never ends: whatever stops it (the size limit, the
// user, a full disk), the message says why and no file is left.
void tst_LoggedRunDialogs::offlineEndlessLog_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("message");
    // 128 MiB is the download size cap the message names.
    QTest::newRow("size limit of 128 MiB") << "limit" << "下载的文件超过128 MB，已停止下载并删除该文件！";
    QTest::newRow("cancel") << "cancel" << "下载已取消，未完成的文件已删除！";
    // A 1 MiB file-size limit makes the write fail, and the message ends with the system's reason.
    QTest::newRow("disk full at 1 MiB") << "disk" << "写文件失败，请重试！\nFile too large";
}

void tst_LoggedRunDialogs::offlineEndlessLog()
{
    QFETCH(QString, stop);
    QFETCH(QString, message);
    Sim a(new SimScpi7731(SimScpi7731::vs()), false, m_dir);
    QVERIFY(a.ok);
    a.server.as<SimScpi7731>()->setLogFiles({scpiLog("A", log({Model::VS, Start, 7, 10, {1, 2}}))});
    SystemContext context = LoggedRunContext::context({a.device("7731B-VS", {{1, 0}})}, 1, Start, 60, 10);
    ParametersDisconnection dialog;
    dialog.SetSystemContext(&context);
    // The rows keep coming for as long as it takes; a pause of the loaded
    // machine must not read as a stalled transfer.
    AwaitRealEvent realLinks(m_clock);
    button(&dialog, "pushButton_Query")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{"获取成功！"}, 30000);
    m_prompt->clear();
    dialog.findChild<QTableWidget*>("tableWidget_List1")->selectRow(0);
    SimFaults f;
    f.endlessLog = true;
    // The fault is set after the query, so the listing is normal and only the download never ends.
    a.server.setFaults(f);
    // A file-size limit stands in for a full disk: the write fails as it
    // would there, with the system's reason.
    rlimit before{};
    // Saves the current limit. The scope guard restores it however the test ends, so later tests
    // can write without the cap.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_FSIZE, &before); });
    // With SIGXFSZ ignored, passing the limit makes the write fail with an error instead of ending
    // the process.
    FileSizeSignal::ignore(); // as the program's main does
    if (stop == QLatin1String("disk")) {
        rlimit small = before;
        // Lowers only the soft limit, which needs no privilege.
        small.rlim_cur = 1024 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    button(&dialog, "pushButton_Download")->click();
    if (stop == QLatin1String("cancel")) {
        // Cancels only after more than 100000 bytes have arrived, so a partial file exists to be
        // deleted.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ParametersDisconnection::downloadPath(0)).size() > 100000, 30000);
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_Cancel"));
        QVERIFY(cancel);
        cancel->click();
    }
    // Up to 120 s, because reaching 128 MiB takes the longest.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{message}, 120000);
    QTRY_VERIFY(dialog.isWorking() == false);
    // Whichever way it stopped, no partial file remains.
    QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(0)));
}

void tst_LoggedRunDialogs::savedSpanOutsideTheLog_data()
{
    QTest::addColumn<int>("dayShift");  // of the asked start against the log's first row
    QTest::addColumn<QString>("message");
    // The message names the asked span, the log's span and device 1; only the asked span moves
    // with dayShift.
    QTest::newRow("asked a day after the log")
        << 1
        << "采集数据不匹配，未能保存数据！\n所选时间段2026-05-05 10:00:00至2026-05-05 10:01:00内没有记录数据，"
           "设备1的日志记录的是2026-05-04 10:00:00至2026-05-04 10:01:00。请按日志的时间重新选择开始和结束时间。";
    QTest::newRow("asked a day before the log")
        << -1
        << "采集数据不匹配，未能保存数据！\n所选时间段2026-05-03 10:00:00至2026-05-03 10:01:00内没有记录数据，"
           "设备1的日志记录的是2026-05-04 10:00:00至2026-05-04 10:01:00。请按日志的时间重新选择开始和结束时间。";
}

// A span that holds no logged row says which span was asked and which the
// log holds, in both logged-run dialogs.
void tst_LoggedRunDialogs::savedSpanOutsideTheLog()
{
    QFETCH(int, dayShift);
    QFETCH(QString, message);
    const QString file = write(path("day.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}}));
    // The run is shifted by whole days against the log, so its times of day still match the log's
    // rows.
    SystemContext context =
        LoggedRunContext::context({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, Start.addDays(dayShift), 60, 10);
    {
        ParametersImport dialog;
        dialog.SetSystemContext(&context);
        m_prompt->files << file;
        button(&dialog, "pushButton_Choice1")->click();
        button(&dialog, "pushButton_OK")->click();
        // The import dialog gives this message before anything is stored.
        QCOMPARE(m_prompt->messages(), QStringList{message});
    }
    m_prompt->clear();
    {
        ParametersDisconnection dialog;
        dialog.SetSystemContext(&context);
        // The offline dialog saves from a file placed at its download path, with no query or
        // download. copy fails if that path already exists.
        QVERIFY(QFile::copy(file, ParametersDisconnection::downloadPath(0)));
        button(&dialog, "pushButton_OK")->click();
        // The same text from the offline dialog.
        QCOMPARE(m_prompt->messages(), QStringList{message});
    }
    // Neither dialog stored anything.
    QVERIFY(rows(QString()).isEmpty());
    QVERIFY(records().isEmpty());
}

// The stored run and the audit entry that records it commit together; a run
// refused so is refused as not recorded, with the database's words.
void tst_LoggedRunDialogs::refusedEntryStoresNoRun()
{
    const QString file = write(path("day.csv"), LogFixtures::log({Model::VS, Start, 7, 10, {1, 2}}));
    SystemContext context = LoggedRunContext::context({{"7731B-VS", {{1, 0}, {2, 0}}}}, 1, Start, 60, 10);
    QSqlQuery query;
    // A trigger aborts every insert into AuditLog with the text 'disk full'.
    QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER refuse_audit BEFORE INSERT ON AuditLog "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    m_prompt->files << file;
    button(&dialog, "pushButton_Choice1")->click();
    button(&dialog, "pushButton_OK")->click();
    // The message carries the database's text. No samples or record are left, so the run and its
    // audit entry commit together or not at all.
    QCOMPARE(m_prompt->messages(), QStringList{"本次操作无法记录，未作任何修改！\n数据库报告：disk full"});
    QVERIFY(rows(QString()).isEmpty());
    QVERIFY(records().isEmpty());
}

// An online run with its instrument's own logging on, then an offline run
// over the period of the log that run left in the instrument: the offline
// run stores, scan by scan, the readings the online run stored.
void tst_LoggedRunDialogs::onlineLogStoredAgainOffline()
{
    Sim fl(createSimInstrument("Fluke 1586A"), true, m_dir);
    QVERIFY(fl.ok);
    const QList<QPair<int, int>> channels = {{101, 0}, {102, 0}, {103, 0}};
    // Five seconds after the fake clock's current time; the next line cuts it to whole seconds.
    const QDateTime runStart = m_clock.now().addSecs(5);
    SystemContext online = LoggedRunContext::context({fl.device("Fluke 1586A", channels)}, 1,
                                                     QDateTime::fromSecsSinceEpoch(runStart.toSecsSinceEpoch()), 60, 10);
    // Turns on the instrument's own logging for the online run.
    online.SaveStart = true;
    online.ProjectList[0].Name = QStringLiteral("在线");
    {
        AwaitRealEvent realLinks(m_clock);
        // Clicks OK on the modal ParametersTemp dialog that the online run opens.
        ModalDriver<ParametersTemp> confirm([](ParametersTemp* d) { d->pt_OK_clicked(); });
        ParametersOnLine dialog;
        dialog.SetSystemContext(&online);
        // Waits up to 120 s for the online run to change the OK button's text to the compared one.
        QTRY_COMPARE_WITH_TIMEOUT(button(&dialog, "pushButton_OK")->text(), QStringLiteral("结束"), 120000);
    }
    const auto onlineRows = rows("在线");
    // The online run stores six samples here, not the seven an import of a 60 s run stores.
    QCOMPARE(onlineRows.size(), 6);
    const QStringList names = fl.server.as<Sim1586A>()->logNames();
    QCOMPARE(names.size(), 1);
    const QStringList logLines = fl.server.as<Sim1586A>()->logLines(names.first());
    // One header line plus one line for each stored scan.
    QCOMPARE(logLines.size(), 1 + 6);

    // The offline run covers the log's records, at the same interval.
    const auto stamp = [&](int line) {
        // Column 1 of a log line is the timestamp with milliseconds.
        return QDateTime::fromString(logLines.at(line).section(',', 1, 1), "yyyy-MM-dd hh:mm:ss.zzz");
    };
    // The first record's time cut to whole seconds. The span ends at the sixth record, so the
    // offline run covers all six.
    const QDateTime first = QDateTime::fromSecsSinceEpoch(stamp(1).toSecsSinceEpoch());
    SystemContext offline = LoggedRunContext::context({fl.device("Fluke 1586A", channels)}, 1, first,
                                                      int(first.secsTo(stamp(6))), 10);
    offline.ProjectList[0].Name = QStringLiteral("脱机");
    m_prompt->clear();
    {
        AwaitRealEvent realLinks(m_clock);
        ParametersDisconnection dialog;
        dialog.SetSystemContext(&offline);
        button(&dialog, "pushButton_Query")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages(), QStringList{"获取成功！"}, 30000);
        // The instrument holds only one log, in row 0.
        dialog.findChild<QTableWidget*>("tableWidget_List1")->selectRow(0);
        button(&dialog, "pushButton_Download")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->messages().size(), 2, 30000);
        QCOMPARE(m_prompt->messages().last(), QStringLiteral("设备下载完成！"));
        button(&dialog, "pushButton_OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const auto offlineRows = rows("脱机");
    QCOMPARE(offlineRows.size(), onlineRows.size());
    for (int k = 0; k < offlineRows.size(); ++k) {
        // Offline times step 10 s from the first record, and the values match the online run scan
        // by scan.
        QCOMPARE(offlineRows[k].Time, first.addSecs(10 * k));
        QCOMPARE(offlineRows[k].Values, onlineRows[k].Values);
        QCOMPARE(offlineRows[k].Values.size(), 3);
    }
}

QTEST_MAIN(tst_LoggedRunDialogs)
#include "tst_LoggedRunDialogs.moc"
