/*
 * Maps the Windows font families that the forms name onto WenQuanYi Zen Hei through Qt's font
 * substitution table.
 */
#include "Fonts.h"

#include <QFont>
#include <QStringList>

void Fonts::install()
{
    const QString zenHei = QStringLiteral("WenQuanYi Zen Hei");
    for (const QString& family : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Microsoft Yahei"),
                                  QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")})
        QFont::insertSubstitution(family, zenHei);
}
