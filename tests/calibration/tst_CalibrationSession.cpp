/*
 * Tests a calibration session against a test database that is reset before each test. Each test
 * adjusts the SystemContext that the fixture's prepare() fills, calls setUp on a
 * CalibrationSession, and reads back its problem text, batches, record or states. Later tests also
 * store per-set-point rows built by makeRow, then call judgeAfterRows and storeRecord. The session
 * is always driven in that order: setUp, then rows, then the judgement, then the stored record.
 * The discard test calls discard last, after the record is stored.
 */
#include "CalibrationFixture.h"
#include "CalibrationSession.h"
#include "TestDatabase.h"

#include <QtTest>

using namespace CalibrationFixture;

class tst_CalibrationSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void batchNumbering_data();
    void batchNumbering();
    void recordColumns_data();
    void recordColumns();
    void refusals_data();
    void refusals();
    void preCorrections();
    void postCheckPerSetPoint_data();
    void postCheckPerSetPoint();
    void missingAfterRowsFail();
    void windowStoredAllOrNothing();
    void discardRemovesRecordAndRows();

private:
    // Builds one row with makeRow and writes it under the session's prefix. A failed write is
    // reported by the QVERIFY inside this helper.
    void storeAfter(const CalibrationSession& s, int setPoint, int batch, double reference, const QStringList& values);
    // Rebuilt by init and then changed per test. setUp reads it, so every change has to come
    // before setUp.
    SystemContext m_context;
    // The six-channel configuration named CFG. Its second channel is the only %RH one, and the
    // batch and state checks expect that channel to be left out.
    Tool::Struct_ChannelConfig m_config;
};

void tst_CalibrationSession::init()
{
    QVERIFY(TestDatabase::reset());
    // Six units give channels 101 to 106, labelled P1 to P6 in the stored record.
    m_config = config(QStringLiteral("CFG"), {"℃", "%RH", "℃", "℃", "℃", "℃"});
    QVERIFY(Tool::addChannelConfig(m_config));
    // Resetting before prepare() keeps fields such as PosterioriMode or ProbeNumber from leaking
    // out of the previous test.
    m_context = SystemContext();
    prepare(m_context, m_config, QStringLiteral("CAL-1"));
}

void tst_CalibrationSession::batchNumbering_data()
{
    QTest::addColumn<int>("perBatch");
    QTest::addColumn<QStringList>("batches");  // channel numbers of each batch, joined
    // The five enabled ℃ channels split into batches of 2, 2 and 1. Channel 102 appears in no
    // batch.
    QTest::newRow("two per batch, the %RH channel skipped") << 2 << QStringList{"101,103", "104,105", "106"};
    QTest::newRow("one batch for all") << 8 << QStringList{"101,103,104,105,106"};
    QTest::newRow("one per batch") << 1 << QStringList{"101", "103", "104", "105", "106"};
}

void tst_CalibrationSession::batchNumbering()
{
    QFETCH(int, perBatch);
    QFETCH(QStringList, batches);
    m_context.ProbeNumber = perBatch;
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QCOMPARE(s.problem(), QString());
    QStringList got;
    for (const CalibrationSession::Batch& b : s.batches()) {
        got << b.config.ChannelNumber.join(QLatin1Char(','));
        // Every batch carries a self-consistent config: Number equals its channel count, and it
        // has one label per channel.
        QCOMPARE(b.config.Number, b.config.ChannelNumber.size());
        QCOMPARE(b.config.ChannelLabel.size(), b.config.Number);
    }
    QCOMPARE(got, batches);
    // The %RH channel gets its own state at setUp, before any row is judged.
    QCOMPARE(s.states(), (QStringList{"合格", "无效", "合格", "合格", "合格", "合格"}));
    // The first channel listed is 101 with unit ℃.
    QCOMPARE(s.channelList(0).first().Number, QStringLiteral("101"));
    QCOMPARE(s.channelList(0).first().Unit, QStringLiteral("℃"));
}

void tst_CalibrationSession::recordColumns_data()
{
    QTest::addColumn<bool>("posteriori");
    QTest::newRow("pre-verification") << false;
    QTest::newRow("post-verification") << true;
}

