#include "Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

QString Translations::fileName(const QString& language)
{
    return language == QStringLiteral("中文") ? QStringLiteral("ovhm_zh.qm") : QStringLiteral("ovhm_en.qm");
}

bool Translations::install(QTranslator& translator, const QString& language)
{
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
