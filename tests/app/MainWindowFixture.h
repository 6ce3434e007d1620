#pragma once

#include "DatabaseFile.h"
#include "HMQR5800.h"
#include "Login.h"
#include "ModalDriver.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// Starts the main window the way the program does and logs in through the
// real login dialog.
inline HMQR5800* startMainWindow(const QString& name, const QString& password)
{
    ModalDriver<Login> login([=](Login* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("comboBox_UserName"))->setCurrentText(name);
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(password);
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
    });
    return new HMQR5800();
}

// The translations are built beside the program; the tests run elsewhere.
inline void copyTranslations()
{
    for (const char* name : {"ovhm_en.qm", "ovhm_zh.qm"}) {
        QFile::remove(QString::fromLatin1(name));
        QFile::copy(QStringLiteral(HM_BINARY_DIR "/src/app/") + QLatin1String(name), QString::fromLatin1(name));
    }
}
