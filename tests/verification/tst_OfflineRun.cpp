// Offline runs against the simulators: logs listed, downloaded into
// WiredData_<i>.csv and stored.
#include <QtTest>

#include "ModalDriver.h"
#include "ParametersDisconnection.h"
#include "ParametersOnLine.h"
#include "ParametersTemp.h"
#include "fluke1586a/Sim1586A.h"
#include "RunFixture.h"
#include "ScriptedPrompt.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"
#include "support/SimLink.h"

#include <QDir>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace RunFixture;

namespace {
// Timestamps are written with whole seconds in this format, so the Start and End strings built
// from it drop any milliseconds.
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

// The simulator server and the connection details through which the dialog reaches it; the device
// record copies its mode, address and parameter from the link.
struct Instrument
{
    std::unique_ptr<SimServer> sim;
    SimLink link;
};

// Builds a channel config with one entry per channel number in every per-channel list. For
// example, numbers {"1","2"} with type "热电偶" gives two units, two types, two ranges and two wiring
// entries, all in the same order as the numbers.
Tool::Struct_ChannelConfig configFor(const QString& model, const QStringList& numbers, const QString& type,
                                     const QString& range, const QString& wire)
{
    Tool::Struct_ChannelConfig c = config(QStringLiteral("cfg-") + model, model,
                                          QStringList(QVector<QString>(numbers.size(), "℃").toList()));
    c.ChannelNumber = numbers;
    c.ChannelLabel = numbers;
    c.ChannelType = QStringList(QVector<QString>(numbers.size(), type).toList());
    c.ChannelRange = QStringList(QVector<QString>(numbers.size(), range).toList());
    c.ChannelWire = QStringList(QVector<QString>(numbers.size(), wire).toList());
    return c;
}
}

class tst_OfflineRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void queryDownloadAndSave();
    void modelWithoutLogs();
    void silentSecondInstrument();
    void fileChosenForTheFirstOnly();
    void unwritableDownloadFile();
    void stalledTransfer();
    void endlessLog_data();
    void endlessLog();
    void onlineRecordThenOffline();

private:
    Instrument scpi(bool vs, const QString& kind, const QList<SimScpi7731::LogFile>& logs);
    void addDevice(const Instrument& instrument, const QString& model, const Tool::Struct_ChannelConfig& config);
    ParametersDisconnection* open();
    void query(ParametersDisconnection* dialog);
    void select(ParametersDisconnection* dialog, int table, const QString& name);
    QTableWidget* table(ParametersDisconnection* dialog, int k);
    QList<Tool::Struct_ParametersData> rows(const QString& name);

    FastClock m_clock{20};
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    QTemporaryDir m_dir;
};

// Resets the database and prompt log and rebuilds the context for each test, so devices and
// projects added by one test never reach the next.
void tst_OfflineRun::init()
{
    Clock::setInstance(&m_clock);
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    // Start and End span 60 seconds from kStart. Tests that need another window overwrite them
    // before opening a dialog.
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
    m_context.ProjectList = {project("甲", "V-1")};
    m_context.Start = kStart.toString(kTime);
    m_context.End = kStart.addSecs(60).toString(kTime);
}

// Unhooks the test clock so nothing runs on it after the test ends.
void tst_OfflineRun::cleanup()
{
    Clock::setInstance(nullptr);
}

// Starts a 7731 simulator with the VS or HT profile and the given log files. It then opens a link
// of the given kind ("tcp" or "pty") into the temporary directory.
Instrument tst_OfflineRun::scpi(bool vs, const QString& kind, const QList<SimScpi7731::LogFile>& logs)
{
    Instrument instrument;
    instrument.sim = std::make_unique<SimServer>(new SimScpi7731(vs ? SimScpi7731::vs() : SimScpi7731::ht()));
    instrument.sim->as<SimScpi7731>()->setLogFiles(logs);
    instrument.link = openSimLink(*instrument.sim, kind, m_dir);
    return instrument;
}