void tst_CalibrationSession::recordColumns()
{
    QFETCH(bool, posteriori);
    if (posteriori) {
        // The prior P0 passes every channel, with corrections 0.1 for 101 and 0.2 for 103.
        QVERIFY(Tool::addCalibration("Prior", prior("P0", m_config, QStringList{"合格", "合格", "合格", "合格", "合格", "合格"},
                                                    {"0.1000", "0.0000", "0.2000", "0.0000", "0.0000", "-0.1000"})));
        m_context.PosterioriMode = true;
        m_context.PriorName = QStringLiteral("P0");
        // The set points are given in descending order, so the record must keep the order it was
        // given rather than sort them.
        m_context.CalibrationTemp = {150, 100, 50};
        m_context.PosterioriOffsetList = {0.3, 0.25, 0.2};
    } else {
        m_context.CalibrationTemp = {50, 100, 150};
    }
    CalibrationSession s;
    s.setUp(m_context, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
    QCOMPARE(s.problem(), QString());
    const Tool::Struct_Calibration& r = s.record();
    QCOMPARE(r.Name, QStringLiteral("CAL-1"));
    QCOMPARE(r.Operator, QStringLiteral("Admin"));
    QCOMPARE(r.Time, QStringLiteral("2026-05-04 10:11:12"));
    QCOMPARE(r.Number, QStringLiteral("1"));
    QCOMPARE(r.ScanInterval, QStringLiteral("2"));
    QCOMPARE(r.FieldBaudRate, QStringLiteral("9600"));
    // Each coefficient under its own name.
    QCOMPARE((QStringList{r.CriteriaA, r.CriteriaB, r.CriteriaC, r.CriteriaD, r.CriteriaR0, r.CriteriaA4, r.CriteriaB4}),
             (QStringList{"1.100000", "2.200000", "3.300000", "4.400000", "100.000000", "5.500000", "6.600000"}));
    // Each set point is written with two decimals and followed by a space, the last one included.
    QCOMPARE(r.CalibrationTemp, posteriori ? QStringLiteral("150.00 100.00 50.00 ") : QStringLiteral("50.00 100.00 150.00 "));
    QCOMPARE(r.StabilityTemp, QStringLiteral("0.20"));
    QCOMPARE(r.CriteriaStability, QStringLiteral("0.05"));
    QCOMPARE(r.Offset, QStringLiteral("1.50"));
    // In posteriori mode the per-set-point list is stored comma-terminated. Otherwise the
    // context's single offset is stored with two decimals.
    QCOMPARE(r.PosterioriOffset, posteriori ? QStringLiteral("0.30,0.25,0.20,") : QStringLiteral("0.50"));
    QCOMPARE(r.PriorName, posteriori ? QStringLiteral("P0") : QString());
    QCOMPARE(r.ConfigName, QStringLiteral("CFG"));
    QCOMPARE(r.ChannelNumber, QStringLiteral("101,102,103,104,105,106"));
    QCOMPARE(r.ChannelLabel, QStringLiteral("P1,P2,P3,P4,P5,P6"));
    if (posteriori)
        QCOMPARE(s.batches().first().offsets, (QList<double>{0.1, 0.2}));
}

void tst_CalibrationSession::refusals_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("problem");
    QTest::newRow("scan interval below 1 s") << "interval" << "扫描间隔必须不小于1秒!";
    QTest::newRow("configuration missing") << "config" << "未找到通道配置!";
    QTest::newRow("one flag short") << "enable" << "通道选择与通道配置不符!";
    QTest::newRow("no probes per batch") << "probes" << "单次探头个数必须大于0!";
    QTest::newRow("nothing to calibrate") << "none" << "未选择通道！";
    QTest::newRow("prior calibration missing") << "prior" << "未找到前校准源!";
    QTest::newRow("prior lists too short") << "short" << "前校准数据与通道配置不符!";
    QTest::newRow("limits missing") << "limits" << "校准点指标与校准点不符!";
}

