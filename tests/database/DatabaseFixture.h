#pragma once

#include "DatabaseFile.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

// A fresh, empty program database on the default connection for every test
// function, copied from one template so the key derivation of a creation
// runs once per test program. Debug lines are captured while it lives.
class DatabaseFixture
{
public:
    static constexpr const char* Key = "fixture-key";
    static constexpr const char* Template = "template.db3";

    static void createTemplate()
    {
        QFile::remove(QLatin1String(Template));
        QString error;
        QVERIFY2(DatabaseFile::create(QLatin1String(Template), QLatin1String(Key), &error), qPrintable(error));
    }

    static void openFresh()
    {
        DatabaseFile::close();
        const QString path = QLatin1String(DatabaseFile::DefaultFileName);
        QFile::remove(path);
        QVERIFY(QFile::copy(QLatin1String(Template), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString error;
        QVERIFY2(DatabaseFile::open(path, QLatin1String(Key), QString(), &error), qPrintable(error));
        clearLines();
    }

    // Debug-level lines only: Qt's own warnings are not the layer's lines.
    static void captureLines()
    {
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtDebugMsg)
                lines() << message;
        });
    }

    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

    static void clearLines() { lines().clear(); }

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
