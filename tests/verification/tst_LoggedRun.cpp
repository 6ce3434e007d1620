// Storing a run from instrument logs: the step-through over the run's
// period and the import dialog, with fixture logs in every model's layout.
#include <QtTest>

#include "ParametersImport.h"
#include "RunFixture.h"
#include "ScriptedPrompt.h"
#include "hm7731b/Sim7731B.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace RunFixture;

namespace {
// Layout of the context's Start and End strings; the mismatch messages in steps_data print their
// times in the same layout.
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Every run and every fixture log starts here, so log row r carries kStart plus r seconds and run
// step k falls on log row interval·k.
const QDateTime kStart(QDate(2026, 3, 1), QTime(10, 0, 0));

// One model's log layout and the channel configuration that reads it.
struct Layout
{
    // The device model written into the context. The dialog chooses its log reader by this name,
    // so changing only the name, as missingFileOfOneInstrument does, leaves a valid log that has
    // no reader.
    QString model;
    Tool::Struct_ChannelConfig config;
    // Called as log(start, rows): row r is stamped start plus r seconds, so a 61-row log covers
    // exactly a 60 s run at any interval that divides 60.
    std::function<QList<QByteArray>(const QDateTime&, int)> log;  // rows one second apart
    // value(channel, row) must match, character for character, the text the dialog stores for that
    // channel at that log row. Tests compare stored Values to these strings in config channel
    // order.
    std::function<QString(int channel, int row)> value;           // the text a row holds
};

// Builds one instrument's channel configuration in which every channel shares type, range, wire
// and unit. Each label is "CH" plus the number, so numbers {"1","2"} give labels CH1 and CH2.
Tool::Struct_ChannelConfig channels(const QString& model, const QStringList& numbers, const QString& type,
                                    const QString& range, const QString& wire, const QString& unit)
{
    // config() is given one unit per channel; QVector(n, x).toList() is the idiom used throughout
    // to make n copies of x.
    Tool::Struct_ChannelConfig c = config(QStringLiteral("cfg-") + model, model,
                                          QStringList(QVector<QString>(numbers.size(), unit).toList()));
    // Overwrites whatever config() filled in, so numbers and labels follow the list given here.
    // setUp later prefixes them with the instrument number, giving run channel numbers such as
    // "1-101".
    c.ChannelNumber = numbers;
    c.ChannelLabel.clear();
    for (const QString& n : numbers)
        c.ChannelLabel << QStringLiteral("CH") + n;
    c.ChannelType = QStringList(QVector<QString>(numbers.size(), type).toList());
    c.ChannelRange = QStringList(QVector<QString>(numbers.size(), range).toList());
    c.ChannelWire = QStringList(QVector<QString>(numbers.size(), wire).toList());
    return c;
}

// The 7731B-TC fixture logs channels 101 to 116, sixteen in all; headerLackingAChannelThenRetry
// drops one of them to get a header that lacks a run channel.
QList<int> all16()
{
    QList<int> numbers;
    for (int n = 101; n <= 116; ++n)
        numbers << n;
    return numbers;
}

// Any model other than the four named falls through to the Fluke 1586A layout. Values are linear
// in the row, so each stored sample can be traced back: for example, 7731B-VS channel 2 at row 10
// is 20 + 2 + 1.0 = "23.000".
Layout layout(const QString& model)
{
    const QString tc = QStringLiteral("热电偶");
    const QString two = QStringLiteral("二线制");
    // Both SCPI models log only the configured channels and print three decimals.
    if (model == "7731B-VS")
        return {model, channels(model, {"1", "2"}, tc, "K", two, "℃"),
                [](const QDateTime& start, int rows) {
                    return SimScpi7731::makeLog(SimScpi7731::vs(), "RUN", start, rows, {1, 2}).lines;
                },
                [](int ch, int row) { return QString::number(20.0 + ch + row * 0.1, 'f', 3); }};
    if (model == "7731B-HT")
        return {model, channels(model, {"3", "4"}, "铂电阻", "Auto", "四线制", "℃"),
                [](const QDateTime& start, int rows) {
                    return SimScpi7731::makeLog(SimScpi7731::ht(), "RUN", start, rows, {3, 4}).lines;
                },
                [](int ch, int row) { return QString::number(20.0 + ch + row * 0.1, 'f', 3); }};
    // Only 101 and 102 are configured, so the reader must pick two columns out of sixteen. Values
    // have two decimals and count the channel from 100: channel 102 at row 10 is 20 + 2 + 1.0 =
    // "22.00".
    if (model == "7731B-TC")
        return {model, channels(model, {"101", "102"}, tc, "K", two, "℃"),
                // The instrument logs all sixteen channels.
                [](const QDateTime& start, int rows) { return Sim7731B::makeLog(start, rows, all16()); },
                [](int ch, int row) { return QString::number(20.0 + (ch - 100) + row * 0.1, 'f', 2); }};
    // A single channel in volts, printed with up to six significant digits: channel 101 at row 10
    // is 0.001 + 0.001 = "0.002".
    if (model == "7732B")
        return {model, channels(model, {"101"}, "直流电压", "Auto", two, "V"),
                [](const QDateTime& start, int rows) { return Sim7732B::makeLog(start, rows, {101}); },
                [](int ch, int row) { return QString::number(0.001 * (ch - 100) + row * 0.0001, 'g', 6); }};
    // Fluke 1586A: its own CSV with milliseconds.
    return {model, channels(model, {"101", "102"}, tc, "K", two, "℃"),
            [](const QDateTime& start, int rows) {
                // The header names three channels although only 101 and 102 are configured. Each
                // row holds the record number, a millisecond timestamp and one column per channel;
                // row 2, for example, gives 31.0, 41.0 and 51.0.
                QList<QByteArray> lines{"Record,Time,CH 101 (C),CH 102 (C),CH 103 (C)"};
                for (int r = 0; r < rows; ++r)
                    lines << QStringLiteral("%1,%2,%3,%4,%5")
                                 .arg(r + 1)
                                 .arg(start.addSecs(r).toString("yyyy-MM-dd hh:mm:ss.zzz"))
                                 .arg(QString::number(30.0 + r * 0.5, 'f', 1))
                                 .arg(QString::number(40.0 + r * 0.5, 'f', 1))
                                 .arg(QString::number(50.0 + r * 0.5, 'f', 1))
                                 .toUtf8();
                return lines;
            },
            [](int ch, int row) { return QString::number((ch == 101 ? 30.0 : 40.0) + row * 0.5, 'f', 1); }};
}

// Joins the lines with '\n' and adds a final newline, writes them relative to the current
// directory, and returns the absolute path that dialogWith queues for the file choice.
QString writeLog(const QString& name, const QList<QByteArray>& lines)
{
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join('\n') + '\n');
    return QFileInfo(file).absoluteFilePath();
}