// Appends one device with its config and calibration source, plus one run channel per configured
// channel number. DeviceList, ConfigList and CalibrationSource grow together, so index d refers to
// the same device in all three.
void tst_OfflineRun::addDevice(const Instrument& instrument, const QString& model,
                               const Tool::Struct_ChannelConfig& config)
{
    // d is the zero-based index of the new device; its record id and channel prefix use d + 1.
    const int d = m_context.DeviceList.size();
    Tool::Struct_AcquisitionDevice record = device(d + 1, model, config.Name, 10);
    record.SignalMode = instrument.link.mode;
    record.IP_COM = instrument.link.address;
    record.Port_BaudRate = instrument.link.parameter;
    m_context.DeviceList << record;
    m_context.ConfigList << config;
    m_context.CalibrationSource << QStringLiteral("空");
    for (const QString& number : config.ChannelNumber) {
        RunChannel channel;
        channel.DeviceIndex = d;
        channel.ProjectIndex = 0;
        channel.State = QStringLiteral("未校准");
        channel.Offset = QStringLiteral("0.0");
        // For example, the second device's channel "2" becomes "2-2".
        channel.Number = QString::number(d + 1) + "-" + number;
        channel.Label = channel.Number;
        channel.Unit = QStringLiteral("℃");
        m_context.ChannelList << channel;
    }
}

// Returns a dialog that the caller owns. Each test wraps it in a unique_ptr, so destroying the
// dialog is part of the test.
ParametersDisconnection* tst_OfflineRun::open()
{
    auto* dialog = new ParametersDisconnection;
    dialog->SetSystemContext(&m_context);
    return dialog;
}

// Tables are found by object name with a 1-based index: table 1 lists the first device's logs and
// table 2 the second's.
QTableWidget* tst_OfflineRun::table(ParametersDisconnection* dialog, int k)
{
    return dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List%1").arg(k));
}

// Clicks Query and waits up to 30 s for exactly one new prompt. It then also waits for the worker
// to stop, because the prompt can appear before the dialog leaves its working state.
void tst_OfflineRun::query(ParametersDisconnection* dialog)
{
    const int before = m_prompt.messages().size();
    dialog->pt_Query_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), before + 1, 30000);
    QTRY_VERIFY(!dialog->isWorking());
}

// Selects the row of the first cell whose text exactly matches name, searching every column of
// table k.
void tst_OfflineRun::select(ParametersDisconnection* dialog, int k, const QString& name)
{
    QTableWidget* list = table(dialog, k);
    const QList<QTableWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->selectRow(found.first()->row());
}

// Reads the stored parameter rows of the project with the given name.
QList<Tool::Struct_ParametersData> tst_OfflineRun::rows(const QString& name)
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, name);
    return data;
}

