#pragma once

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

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
