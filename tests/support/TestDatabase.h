#pragma once

#include "Tool.h"

#include <QList>
#include <QString>

#include <functional>

// A fresh encrypted working database "HM-773XB.db3" in the test's working
// directory, opened as the default connection, and users made for tests.
class TestDatabase
{
public:
    TestDatabase() = delete;

    // Removes any earlier file, creates and opens a new one. QVERIFY-able.
    static bool reset();
    // Like reset(), but the new file is a copy of a template database that
    // fill made once in this test program: users added there are hashed
    // once at the production cost, not again for every test. Templates are
    // told apart by name. QVERIFY-able.
    static bool resetFrom(const QString& templateName, const std::function<void()>& fill);
    static QString key();

    // A user of the role with every right, valid for a year.
    static Tool::Struct_UesrManagement user(const QString& name, const QString& password,
                                            const QString& role = QStringLiteral("管理员"));
    // Adds the user and returns the stored record (with its hashes).
    static Tool::Struct_UesrManagement add(const Tool::Struct_UesrManagement& user);
    static Tool::Struct_UesrManagement stored(const QString& name);

    // Every one of the 34 right flags.
    static void setAllRights(Tool::Struct_UesrManagement& user, bool value);

    static QList<Tool::Struct_AuditLog> audit();
    // The audit entries as "type|content".
    static QStringList auditLines();
};
