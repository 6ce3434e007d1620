#pragma once

#include <QString>

class QTranslator;

// Finds the translation of a language in the working directory or, failing
// that, beside the program, and installs it in the application, together
// with Qt's own translation of its standard buttons and dialogs.
class Translations
{
public:
    Translations() = delete;

    // "ovhm_zh.qm" for "中文", "ovhm_en.qm" for anything else.
    static QString fileName(const QString& language);
    // Returns whether the program's file was loaded; without one the
    // interface keeps its Chinese source texts.
    static bool install(QTranslator& translator, const QString& language);
    // Also loads Qt's translation into qtTranslator: Chinese for "中文"; Qt's
    // own texts are English already, so English needs none.
    static bool install(QTranslator& translator, QTranslator& qtTranslator, const QString& language);
};