// Returns every stored sample of the named project, indexed by run step. The flag returned by
// getParametersData is ignored, so a failed read shows up as an empty list.
QList<Tool::Struct_ParametersData> rows(const QString& name)
{
    QList<Tool::Struct_ParametersData> data;
    Tool::getParametersData(data, name);
    return data;
}
}

// Drives ParametersImport with a context built per test and a scripted prompt. The prompt answers
// file choices from a queue and records every message the dialog shows.
class tst_LoggedRun : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. It leaves an empty database, an empty prompt queue and message list,
    // and a context whose only preset field is the operator's name.
    void init();

    void everyModelsLayout_data();
    void everyModelsLayout();
    void steps_data();
    void steps();
    void projectsSpreadOverInstruments();
    void headerLackingAChannelThenRetry();
    void failureRollsBackOnlyThisRun();
    void choiceButtonsAndCancelledChoice();
    void missingFileOfOneInstrument();

private:
    // A run of the given layouts (one instrument each) and project split:
    // channel q of the run belongs to project projectOf[q].
    void setUp(const QList<Layout>& layouts, const QList<int>& projectOf, int seconds, int interval);
    // Returns a dialog that the caller owns. The dialog is already bound to m_context and has each
    // listed file chosen on its instrument's button.
    ParametersImport* dialogWith(const QStringList& files);

    // Each click on a choice button takes the next path from files; an empty path stands for a
    // cancelled choice.
    ScriptedPrompt m_prompt;
    // The dialogs keep a pointer to this context, so it must outlive every dialog bound to it.
    // setUp refills its lists in place.
    SystemContext m_context;
};