void tst_CalibrationSession::refusals()
{
    QFETCH(QString, what);
    // Each row breaks exactly one input. Row "none" instead leaves every channel disabled.
    if (what == "interval") m_context.CalibrationDevice.ScanInterval = 0;
    if (what == "config") m_context.CalibrationDevice.ChannelConfig = "NONE";
    if (what == "enable") m_context.ChannelEnable.removeLast();
    if (what == "probes") m_context.ProbeNumber = 0;
    if (what == "none") m_context.ChannelEnable = QList<bool>{false, false, false, false, false, false};
    // The last three cases all run in posteriori mode against a prior named P0. "prior" never
    // stores that prior at all.
    if (what == "prior" || what == "short" || what == "limits") {
        m_context.PosterioriMode = true;
        m_context.PriorName = "P0";
        m_context.PosterioriOffsetList = {0.2};
    }
    if (what == "short")
        QVERIFY(Tool::addCalibration("Prior", prior("P0", m_config, QStringList{"合格", "合格", "合格", "合格", "合格", "合格"}, QStringList{"0", "0", "0", "0", "0"})));
    if (what == "limits") {
        QVERIFY(Tool::addCalibration("Prior", prior("P0", m_config, QStringList{"合格", "合格", "合格", "合格", "合格", "合格"}, QStringList{"0", "0", "0", "0", "0", "0"})));
        // The prior is complete, but the per-set-point limits are emptied, so they no longer match
        // the set points.
        m_context.PosterioriOffsetList.clear();
    }
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QTEST(s.problem(), "problem");
    // A refused setUp leaves no batches to run.
    QVERIFY(s.batches().isEmpty());
}

void tst_CalibrationSession::storeAfter(const CalibrationSession& s, int setPoint, int batch, double reference,
                                        const QStringList& values)
{
    QVERIFY(Tool::addCalibrationData(s.prefix(), s.makeRow(setPoint, batch, 1, QDateTime::currentDateTime(), reference,
                                                           values)));
}

// 100, 121, 134 with R0 100.02, R2 134.05, e0 0.10 and e2 0.30 give 0.2234;
// the later rows of each set point only serve the check.
void tst_CalibrationSession::preCorrections()
{
    m_context.CalibrationTemp = {100, 121, 134};
    m_context.ProbeNumber = 4;
    m_context.PosterioriOffset = 0.15;
    // Only 101 and 103 are enabled, and a batch of four holds both.
    m_context.ChannelEnable = {true, false, true, false, false, false};
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QCOMPARE(s.batches().size(), 1);
    // At 100.02, 101 reads 0.10 high and 103 reads 0.10 low, which gives 103 a correction of
    // -0.1000.
    storeAfter(s, 0, 0, 100.02, {"100.12", "99.92"});
    // With the correction applied, 101 reads 100.26 - 0.2234 = 100.0366, only 0.0066 from 100.03.
    storeAfter(s, 0, 0, 100.03, {"100.26", "99.93"});   // both within 0.15 after correction
    storeAfter(s, 1, 0, 121.00, {"121.22", "120.90"});
    storeAfter(s, 2, 0, 134.05, {"134.35", "133.95"});
    storeAfter(s, 2, 0, 134.05, {"134.35", "134.20"});  // probe 103: 0.15 + 0.10 is beyond 0.15
    QVERIFY(s.judgeAfterRows());
    QVERIFY(s.storeRecord());
    QList<Tool::Struct_Calibration> stored;
    QVERIFY(Tool::getPriorCalibration(stored, "CAL-1"));
    QCOMPARE(stored.size(), 1);
    // Disabled channels are stored with 0.0000.
    QCOMPARE(stored.first().ChannelOffset, QStringLiteral("0.2234,0.0000,-0.1000,0.0000,0.0000,0.0000"));
    // Channel 103 fails the later check with its reason attached, while every disabled channel is
    // stored as 无效.
    QCOMPARE(stored.first().ChannelState, QStringLiteral("合格,无效,不合格:后偏差,无效,无效,无效"));
    QCOMPARE(s.recordOffsets().first(), CalibrationSession::ChannelOffset("101", 0.2234));
}

void tst_CalibrationSession::postCheckPerSetPoint_data()
{
    QTest::addColumn<QStringList>("at121");  // probes 101 and 103 against a reference of 121.00
    QTest::addColumn<QStringList>("at134");  // against 134.00
    QTest::addColumn<QString>("state103");
    // Limits 0.1 at 121 and 0.3 at 134; prior corrections 0.3 and -0.2, so
    // probe 103 reads 120.80 / 133.80 when it is exact. Probe 101 reads its
    // prior bias in every row and passes.
    QTest::newRow("0.2 off at 121, 0.1 off at 134") << QStringList{"121.30", "120.60"}
                                                    << QStringList{"134.30", "133.70"} << "不合格:后偏差";
    // At 134 the 0.2 error of 103 is within that set point's 0.3 limit, so the channel passes.
    QTest::newRow("0.2 off only at the second set point") << QStringList{"121.30", "120.80"}
                                                          << QStringList{"134.30", "134.00"} << "合格";
    // At 121 the 0.2 error exceeds the 0.1 limit, so one bad set point is enough to fail.
    QTest::newRow("0.2 off only at the first set point") << QStringList{"121.30", "121.00"}
                                                         << QStringList{"134.30", "133.80"} << "不合格:后偏差";
}