// Two instruments, one over TCP and one over a pseudo-terminal. The VS one holds an extra log from
// the day before, so its table lists two files while the HT table lists one.
void tst_OfflineRun::queryDownloadAndSave()
{
    const auto vsLog = SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_VS", kStart, 70, {1, 2});
    const auto older = SimScpi7731::makeLog(SimScpi7731::vs(), "OLD_VS", kStart.addDays(-1), 5, {1, 2});
    const auto htLog = SimScpi7731::makeLog(SimScpi7731::ht(), "RUN_HT", kStart, 70, {3, 4});
    Instrument vs = scpi(true, "tcp", {older, vsLog});
    Instrument ht = scpi(false, "pty", {htLog});
    addDevice(vs, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    addDevice(ht, "7731B-HT", configFor("7731B-HT", {"3", "4"}, "铂电阻", "Auto", "四线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    // With two devices the second table is shown and the third stays hidden.
    QVERIFY(table(dialog.get(), 2)->isVisibleTo(dialog.get()));
    QVERIFY(!table(dialog.get(), 3)->isVisibleTo(dialog.get()));

    query(dialog.get());
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("获取成功！"));
    QCOMPARE(table(dialog.get(), 1)->rowCount(), 2);
    QCOMPARE(table(dialog.get(), 2)->item(0, 0)->text(), QStringLiteral("RUN_HT"));
    // After querying, the test expects the instrument's front panel not to be left locked.
    QVERIFY(!vs.sim->as<SimScpi7731>()->panelLocked());

    select(dialog.get(), 1, "RUN_VS");
    select(dialog.get(), 2, "RUN_HT");
    dialog->pt_Download_clicked();
    // Two prompts in total: the query result, then the download result.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 60000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("设备下载完成！"));
    QTRY_VERIFY(!dialog->isWorking());
    // The first downloaded file must begin with the selected log's own first line, which shows the
    // transfer was written as received.
    QFile first(ParametersDisconnection::downloadPath(0));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readLine().trimmed(), vsLog.lines.first());
    first.close();
    QVERIFY(QFile::exists(ParametersDisconnection::downloadPath(1)));

    dialog->pt_OK_clicked();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    // Seven rows are expected from the window of kStart to 60 s later, which is shorter than the
    // 70-row logs.
    QCOMPARE(stored.size(), 7);
    // Row 10 of each log: 20 + channel + 1.0.
    QCOMPARE(stored.at(1).Values, (QStringList{"22.000", "23.000", "24.000", "25.000"}));
    QVERIFY(TestDatabase::auditLines().contains("数据验证|脱机导入验证数据：甲"));
    // Destroying the dialog is expected to delete every download file, checked here for indices 0
    // to 3.
    dialog.reset();
    for (int i = 0; i < 4; ++i)
        QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(i)));
}

// A 7732B simulator has no log listing, so the query fails. A download with nothing selected then
// gives the select-first prompt.
void tst_OfflineRun::modelWithoutLogs()
{
    Instrument b;
    b.sim = std::make_unique<SimServer>(new Sim7732B);
    b.link = openSimLink(*b.sim, "tcp", m_dir);
    addDevice(b, "7732B", configFor("7732B", {"101"}, "直流电压", "Auto", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList{"获取文件名失败,请重试！"});
    QCOMPARE(table(dialog.get(), 1)->rowCount(), 0);
    dialog->pt_Download_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 30000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("请先选中文件！"));
}

// The second instrument never answers. The query must still list the first device's log, unlock
// its panel and re-enable the Query button after reporting the connection failure.
void tst_OfflineRun::silentSecondInstrument()
{
    Instrument a = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN", kStart, 70, {1, 2})});
    Instrument b = scpi(true, "tcp", {});
    SimFaults silent;
    silent.silent = true;
    b.sim->setFaults(silent);
    addDevice(a, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    addDevice(b, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList{"设备连接失败,请重试！"});
    QCOMPARE(table(dialog.get(), 1)->rowCount(), 1);
    QVERIFY(!a.sim->as<SimScpi7731>()->panelLocked());
    QVERIFY(dialog->findChild<QPushButton*>("pushButton_Query")->isEnabled());
}

// Only the first device has a selected file. Its download completes, and the missing selection for
// the second device is reported afterwards. No second file is written, and OK stores nothing
// because no channel data was loaded.
void tst_OfflineRun::fileChosenForTheFirstOnly()
{
    Instrument a = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_A", kStart, 70, {1, 2})});
    Instrument b = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_B", kStart, 70, {1, 2})});
    addDevice(a, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    addDevice(b, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    select(dialog.get(), 1, "RUN_A");
    dialog->pt_Download_clicked();
    // While the download runs the buttons are off and the dialog stays.
    QVERIFY(!dialog->findChild<QPushButton*>("pushButton_OK")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 60000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("请先选中文件！"));
    QTRY_VERIFY(!dialog->isWorking());
    QVERIFY(QFile::exists(ParametersDisconnection::downloadPath(0)));
    // No file is written for the device that had no selection.
    QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(1)));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("未检测到通道！"));
    QVERIFY(rows("甲").isEmpty());
}

