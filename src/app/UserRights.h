#pragma once

#include "Tool.h"

#include <QString>
#include <QVector>

class QWidget;

// The right flags that have a check box in the user forms, the role presets
// of those boxes, and the limits that keep a user from handing out rights he
// does not hold.
class UserRights
{
public:
    UserRights() = delete;

    using Flag = bool Tool::Struct_UesrManagement::*;
    struct Box
    {
        const char* name;  // the box is "checkBox_" + name
        Flag flag;
        const char* caption;  // column head of the user list
    };
    enum class Role { Administrator, Supervisor, Operator };
    enum class PresetScope { AllBoxes, KeepReportBoxes };

    // The 33 flags with a box, in record order (ExportWord has none).
    static const QVector<Box>& boxes();
    // The stored role words in the order they are offered.
    static QStringList roleWords();
    // The stored words of the roles a user of this role may hand out.
    static QStringList grantableRoles(const QString& role);
    // "主管" supervisor, "操作员" operator, any other word administrator.
    static Role presetRole(const QString& word);

    // Sets the boxes of form as the role gives. KeepReportBoxes leaves the
    // enabled state of the eight report download, delete and export boxes.
    static void applyPreset(QWidget* form, Role role, PresetScope scope);
    static void showFlags(QWidget* form, const Tool::Struct_UesrManagement& user);
    static void readFlags(const QWidget* form, Tool::Struct_UesrManagement& user);
    // Disables every box whose right granter lacks; with clearLacking such a
    // box is also unchecked. With ownRecord every unchecked box is disabled
    // too, so a user can only give up rights of his own.
    static void limitToGranter(QWidget* form, const Tool::Struct_UesrManagement& granter, bool clearLacking,
                               bool ownRecord);
    static void setAllRights(Tool::Struct_UesrManagement& user, bool value);
};
