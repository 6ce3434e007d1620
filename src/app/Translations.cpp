/*
 * Maps a language name to a translation file and installs it into the application, looking in the
 * working directory first and beside the program second. The two-translator overload first swaps
 * Qt's own translation, then hands over to the single-translator one.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

QString Translations::fileName(const QString& language)
{
    return language == QStringLiteral("中文") ? QStringLiteral("ovhm_zh.qm") : QStringLiteral("ovhm_en.qm");
}

bool Translations::install(QTranslator& translator, const QString& language)
{
    // The translator is taken out of the application before it is reloaded. It is installed again
    // at the end whether or not a load succeeded.
    QCoreApplication::removeTranslator(&translator);
    const QString name = fileName(language);
    bool loaded = false;
    if (QFileInfo::exists(name))
        loaded = translator.load(name);
    if (!loaded)
        loaded = translator.load(name, QCoreApplication::applicationDirPath());
    QCoreApplication::installTranslator(&translator);
    return loaded;
}

bool Translations::install(QTranslator& translator, QTranslator& qtTranslator, const QString& language)
{
    QCoreApplication::removeTranslator(&qtTranslator);
    if (language == QStringLiteral("中文")) {
        // An empty translator translates nothing, so a failed load leaves
        // Qt's texts in English rather than those of the last language.
        if (!qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            qDebug() << "Qt的中文翻译文件未找到：qtbase_zh_CN.qm";
    } else {
        // Loading an empty name drops any Chinese text held from before, so switching to English
        // brings back Qt's built-in texts.
        qtTranslator.load(QString());
    }
    QCoreApplication::installTranslator(&qtTranslator);
    return install(translator, language);
}