void tst_LoggedRun::init()
{
    // The reset must succeed; otherwise rows left by an earlier test would satisfy or break the
    // later checks.
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser.Name = QStringLiteral("操作员甲");
}

void tst_LoggedRun::setUp(const QList<Layout>& layouts, const QList<int>& projectOf, int seconds, int interval)
{
    // Only the lists are cleared, not the whole context, so the operator name set in init survives
    // a second setUp call within one test.
    m_context.DeviceList.clear();
    m_context.ConfigList.clear();
    m_context.ChannelList.clear();
    // q counts run channels across all instruments, so projectOf is indexed by run-wide position:
    // first instrument 0's channels, then instrument 1's, and so on.
    int q = 0;
    for (int d = 0; d < layouts.size(); ++d) {
        const Layout& l = layouts.at(d);
        m_context.DeviceList << device(d + 1, l.model, l.config.Name, interval);
        m_context.ConfigList << l.config;
        for (int c = 0; c < l.config.Number; ++c) {
            RunChannel channel;
            channel.DeviceIndex = d;
            // QList::value returns 0 past the end, so a short projectOf puts the remaining
            // channels in the first project. choiceButtonsAndCancelledChoice passes {0} for up to
            // eight channels this way.
            channel.ProjectIndex = projectOf.value(q++);
            channel.State = QStringLiteral("合格");
            channel.Offset = QStringLiteral("0.1");
            // Run channel numbers and labels carry the 1-based instrument number as a prefix, so
            // the second instrument's channel 102 becomes "2-102". The stored records'
            // ChannelNumber lists are compared against these.
            channel.Number = QString::number(d + 1) + "-" + l.config.ChannelNumber.at(c);
            channel.Label = QString::number(d + 1) + "-" + l.config.ChannelLabel.at(c);
            channel.Unit = l.config.ChannelUnit.at(c);
            m_context.ChannelList << channel;
        }
    }
    m_context.ProjectList = {project("甲", "V-1"), project("乙", "V-2"), project("丙", "V-3")};
    // Keeps only as many projects as projectOf reaches: {0, 1, 1, 0, 0, 1} has a maximum of 1, so
    // two projects remain. projectOf must not be empty, because its largest element is
    // dereferenced.
    m_context.ProjectList = m_context.ProjectList.mid(0, *std::max_element(projectOf.begin(), projectOf.end()) + 1);
    // One calibration source for each instrument.
    m_context.CalibrationSource = QStringList(QVector<QString>(layouts.size(), "空").toList());
    m_context.Start = kStart.toString(kTime);
    // The run ends at start plus seconds. With 59 s at a 10 s interval, the steps fall at 0
    // through 50 s.
    m_context.End = kStart.addSecs(seconds).toString(kTime);
}

ParametersImport* tst_LoggedRun::dialogWith(const QStringList& files)
{
    // Allocated with new and handed over; every caller wraps it in a unique_ptr.
    auto* dialog = new ParametersImport;
    dialog->SetSystemContext(&m_context);
    // Only four choice buttons exist, so files may hold at most four entries.
    const char* buttons[] = {"pushButton_Choice1", "pushButton_Choice2", "pushButton_Choice3", "pushButton_Choice4"};
    for (int k = 0; k < files.size(); ++k) {
        // An empty entry leaves that instrument without a chosen file, and its button is never
        // clicked; missingFileOfOneInstrument relies on this.
        if (files.at(k).isEmpty())
            continue;
        // The path must be queued before the click, because the click's handler takes the path
        // from the prompt.
        m_prompt.files.enqueue(files.at(k));
        dialog->findChild<QPushButton*>(buttons[k])->click();
    }
    return dialog;
}

void tst_LoggedRun::everyModelsLayout_data()
{
    QTest::addColumn<QString>("model");
    // "Fluke 1586A" reaches layout() through its fallback branch.
    for (const char* model : {"7731B-VS", "7731B-HT", "7731B-TC", "7732B", "Fluke 1586A"})
        QTest::newRow(model) << QString::fromLatin1(model);
}

