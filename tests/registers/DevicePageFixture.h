#pragma once

#include "UnstarvedWaits.h"
#include "NoPageLeft.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "Tool.h"
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

// A widget of the page's form by its object name; a form without it stops
// the run, since every later check would read a null widget.
template <typename T>
T* child(QWidget& page, const char* name)
{
    T* widget = page.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Typed key by key, so the editor's validator sees every key.
inline void typeInto(QLineEdit* editor, const QString& text)
{
    editor->clear();
    QTest::keyClicks(editor, text);
}

// A stored setting as the settings table holds it.
inline QString setting(const char* key)
{
    QString text;
    Tool::getSystemSet(QLatin1String(key), text);
    return text;
}

// The pages that register an instrument and test its connection: each test
// starts from an emptied database with the operator logged in, and
// instrument time runs on a fast clock. `Page` has SetSystemContext,
// IsTestIdle, a model combo box, comboBox_Com, comboBox_BaudRate,
// pushButton_Test, pushButton_Connect and lineEdit_SerialNumber.
template <typename Page>
class DevicePageFixture
{
protected:
    DevicePageFixture() { Clock::setInstance(&m_clock); }
    ~DevicePageFixture() { Clock::setInstance(nullptr); }
    DevicePageFixture(const DevicePageFixture&) = delete;
    DevicePageFixture& operator=(const DevicePageFixture&) = delete;

    // For the test's init().
    void resetFixture()
    {
        QVERIFY(TestDatabase::reset());
        m_prompt.clear();
        m_context = SystemContext();
        m_context.CurrentUser = TestDatabase::user(QStringLiteral("操作员"), QStringLiteral("pw"));
    }

    std::unique_ptr<Page> openPage()
    {
        auto page = std::make_unique<Page>();
        page->SetSystemContext(&m_context);
        page->show();
        return page;
    }

    // A link path no other simulator of this test program has used.
    QString newPtyPath()
    {
        static int counter = 0;
        return m_dir.filePath(QStringLiteral("ttySIM%1").arg(++counter));
    }

    // Chooses the model and the port the test is to open, at 9600 baud.
    static void choose(Page& page, const char* modelBox, const QString& model, const QString& port)
    {
        child<QComboBox>(page, modelBox)->setCurrentText(model);
        child<QComboBox>(page, "comboBox_Com")->setCurrentText(port);
        child<QComboBox>(page, "comboBox_BaudRate")->setCurrentText(QStringLiteral("9600"));
    }

    // Runs the connection test and waits for its outcome. While the worker
    // runs, the page is busy and neither the model nor a second test can be
    // chosen.
    // With `silentFrom`, the link's opening and the instrument's answers are
    // real events in other threads, awaited as such (AwaitRealEvent) until
    // `silentFrom()` holds: the instrument has been sent a request it leaves
    // unanswered, and the wait that is meant to run out goes at the fast
    // pace. On a loaded machine an answer that comes late must not run out
    // a wait twenty times shorter than the driver's and fail an earlier step.
    static void runConnectionTest(Page& page, const char* modelBox, const std::function<bool()>& silentFrom = {})
    {
        std::unique_ptr<AwaitRealEvent> realEvents;
        if (silentFrom)
            realEvents = std::make_unique<AwaitRealEvent>();
        const auto idle = [&] {
            if (realEvents && silentFrom())
                realEvents.reset();
            return page.IsTestIdle();
        };
        child<QPushButton>(page, "pushButton_Test")->click();
        QVERIFY(!page.IsTestIdle());
        QVERIFY(!child<QComboBox>(page, modelBox)->isEnabled());
        QVERIFY(!child<QPushButton>(page, "pushButton_Test")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    }

    // After a test: its one message under `title`, the serial number it read
    // (or the one that was there), the indicator, and the model free again.
    void checkOutcome(Page& page, const char* modelBox, const QString& title, const QString& message,
                      const QString& serial, bool connected)
    {
        QCOMPARE(m_prompt.messages(), QStringList{message});
        QCOMPARE(m_prompt.shown.first().title, title);
        QCOMPARE(child<QLineEdit>(page, "lineEdit_SerialNumber")->text(), serial);
        QCOMPARE(child<QPushButton>(page, "pushButton_Connect")->text(),
                 connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        QVERIFY(child<QComboBox>(page, modelBox)->isEnabled());
    }

    // Points the page at its simulator.
    using Link = std::function<void(Page&, SimServer&)>;

    // Starts a test against a silent `model` and leaves the page while the
    // worker waits for the answer: the page waits for its worker, and the
    // outcome that comes after the page is gone is shown nowhere. Without a
    // link the simulator's pty is typed into comboBox_Com.
    void leaveDuringSilentTest(const char* modelBox, const QString& model, const Link& link = Link())
    {
        SimServer server(createSimInstrument(model));
        SimFaults faults;
        faults.silent = true;
        server.setFaults(faults);
        auto page = openPage();
        child<QComboBox>(*page, modelBox)->setCurrentText(model);
        if (link) {
            link(*page, server);
        } else {
            QVERIFY(server.openPty(newPtyPath()));
            child<QComboBox>(*page, "comboBox_Com")->setCurrentText(server.ptyPath());
        }
        child<QPushButton>(*page, "pushButton_Test")->click();
        QVERIFY(!page->IsTestIdle());
        QTRY_VERIFY(!server.requests().isEmpty());
        page.reset();
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt.messages(), QStringList());
    }

    // Removes the stored key `missing`, chooses `model` and leaves the page,
    // whose save then fails at that key: every other key of `keys` keeps the
    // value it had, so a new model never stands beside the old model's
    // settings, and the user hears of it. (Reading a missing key creates it,
    // so it is read only before.)
    void leaveWithAKeyMissing(const char* modelBox, const QString& model, const QString& missing,
                              const QStringList& keys)
    {
        QStringList before;
        for (const QString& key : keys)
            if (key != missing)
                before << setting(qPrintable(key));
        QVERIFY(!before.contains(model));
        QSqlQuery remove;
        remove.prepare(QStringLiteral("delete from SystemSet where Name = ?"));
        remove.addBindValue(missing);
        QVERIFY(remove.exec());
        QCOMPARE(remove.numRowsAffected(), 1);
        auto page = openPage();
        child<QComboBox>(*page, modelBox)->setCurrentText(model);
        page.reset();
        QStringList after;
        for (const QString& key : keys)
            if (key != missing)
                after << setting(qPrintable(key));
        QCOMPARE(after, before);
        QCOMPARE(m_prompt.messages().size(), 1);
        QVERIFY(m_prompt.messages().first().startsWith(QStringLiteral("本次操作无法记录，未作任何修改！")));
    }

    // With `stored` the model under `key` and in the session (`session`, the
    // context's model), chooses `chosen` on a disk that has no page for it
    // (NoPageLeft's `kind`): the change is refused with the database's
    // reason, and the session, the key and the page opened next keep
    // `stored`. Skips the row where that disk cannot be had.
    void changeModelWithoutRoom(const QString& kind, const char* modelBox, const char* key, const QString& stored,
                                const QString& chosen, QString& session)
    {
        QVERIFY(Tool::modifySystemSet(QLatin1String(key), stored));
        session = stored;
        auto page = openPage();
        NoPageLeft disk(kind);
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        QVERIFY(disk.ready());
        child<QComboBox>(*page, modelBox)->setCurrentText(chosen);
        page.reset();
        QCOMPARE(m_prompt.messages().size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^本次操作无法记录，未作任何修改！\\n数据库报告：\\S"))
                     .match(m_prompt.messages().first())
                     .hasMatch(),
                 qPrintable(m_prompt.messages().first()));
        QCOMPARE(setting(key), stored);
        QCOMPARE(session, stored);
        page = openPage();
        QCOMPARE(Tool::UntranslateText(child<QComboBox>(*page, modelBox)->currentText()), stored);
        page.reset();
    }

    ScriptedPrompt m_prompt;
    SystemContext m_context;
    FastClock m_clock{20};
    QTemporaryDir m_dir;
};