// Each set point is judged with its own limit.
void tst_CalibrationSession::postCheckPerSetPoint()
{
    QFETCH(QStringList, at121);
    QFETCH(QStringList, at134);
    QFETCH(QString, state103);
    // The prior's states for 102 and 104 differ, but after the check only the enabled channels
    // keep a judged state.
    QVERIFY(Tool::addCalibration("Prior", prior("P0", m_config, {"合格", "无效", "合格", "不合格:稳定", "合格", "合格"},
                                                {"0.3000", "0.0000", "-0.2000", "0.0000", "0.0000", "0.0000"})));
    m_context.PosterioriMode = true;
    m_context.PriorName = "P0";
    m_context.CalibrationTemp = {121, 134};
    m_context.PosterioriOffsetList = {0.1, 0.3};
    m_context.ChannelEnable = {true, false, true, false, false, false};
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QCOMPARE(s.problem(), QString());
    storeAfter(s, 0, 0, 121.0, at121);
    storeAfter(s, 1, 0, 134.0, at134);
    QVERIFY(s.judgeAfterRows());
    QCOMPARE(s.states(), (QStringList{"合格", "无效", state103, "无效", "无效", "无效"}));
    QVERIFY(s.storeRecord());
    // In posteriori mode the stored offsets are the prior's corrections, unchanged by the check.
    QCOMPARE(s.record().ChannelOffset, QStringLiteral("0.3000,0.0000,-0.2000,0.0000,0.0000,0.0000"));
    QCOMPARE(s.priorOffsets().size(), 6);
    // priorOffsets covers all six channels, enabled or not.
    QCOMPARE(s.priorOffsets().first(), CalibrationSession::ChannelOffset("101", 0.3));
}

void tst_CalibrationSession::missingAfterRowsFail()
{
    m_context.CalibrationTemp = {100, 121};
    m_context.ProbeNumber = 8;
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    // Five values, one for each enabled ℃ channel, go into the single batch of eight.
    storeAfter(s, 0, 0, 100.0, {"100.1", "100.1", "100.1", "100.1", "100.1"});
    QVERIFY(!s.judgeAfterRows());   // set point 1 has no row
}

void tst_CalibrationSession::windowStoredAllOrNothing()
{
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QList<Tool::Struct_CalibrationData> rows;
    for (int i = 0; i < 3; ++i)
        rows << s.makeRow(0, 0, 0, QDateTime::currentDateTime(), 121.0, {"121.1", "121.2"});
    QVERIFY(s.storeRows(rows));
    QCOMPARE(rowCount("PriorData", "CAL-1"), 3);
    QSqlQuery q;
    // With three rows stored, the first insert of the second window brings the table to 4 rows and
    // the second insert aborts. The count staying at 3 shows that the first insert was undone as
    // well.
    QVERIFY(q.exec("CREATE TRIGGER third BEFORE INSERT ON PriorData WHEN (select count(*) from PriorData) >= 4 "
                   "BEGIN SELECT RAISE(ABORT, 'full'); END"));
    QVERIFY(!s.storeRows(rows));
    QCOMPARE(rowCount("PriorData", "CAL-1"), 3);
}

void tst_CalibrationSession::discardRemovesRecordAndRows()
{
    CalibrationSession s;
    s.setUp(m_context, QDateTime::currentDateTime());
    QVERIFY(s.storeRow(s.makeRow(0, 0, 1, QDateTime::currentDateTime(), 121.0, {"121.1", "121.2"})));
    QVERIFY(s.storeRow(s.makeRow(0, 0, 1, QDateTime::currentDateTime(), 121.0, {"121.3", "121.4"})));
    QVERIFY(s.storeRecord());
    // Starting at -1 shows whether discard wrote a count at all.
    int rows = -1;
    QVERIFY(s.discard(&rows));
    // Two data rows were stored before the record, and discard reports both.
    QCOMPARE(rows, 2);
    QCOMPARE(rowCount("PriorData", "CAL-1"), 0);
    QCOMPARE(rowCount("PriorCalibration", "CAL-1"), 0);
}

QTEST_GUILESS_MAIN(tst_CalibrationSession)
#include "tst_CalibrationSession.moc"
