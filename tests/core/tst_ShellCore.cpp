/*
 * Exercises three shell pieces through Qt Test: the busy dialog's fixed size, running animation
 * and replaceable text, its widening for a long text under a 16 pt style sheet, the exit hook
 * calling its stoppers newest first before the exit code reaches the fake hook, and the idle
 * source restarting its count on key and mouse input. Each slot builds its own objects. The
 * stoppers are removed at the end because the registry is reached through static calls and their
 * lambdas capture that function's locals by reference.
 */
#include "UnstarvedWaits.h"
#include "ExitHook.h"
#include "Fakes.h"
#include "InputIdleSource.h"
#include "QWaiting.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QtTest>

// The shell core's busy dialog, exit hook and idle source, which every page
// relies on.
class tst_ShellCore : public QObject
{
    Q_OBJECT

private slots:
    void busyDialog();
    void busyDialogGrowsToItsText();
    void exitHookStopsWhatRunsFirst();
    void inputEndsIdleTime();
};

void tst_ShellCore::busyDialog()
{
    QWaiting waiting;
    QCOMPARE(waiting.size(), QSize(300, 80));
    const QList<QLabel*> labels = waiting.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    // The order of findChildren is not relied on: the label holding a movie is the picture, and
    // the other one is the text.
    QLabel* picture = labels.at(0)->movie() ? labels.at(0) : labels.at(1);
    QLabel* text = picture == labels.at(0) ? labels.at(1) : labels.at(0);
    QVERIFY(picture->movie()->isValid());
    QVERIFY(picture->movie()->frameCount() > 1);
    QCOMPARE(picture->movie()->state(), QMovie::Running);
    QCOMPARE(text->text(), QStringLiteral("参数设置中，请稍等..."));
    waiting.SetText(QStringLiteral("文件下载中，请稍等..."));
    QCOMPARE(text->text(), QStringLiteral("文件下载中，请稍等..."));
    // A text that fits leaves the dialog at its base 300 by 80.
    QCOMPARE(waiting.size(), QSize(300, 80));
}

void tst_ShellCore::busyDialogGrowsToItsText()
{
    // The pages' style sheet gives the busy dialog their 16 pt font.
    QWidget page;
    page.setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
    QWaiting waiting(&page);
    const QString english = QStringLiteral("Setting parameters, please wait...");
    waiting.SetText(english);
    // The dialog is shown before measuring, so the inherited style sheet has been applied to the
    // label's font and size.
    waiting.show();
    QLabel* text = waiting.findChildren<QLabel*>().at(waiting.findChildren<QLabel*>().at(0)->movie() ? 1 : 0);
    const int needed = QFontMetrics(text->font()).horizontalAdvance(english);
    QVERIFY2(text->font().pointSize() == 16, qPrintable(text->font().toString()));
    QVERIFY2(text->width() >= needed, qPrintable(QString("%1 < %2").arg(text->width()).arg(needed)));
    QVERIFY(waiting.width() > 300);
    QVERIFY(waiting.height() >= 80);
    // Clearing the text shrinks the width back to the 300 base.
    waiting.SetText(QString());
    QCOMPARE(waiting.width(), 300);
}

void tst_ShellCore::exitHookStopsWhatRunsFirst()
{
    FakeExitHook hook;
    QStringList order;
    // Stoppers run newest first: calibration, then run. The removed one never runs, and
    // calibration sees no code recorded yet, so stoppers finish before the exit code is passed on.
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

void tst_ShellCore::inputEndsIdleTime()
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

QTEST_MAIN(tst_ShellCore)
#include "tst_ShellCore.moc"
