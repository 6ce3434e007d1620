#include "AboutUs.h"
#include "DatabaseBackup.h"
#include "Fakes.h"
#include "InputIdleSource.h"
#include "HMQR5800.h"
#include "MessageHandler.h"
#include "QWaiting.h"

#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QtTest>

// The daily log file, its clean-up and the small dialogs of the shell.
class tst_LogAndDialogs : public QObject
{
    Q_OBJECT

private slots:
    void logLineFormat();
    void oldLogFilesAreRemoved();
    void busyDialog();
    void busyDialogGrowsToItsText();
    void aboutShowsTheVersion();
    void backupName();
    void exitHookStopsWhatRunsFirst();
    void inputEndsIdleTime();

private:
    static QString todaysLog();
};

QString tst_LogAndDialogs::todaysLog()
{
    QFile file(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void tst_LogAndDialogs::logLineFormat()
{
    QFile::remove(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                  + QStringLiteral(".log"));
    // A release build's context is empty: no "File:() Line:(0)" then.
    const QMessageLogContext none;
    const QMessageLogContext debugBuild("Tool.cpp", 42, "f", "default");
    MessageHandler(QtDebugMsg, none, QStringLiteral("备份失败！"));
    MessageHandler(QtInfoMsg, none, QStringLiteral("two\nlines"));
    MessageHandler(QtWarningMsg, none, QStringLiteral("w"));
    MessageHandler(QtDebugMsg, debugBuild, QStringLiteral("d"));
    const QStringList lines = todaysLog().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 6);
    const QRegularExpression debug(
        QStringLiteral("^Debug: \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S+\\)   备份失败！$"));
    QVERIFY2(debug.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral(" (")), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(")   two")));
    QCOMPARE(lines.at(2), QStringLiteral("lines"));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Warning: (")));
    QVERIFY2(lines.at(3).endsWith(QStringLiteral(")   w")), qPrintable(lines.at(3)));
    QVERIFY2(lines.at(4).endsWith(QStringLiteral(")   File:(Tool.cpp) Line:(42) d")), qPrintable(lines.at(4)));
    QCOMPARE(lines.at(5), QString());
}

void tst_LogAndDialogs::oldLogFilesAreRemoved()
{
    const QDate today = QDate::currentDate();
    auto name = [&](int daysAgo) {
        return QStringLiteral("log_") + today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log");
    };
    const QStringList removed{name(32), name(400)};
    const QStringList kept{name(31), name(0), name(-3), QStringLiteral("log_backup.log"),
                           QStringLiteral("LOG_2020-01-01.log"), QStringLiteral("log_2020-01-01.old.log"),
                           QStringLiteral("other.txt")};
    QVERIFY(QDir().mkpath(QStringLiteral("sub")));
    const QString nested = QStringLiteral("sub/") + name(100);
    for (const QString& file : removed + kept + QStringList{nested}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    HMQR5800::CleanLogFiles();
    for (const QString& file : removed)
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    for (const QString& file : kept + QStringList{nested})
        QVERIFY2(QFile::exists(file), qPrintable(file));
}

void tst_LogAndDialogs::busyDialog()
{
    QWaiting waiting;
    QCOMPARE(waiting.size(), QSize(300, 80));
    const QList<QLabel*> labels = waiting.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    QLabel* picture = labels.at(0)->movie() ? labels.at(0) : labels.at(1);
    QLabel* text = picture == labels.at(0) ? labels.at(1) : labels.at(0);
    QVERIFY(picture->movie()->isValid());
    QVERIFY(picture->movie()->frameCount() > 1);
    QCOMPARE(picture->movie()->state(), QMovie::Running);
    QCOMPARE(text->text(), QStringLiteral("参数设置中，请稍等..."));
    waiting.SetText(QStringLiteral("文件下载中，请稍等..."));
    QCOMPARE(text->text(), QStringLiteral("文件下载中，请稍等..."));
    QCOMPARE(waiting.size(), QSize(300, 80));
}

void tst_LogAndDialogs::busyDialogGrowsToItsText()
{
    // The pages' style sheet gives the busy dialog their 16 pt font.
    QWidget page;
    page.setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
    QWaiting waiting(&page);
    const QString english = QStringLiteral("Setting parameters, please wait...");
    waiting.SetText(english);
    waiting.show();
    QLabel* text = waiting.findChildren<QLabel*>().at(waiting.findChildren<QLabel*>().at(0)->movie() ? 1 : 0);
    const int needed = QFontMetrics(text->font()).horizontalAdvance(english);
    QVERIFY2(text->font().pointSize() == 16, qPrintable(text->font().toString()));
    QVERIFY2(text->width() >= needed, qPrintable(QString("%1 < %2").arg(text->width()).arg(needed)));
    QVERIFY(waiting.width() > 300);
    QVERIFY(waiting.height() >= 80);
    waiting.SetText(QString());
    QCOMPARE(waiting.width(), 300);
}

void tst_LogAndDialogs::aboutShowsTheVersion()
{
    AboutUs about;
    about.setVersion(QStringLiteral("V1.1.9"));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("label_2"))->text(), QStringLiteral("版本：V1.1.9"));
}

void tst_LogAndDialogs::backupName()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 59));
    QCOMPARE(DatabaseBackup::targetName(QStringLiteral("D:\\backups"), when),
             QStringLiteral("D:/backups/2024_03_05_09_07_HM-773XB.db3"));
}

void tst_LogAndDialogs::exitHookStopsWhatRunsFirst()
{
    FakeExitHook hook;
    QStringList order;
    const int run = ExitHook::addStopper([&] { order << QStringLiteral("run"); });
    const int removed = ExitHook::addStopper([&] { order << QStringLiteral("removed"); });
    const int calibration = ExitHook::addStopper([&] {
        order << QStringLiteral("calibration");
        QVERIFY(hook.codes.isEmpty());
    });
    ExitHook::removeStopper(removed);
    ExitHook::exitProgram(0);
    QCOMPARE(order, (QStringList{"calibration", "run"}));
    QCOMPARE(hook.codes, QList<int>{0});
    ExitHook::removeStopper(calibration);
    ExitHook::removeStopper(run);
}

void tst_LogAndDialogs::inputEndsIdleTime()
{
    InputIdleSource source;
    QWidget widget;
    widget.show();
    // Idle time after an input counts from that input at the latest: bounded
    // by the real time since just before it, however long this thread was
    // kept from running on a loaded machine.
    QTRY_VERIFY(source.idleMilliseconds() >= 200);
    QElapsedTimer sinceKey;
    sinceKey.start();
    QTest::keyClick(&widget, Qt::Key_A);
    QVERIFY(source.idleMilliseconds() <= sinceKey.elapsed());
    QTRY_VERIFY(source.idleMilliseconds() >= 200);
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(&widget, Qt::LeftButton);
    QVERIFY(source.idleMilliseconds() <= sinceClick.elapsed());
}

QTEST_MAIN(tst_LogAndDialogs)
#include "tst_LogAndDialogs.moc"