void tst_LoggedRun::everyModelsLayout()
{
    QFETCH(QString, model);
    const Layout l = layout(model);
    // Puts every channel in project 0, for a 60 s run stepping every 10 s.
    setUp({l}, QList<int>(QVector<int>(l.config.Number, 0).toList()), 60, 10);
    // 61 rows end exactly at row 60, the run's last step; one row fewer would cause the mismatch
    // that steps tests.
    const QString file = writeLog("log.csv", l.log(kStart, 61));
    std::unique_ptr<ParametersImport> dialog(dialogWith({file}));
    // The line edit shows only the chosen file's name, not its absolute path.
    QCOMPARE(dialog->findChild<QLineEdit*>("lineEdit_Name1")->text(), QStringLiteral("log.csv"));
    // Calls the slot directly rather than clicking the button, so no button state is involved.
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存成功！"});
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    const QList<Tool::Struct_ParametersData> stored = rows("甲");
    // Steps fall at 0, 10, …, 60 s, giving 60 / 10 + 1 = 7 samples.
    QCOMPARE(stored.size(), 7);
    // Checks the first and last steps. Step k reads log row 10·k, so step 6 reads row 60.
    for (int k : {0, 6}) {
        QCOMPARE(stored.at(k).Time, kStart.addSecs(10 * k));
        QStringList expected;
        for (const QString& n : l.config.ChannelNumber)
            expected << l.value(n.toInt(), 10 * k);
        QCOMPARE(stored.at(k).Values, expected);
    }
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.size(), 1);
    // The stored record keeps the run's start string exactly as the context gave it.
    QCOMPARE(runs.first().Start, m_context.Start);
    // "0.1" is the offset that setUp gives every run channel.
    QCOMPARE(runs.first().ChannelOffset.first(), QStringLiteral("0.1"));
    // The import writes an audit line that names the project.
    QVERIFY(TestDatabase::auditLines().contains("数据验证|文件导入验证数据：甲"));
}

void tst_LoggedRun::steps_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("logRows");
    QTest::addColumn<int>("stored");  // -1: the mismatch
    QTest::addColumn<QString>("message");
    // A 5 s run still stores the start sample. A 59 s run stores steps 0 through 50 s, six
    // samples.
    QTest::newRow("shorter than one interval") << 5 << 10 << 100 << 1 << "数据保存成功！";
    QTest::newRow("59 s at 10 s") << 59 << 10 << 100 << 6 << "数据保存成功！";
    // 51 rows end at 10:00:50, so the 10:01:00 step has no row, and that time is the one reported.
    QTest::newRow("log ending one interval early") << 60 << 10 << 51 << -1
                                                   << "采集数据不匹配，未能保存数据！\n2026-03-01 10:01:00";
    // 301 rows end at 10:05:00, so 10:06:00 is the first missing step and appears in the message.
    QTest::newRow("10:00 to 10:10 at 60 s, log to 10:05") << 600 << 60 << 301 << -1
                                                          << "采集数据不匹配，未能保存数据！\n2026-03-01 10:06:00";
}

void tst_LoggedRun::steps()
{
    QFETCH(int, seconds);
    QFETCH(int, interval);
    QFETCH(int, logRows);
    QFETCH(int, stored);
    QFETCH(QString, message);
    const Layout l = layout("7731B-TC");
    // The TC layout has two channels, and both go to project 0.
    setUp({l}, {0, 0}, seconds, interval);
    std::unique_ptr<ParametersImport> dialog(dialogWith({writeLog("tc.csv", l.log(kStart, logRows))}));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    const QList<Tool::Struct_ParametersData> data = rows("甲");
    // On a mismatch (-1) nothing is stored at all, not even the steps before the missing one.
    QCOMPARE(data.size(), std::max(0, stored));
    // Stored times step by the run's interval, not by the log's one-second rows.
    for (int k = 0; k < data.size(); ++k)
        QCOMPARE(data.at(k).Time, kStart.addSecs(interval * k));
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "甲"));
    // A run record exists exactly when samples were stored, and only then is the dialog accepted.
    QCOMPARE(runs.size(), stored > 0 ? 1 : 0);
    QCOMPARE(dialog->result() == QDialog::Accepted, stored > 0);
    // A mismatch also leaves the audit log empty.
    if (stored < 0)
        QVERIFY(TestDatabase::auditLines().isEmpty());
}

