#pragma once

#include "DatabaseFile.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Chinese text reaches a widget the way an input method delivers it.
inline void typeText(QWidget* widget, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->clear();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

inline QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

inline QStringList columnTexts(const QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << cellText(table, row, column);
    return texts;
}

inline QStringList rowTexts(const QTableWidget* table, int row, int from = 0)
{
    QStringList texts;
    for (int column = from; column < table->columnCount(); ++column)
        texts << cellText(table, row, column);
    return texts;
}

// Double-clicks a cell with the mouse, as the user does.
inline void doubleClickCell(QTableWidget* table, int row, int column)
{
    const QPoint centre = table->visualItemRect(table->item(row, column)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// The English translation the program builds beside itself.
class EnglishTexts
{
public:
    EnglishTexts()
    {
        QVERIFY(m_translator.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
        QCoreApplication::installTranslator(&m_translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs `write` with the database file closed when `closed`, and opens the
// file again after it: a write that fails must be reported, not pass.
template <typename Write>
void withDatabaseClosed(bool closed, Write write)
{
    if (closed)
        DatabaseFile::close();
    write();
    if (closed)
        QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key()));
}

// A register page built anew by page(), over an emptied database in which
// the operator is stored and logged in.
template <typename Page>
class RegisterPageFixture
{
protected:
    // For the test's init().
    void resetFixture(const QString& operatorName)
    {
        // The operator's password is hashed once per test program, not per test.
        QVERIFY(TestDatabase::resetFrom(QStringLiteral("operator-") + operatorName, [&] {
            TestDatabase::add(TestDatabase::user(operatorName, QStringLiteral("pw")));
        }));
        m_prompt.clear();
        m_context = SystemContext();
        m_context.CurrentUser = TestDatabase::stored(operatorName);
        QCOMPARE(m_context.CurrentUser.Name, operatorName);
        m_page.reset();
    }

    Page* page()
    {
        m_page.reset(new Page);
        m_page->SetSystemContext(&m_context);
        return m_page.get();
    }

    ScriptedPrompt m_prompt;
    SystemContext m_context;
    std::unique_ptr<Page> m_page;
};