// The non-empty folder is removed recursively at the end, because downloadPath is static and the
// same path is used by the other tests.
void tst_OfflineRun::unwritableDownloadFile()
{
    Instrument a = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_A", kStart, 70, {1, 2})});
    addDevice(a, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    select(dialog.get(), 1, "RUN_A");
    // A folder of the file's name can be neither removed nor written.
    QVERIFY(QDir().mkpath(ParametersDisconnection::downloadPath(0) + "/keep"));
    dialog->pt_Download_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 60000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("写文件失败，请重试！"));
    QTRY_VERIFY(!dialog->isWorking());
    QVERIFY(QDir(ParametersDisconnection::downloadPath(0)).removeRecursively());
}

// The log list is cleared only after the query, so the table still offers RUN_A while the
// instrument no longer has it.
void tst_OfflineRun::stalledTransfer()
{
    Instrument a = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_A", kStart, 70, {1, 2})});
    addDevice(a, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    select(dialog.get(), 1, "RUN_A");
    // The log is gone from the instrument: it answers the request with an
    // error line and no end of a transfer ever comes.
    a.sim->as<SimScpi7731>()->setLogFiles({});
    dialog->pt_Download_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 60000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("下载失败，请重试！\n仪器应答超时！"));
    QTRY_VERIFY(!dialog->isWorking());
    // A failed transfer must leave no partial download file.
    QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(0)));
}

// A log transfer that never ends: whatever stops it (the size limit, the
// user, a full disk), the message says why and no file is left.
void tst_OfflineRun::endlessLog_data()
{
    // stop chooses what ends the transfer: the dialog's size limit, a click on Cancel, or a
    // file-size limit on this process. message is the exact prompt expected for that case.
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("message");
    QTest::newRow("size limit of 128 MiB") << "limit" << "下载的文件超过128 MB，已停止下载并删除该文件！";
    QTest::newRow("cancel") << "cancel" << "下载已取消，未完成的文件已删除！";
    QTest::newRow("disk full at 1 MiB") << "disk" << "写文件失败，请重试！\nFile too large";
}