void tst_LoggedRun::projectsSpreadOverInstruments()
{
    // Three instruments, two projects: channels 0..5 of the run are
    // VS(1,2), HT(3,4), TC(101,102).
    const QList<Layout> three = {layout("7731B-VS"), layout("7731B-HT"), layout("7731B-TC")};
    // Positions 0 to 5 map to projects 0, 1, 1, 0, 0, 1. Project 0 therefore gets VS 1, HT 4 and
    // TC 101, and project 1 gets VS 2, HT 3 and TC 102.
    setUp(three, {0, 1, 1, 0, 0, 1}, 20, 10);
    // 30 rows cover 0 to 29 s, more than the 20 s run needs, so each project gets samples at 0, 10
    // and 20 s.
    std::unique_ptr<ParametersImport> dialog(dialogWith({writeLog("a.csv", three.at(0).log(kStart, 30)),
                                                          writeLog("b.csv", three.at(1).log(kStart, 30)),
                                                          writeLog("c.csv", three.at(2).log(kStart, 30))}));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存成功！"});
    const QList<Tool::Struct_ParametersData> first = rows("甲");
    const QList<Tool::Struct_ParametersData> second = rows("乙");
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 3);
    // Step 1 (row 10 of each log): by instrument, then by channel.
    QCOMPARE(first.at(1).Values, (QStringList{"22.000", "25.000", "22.00"}));
    QCOMPARE(second.at(1).Values, (QStringList{"23.000", "24.000", "23.00"}));
    QList<Tool::Struct_Parameters> runs;
    QVERIFY(Tool::getParameters(runs, "乙"));
    // Each project's record lists only its own channels, ordered by instrument.
    QCOMPARE(runs.first().ChannelNumber, (QStringList{"1-2", "2-3", "3-102"}));
    QVERIFY(Tool::getParameters(runs, "甲"));
    QCOMPARE(runs.first().ChannelNumber, (QStringList{"1-1", "2-4", "3-101"}));
    QCOMPARE(runs.first().DeviceMode, (QStringList{"7731B-VS", "7731B-HT", "7731B-TC"}));
}

void tst_LoggedRun::headerLackingAChannelThenRetry()
{
    const QList<Layout> two = {layout("7731B-TC"), layout("7731B-TC")};
    // Two TC instruments give four run channels, all in project 0. A 10 s run at 10 s has two
    // steps.
    setUp(two, {0, 0, 0, 0}, 10, 10);
    const QString good = writeLog("good.csv", two.at(0).log(kStart, 20));
    QList<int> fifteen = all16();
    fifteen.removeOne(102);
    // The sixteen channels minus 102, so the second instrument's configured channel 102 is missing
    // from this header.
    const QString lacking = writeLog("lacking.csv", Sim7731B::makeLog(kStart, 20, fifteen));
    std::unique_ptr<ParametersImport> dialog(dialogWith({good, lacking}));
    dialog->pt_OK_clicked();
    // One bad log stops the whole import; the good first log is not stored either.
    QCOMPARE(m_prompt.messages(), QStringList{"未检测到通道！"});
    QVERIFY(rows("甲").isEmpty());
    m_prompt.clear();
    // Only the second choice is made again; the first file stays chosen from before.
    m_prompt.files.enqueue(writeLog("fixed.csv", two.at(1).log(kStart, 20)));
    dialog->findChild<QPushButton*>("pushButton_Choice2")->click();
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存成功！"});
    const QList<Tool::Struct_ParametersData> data = rows("甲");
    // Steps at 0 and 10 s.
    QCOMPARE(data.size(), 2);
    // Every log was read from its start again.
    QCOMPARE(data.first().Values, (QStringList{"21.00", "22.00", "21.00", "22.00"}));
}

