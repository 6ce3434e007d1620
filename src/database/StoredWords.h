#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The stored words and the value lists the pages offer: no database, no
// state. A stored word is kept in the database in Chinese whatever the
// interface language and shown through the translation. Callers reach these
// through Tool, which forwards them.
class StoredWords
{
public:
    StoredWords() = delete;

    // A stored word as the interface shows it, and back; other texts pass
    // unchanged.
    static QString TranslateText(const QString& word);
    static QString UntranslateText(const QString& text);
    static QStringList TranslateList(const QStringList& words);
    static QStringList CollectionModels();
    static QStringList CriteriaModels();
    static QStringList FieldModels();
    // The quantity a unit measures ("温度", "压力", ...), translated.
    static QString UnitQuantity(const QString& unit);
    // The distinct units of a chart's series, the temperature unit first
    // when there are two; always at least two entries.
    static QStringList ChartUnits(const QStringList& units);
    static QStringList SerialPortNames();
    static QStringList DoubleListToText(int decimals, const QList<double>& values);
    static QList<double> TextListToDouble(const QStringList& texts);
};