// The simulator streams the log without end, so only the chosen stop can finish the download. In
// every case, the final prompt must match and the file must be gone.
void tst_OfflineRun::endlessLog()
{
    QFETCH(QString, stop);
    QFETCH(QString, message);
    Instrument a = scpi(true, "tcp", {SimScpi7731::makeLog(SimScpi7731::vs(), "RUN_A", kStart, 70, {1, 2})});
    addDevice(a, "7731B-VS", configFor("7731B-VS", {"1", "2"}, "热电偶", "K", "二线制"));
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    select(dialog.get(), 1, "RUN_A");
    SimFaults f;
    f.endlessLog = true;
    a.sim->setFaults(f);
    // A file-size limit stands in for a full disk: the write fails as it
    // would there, with the system's reason.
    rlimit before {};
    // The current limit is saved so the scope guard can put it back on every exit, including a
    // failed QVERIFY.
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto restore = qScopeGuard([&before] { ::setrlimit(RLIMIT_FSIZE, &before); });
    // Past RLIMIT_FSIZE, the default action of SIGXFSZ ends the process. With the signal ignored,
    // the write fails with EFBIG instead, and its system text "File too large" is what the
    // expected message ends with.
    std::signal(SIGXFSZ, SIG_IGN);
    if (stop == QLatin1String("disk")) {
        rlimit small = before;
        // 1024 * 1024 bytes is 1 MiB, far below the 128 MB limit of the dialog, so the failed
        // write stops the transfer first.
        small.rlim_cur = 1024 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    // The rows keep coming for as long as it takes; a pause of the loaded
    // machine must not read as a stalled transfer.
    AwaitRealEvent streaming;
    dialog->pt_Download_clicked();
    if (stop == QLatin1String("cancel")) {
        // Waits until more than 100000 bytes have arrived, so Cancel is pressed during the
        // transfer and a partial file exists that must then be deleted.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(ParametersDisconnection::downloadPath(0)).size() > 100000, 30000);
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Cancel"));
        QVERIFY(cancel);
        cancel->click();
    }
    // The longest wait in the file, since the limit case must stream 128 MB first.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 120000);
    QCOMPARE(m_prompt.messages().last(), message);
    QTRY_VERIFY(!dialog->isWorking());
    QVERIFY(!QFile::exists(ParametersDisconnection::downloadPath(0)));
}

// An online run with "RECORD" makes the Fluke 1586A log by itself; an
// offline run over that log stores, scan by scan, what the online run stored.
void tst_OfflineRun::onlineRecordThenOffline()
{
    // A Fluke 1586A simulator over a pseudo-terminal. The link mode must be non-empty or the run
    // below could not reach it.
    Instrument f;
    f.sim = std::make_unique<SimServer>(new Sim1586A);
    f.link = openSimLink(*f.sim, "pty", m_dir);
    QVERIFY(!f.link.mode.isEmpty());
    addDevice(f, "Fluke 1586A", configFor("Fluke 1586A", {"101", "102", "103"}, "热电偶", "K", "二线制"));
    // Start is two seconds ahead of the test clock. It goes through the kTime format and back so
    // that it holds whole seconds only.
    const QDateTime begin = QDateTime::fromString(Clock::instance().now().addSecs(2).toString(kTime), kTime);
    m_context.Start = begin.toString(kTime);
    m_context.End = begin.addSecs(60).toString(kTime);
    m_context.SaveStart = true;
    m_context.DataAccuracy = 2;
    {
        // The lambda answers the ParametersTemp dialog by pressing its OK. The block's scope also
        // ends the online run and its dialog before the offline part begins.
        ModalDriver<ParametersTemp> confirm([](ParametersTemp* dialog) { dialog->pt_OK_clicked(); });
        ParametersOnLine online;
        online.SetSystemContext(&m_context);
        QTRY_COMPARE_WITH_TIMEOUT(online.findChild<QPushButton*>("pushButton_OK")->text(), QStringLiteral("结束"),
                                  120000);
        QTRY_VERIFY(!online.isWorking());
    }
    // Six rows are stored online. The instrument's log has seven lines, with the first record at
    // index 1, so six records follow one leading line.
    const QList<Tool::Struct_ParametersData> acquired = rows("甲");
    QCOMPARE(acquired.size(), 6);
    const QStringList names = f.sim->as<Sim1586A>()->logNames();
    QCOMPARE(names.size(), 1);
    const QStringList logged = f.sim->as<Sim1586A>()->logLines(names.first());
    QCOMPARE(logged.size(), 7);

    // The offline run covers the instrument's own log: its first record
    // and five intervals after it.
    const QDateTime first = QDateTime::fromString(logged.at(1).section(',', 1, 1), "yyyy-MM-dd hh:mm:ss.zzz");
    QVERIFY(first.isValid());
    // A second project keeps the offline rows apart from the online ones, so both sets can be read
    // back and compared.
    m_context.ProjectList = {project("乙", "V-2")};
    m_context.Start = first.toString(kTime);
    // A window of first to first + 50 s is expected to hold the same six scans the online run
    // stored.
    m_context.End = first.addSecs(50).toString(kTime);
    m_prompt.clear();
    std::unique_ptr<ParametersDisconnection> dialog(open());
    query(dialog.get());
    QCOMPARE(m_prompt.messages(), QStringList{"获取成功！"});
    select(dialog.get(), 1, names.first());
    dialog->pt_Download_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.messages().size(), 2, 60000);
    QCOMPARE(m_prompt.messages().last(), QStringLiteral("设备下载完成！"));
    QTRY_VERIFY(!dialog->isWorking());
    dialog->pt_OK_clicked();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const QList<Tool::Struct_ParametersData> stored = rows("乙");
    QCOMPARE(stored.size(), 6);
    // Rows are compared by position, so both runs must store the scans in the same order.
    for (int k = 0; k < 6; ++k)
        QCOMPARE(stored.at(k).Values, acquired.at(k).Values);
}

QTEST_MAIN(tst_OfflineRun)
#include "tst_OfflineRun.moc"