void tst_LoggedRun::failureRollsBackOnlyThisRun()
{
    // A sample from an earlier run of the same project, 30 days before this one; the failed save
    // must leave it in place.
    Tool::Struct_ParametersData older;
    older.Name = QStringLiteral("甲");
    older.Time = kStart.addDays(-30);
    older.Values = QStringList{"99.0"};
    QVERIFY(Tool::addParametersData(older));
    const Layout l = layout("7731B-TC");
    setUp({l}, {0, 0}, 30, 10);
    std::unique_ptr<ParametersImport> dialog(dialogWith({writeLog("tc.csv", l.log(kStart, 40))}));
    QSqlQuery drop;
    // Dropping Parameters after the dialog is set up makes the save fail in the database. The
    // older sample still reads back, so samples live outside that table.
    QVERIFY(drop.exec(QStringLiteral("DROP TABLE Parameters")));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"数据保存失败！"});
    const QList<Tool::Struct_ParametersData> data = rows("甲");
    // Only the older sample remains; none of this run's samples survive the failure.
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().Values, QStringList{"99.0"});
    QVERIFY(TestDatabase::auditLines().isEmpty());
    // A failed save rejects the dialog.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void tst_LoggedRun::choiceButtonsAndCancelledChoice()
{
    // One to four TC instruments, two channels each.
    for (int count = 1; count <= 4; ++count) {
        QList<Layout> layouts;
        for (int i = 0; i < count; ++i)
            layouts << layout("7731B-TC");
        setUp(layouts, {0}, 10, 10);
        ParametersImport dialog;
        // Before SetSystemContext, the second choice button is disabled.
        QVERIFY(!dialog.findChild<QPushButton*>("pushButton_Choice2")->isEnabled());
        dialog.SetSystemContext(&m_context);
        const char* buttons[] = {"pushButton_Choice1", "pushButton_Choice2", "pushButton_Choice3",
                                 "pushButton_Choice4"};
        for (int k = 0; k < 4; ++k) {
            auto* button = dialog.findChild<QPushButton*>(buttons[k]);
            // After SetSystemContext, exactly the first count buttons are enabled, and all four
            // remain visible.
            QCOMPARE(button->isEnabled(), k < count);
            QVERIFY(button->isVisibleTo(&dialog));
        }
    }
    // Uses the context from the last loop pass, which has four instruments.
    ParametersImport dialog;
    dialog.SetSystemContext(&m_context);
    // This path need not exist, because only the choice is tested and nothing is saved.
    m_prompt.files.enqueue(QStringLiteral("/data/logs/first.csv"));
    dialog.pt_Set1_clicked();
    // The empty path is taken as a cancelled choice.
    m_prompt.files.enqueue(QString());  // cancelled
    dialog.pt_Set1_clicked();
    // The cancelled second choice leaves the first path and its shown name unchanged.
    QCOMPARE(dialog.chosenPaths().first(), QStringLiteral("/data/logs/first.csv"));
    QCOMPARE(dialog.findChild<QLineEdit*>("lineEdit_Name1")->text(), QStringLiteral("first.csv"));
}

void tst_LoggedRun::missingFileOfOneInstrument()
{
    const QList<Layout> three = {layout("7731B-TC"), layout("7731B-TC"), layout("7731B-TC")};
    // Three TC instruments; the middle one gets no file.
    setUp(three, {0, 0, 0, 0, 0, 0}, 10, 10);
    const QString log = writeLog("tc.csv", three.at(0).log(kStart, 20));
    // The first and third instruments share one log, so only the missing second file causes the
    // failure.
    std::unique_ptr<ParametersImport> dialog(dialogWith({log, QString(), log}));
    dialog->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"未检测到通道！"});
    QVERIFY(rows("甲").isEmpty());

    // A model outside the factory has no reader for its log either.
    Layout unknown = layout("7731B-TC");
    // Keeps the TC config and log and changes only the model name.
    unknown.model = QStringLiteral("7799X");
    setUp({unknown}, {0, 0}, 10, 10);
    m_prompt.clear();
    // Reuses the TC log written above, now bound to the context that setUp has just refilled.
    std::unique_ptr<ParametersImport> other(dialogWith({log}));
    other->pt_OK_clicked();
    QCOMPARE(m_prompt.messages(), QStringList{"未检测到通道！"});
}

QTEST_MAIN(tst_LoggedRun)
#include "tst_LoggedRun.moc"
