/*
 * Ties each boxed right flag of the user record to a form check box found by object name, through
 * one static table of member pointers that every routine walks, so that table alone decides which
 * flags presets, display, reading and limiting touch. Presets and granter limits only change
 * checked and enabled states on a form. readFlags then copies the checked states back into a
 * record, so a caller applies presets or limits first and reads afterwards.
 */
#include "UserRights.h"

#include <QCheckBox>
#include <QWidget>

namespace {
using U = Tool::Struct_UesrManagement;

// Returns null when the form has no box of that object name, and every caller then skips the
// entry, so a form may carry only some of the boxes.
QCheckBox* box(const QWidget* form, const char* name)
{
    return form->findChild<QCheckBox*>(QStringLiteral("checkBox_") + QLatin1String(name));
}

// The seven delete rights that the operator preset withholds. DeleteUser is not among them because
// applyPreset handles it separately for every role.
bool isDeleteBox(UserRights::Flag flag)
{
    return flag == &U::DeleteChannel || flag == &U::DeleteAcquisition || flag == &U::DeleteVerify
           || flag == &U::DeleteLayout || flag == &U::DeleteVerification || flag == &U::DeletePrior
           || flag == &U::DeletePosteriori;
}

// The eight report rights: three downloads, three report deletions and both export formats. The
// three report deletions are also delete boxes, so an operator preset unchecks them even under
// KeepReportBoxes.
bool isReportBox(UserRights::Flag flag)
{
    return flag == &U::DownloadVerification || flag == &U::DownloadPrior || flag == &U::DownloadPosteriori
           || flag == &U::DeleteVerification || flag == &U::DeletePrior || flag == &U::DeletePosteriori
           || flag == &U::ExportPDF || flag == &U::ExportExcel;
}
}

const QVector<UserRights::Box>& UserRights::boxes()
{
    // Built once on first use and shared by every call. QT_TRANSLATE_NOOP only marks a caption for
    // translation in the UserQuery context and keeps the source text, so a caption has to be
    // translated where it is shown.
    static const QVector<Box> list = {
        {"SQLBackups", &U::SQLBackups, QT_TRANSLATE_NOOP("UserQuery", "数据库备份")},
        {"CompanyName", &U::CompanyName, QT_TRANSLATE_NOOP("UserQuery", "公司名称")},
        {"Language", &U::Language, QT_TRANSLATE_NOOP("UserQuery", "系统语言")},
        {"Accuracy", &U::Accuracy, QT_TRANSLATE_NOOP("UserQuery", "精度")},
        {"LockScreen", &U::LockScreen, QT_TRANSLATE_NOOP("UserQuery", "锁屏时间")},
        {"AddChannel", &U::AddChannel, QT_TRANSLATE_NOOP("UserQuery", "新建通道文件")},
        {"DeleteChannel", &U::DeleteChannel, QT_TRANSLATE_NOOP("UserQuery", "删除通道文件")},
        {"SaveAcquisition", &U::SaveAcquisition, QT_TRANSLATE_NOOP("UserQuery", "保存采集设备")},
        {"DeleteAcquisition", &U::DeleteAcquisition, QT_TRANSLATE_NOOP("UserQuery", "删除采集设备")},
        {"SaveVerify", &U::SaveVerify, QT_TRANSLATE_NOOP("UserQuery", "保存验证设备")},
        {"DeleteVerify", &U::DeleteVerify, QT_TRANSLATE_NOOP("UserQuery", "删除验证设备")},
        {"AddLayout", &U::AddLayout, QT_TRANSLATE_NOOP("UserQuery", "布点图添加")},
        {"DeleteLayout", &U::DeleteLayout, QT_TRANSLATE_NOOP("UserQuery", "布点图删除")},
        {"Parameters", &U::Parameters, QT_TRANSLATE_NOOP("UserQuery", "数据验证")},
        {"PriorCalibration", &U::PriorCalibration, QT_TRANSLATE_NOOP("UserQuery", "验前校准")},
        {"PosterioriCalibration", &U::PosterioriCalibration, QT_TRANSLATE_NOOP("UserQuery", "验后校准")},
        {"VerificationReport", &U::VerificationReport, QT_TRANSLATE_NOOP("UserQuery", "查看验证报告")},
        {"PriorReport", &U::PriorReport, QT_TRANSLATE_NOOP("UserQuery", "查看验前校准报告")},
        {"PosterioriReport", &U::PosterioriReport, QT_TRANSLATE_NOOP("UserQuery", "查看验后校准报告")},
        {"DownloadVerification", &U::DownloadVerification, QT_TRANSLATE_NOOP("UserQuery", "下载验证报告")},
        {"DownloadPrior", &U::DownloadPrior, QT_TRANSLATE_NOOP("UserQuery", "下载验前校准报告")},
        {"DownloadPosteriori", &U::DownloadPosteriori, QT_TRANSLATE_NOOP("UserQuery", "下载验后校准报告")},
        {"DeleteVerification", &U::DeleteVerification, QT_TRANSLATE_NOOP("UserQuery", "删除验证报告")},
        {"DeletePrior", &U::DeletePrior, QT_TRANSLATE_NOOP("UserQuery", "删除验前校准报告")},
        {"DeletePosteriori", &U::DeletePosteriori, QT_TRANSLATE_NOOP("UserQuery", "删除验后校准报告")},
        {"ExportPDF", &U::ExportPDF, QT_TRANSLATE_NOOP("UserQuery", "导出格式-PDF")},
        {"ExportExcel", &U::ExportExcel, QT_TRANSLATE_NOOP("UserQuery", "导出格式-Excel")},
        {"AddUser", &U::AddUser, QT_TRANSLATE_NOOP("UserQuery", "添加用户")},
        {"QueryUser", &U::QueryUser, QT_TRANSLATE_NOOP("UserQuery", "查询用户")},
        {"ModifyUser", &U::ModifyUser, QT_TRANSLATE_NOOP("UserQuery", "修改用户")},
        {"DeleteUser", &U::DeleteUser, QT_TRANSLATE_NOOP("UserQuery", "删除用户")},
        {"ViewLog", &U::ViewLog, QT_TRANSLATE_NOOP("UserQuery", "查看审计日志")},
        {"DownloadLog", &U::DownloadLog, QT_TRANSLATE_NOOP("UserQuery", "下载审计日志")},
    };
    return list;
}

QStringList UserRights::roleWords()
{
    return {QStringLiteral("管理员"), QStringLiteral("主管"), QStringLiteral("操作员")};
}

QStringList UserRights::grantableRoles(const QString& role)
{
    const QStringList words = roleWords();
    // An administrator gets all three words, and a supervisor gets the supervisor and operator
    // words because mid(1) drops the first. An operator or any other word gets an empty list.
    if (role == words.at(0))
        return words;
    if (role == words.at(1))
        return words.mid(1);
    return {};
}

UserRights::Role UserRights::presetRole(const QString& word)
{
    if (word == QStringLiteral("主管"))
        return Role::Supervisor;
    if (word == QStringLiteral("操作员"))
        return Role::Operator;
    return Role::Administrator;
}

void UserRights::applyPreset(QWidget* form, Role role, PresetScope scope)
{
    for (const Box& entry : boxes()) {
        QCheckBox* check = box(form, entry.name);
        if (!check)
            continue;
        // Every box starts checked, and enabled unless the role is administrator. Traced through:
        // an administrator ends with all boxes checked and disabled. A supervisor ends with all
        // checked and enabled except DeleteUser, which is unchecked and disabled. An operator also
        // has the seven delete boxes unchecked and disabled.
        bool checked = true;
        bool enabled = role != Role::Administrator;
        if (entry.flag == &U::DeleteUser) {
            checked = role == Role::Administrator;
            enabled = false;
        } else if (isDeleteBox(entry.flag) && role == Role::Operator) {
            checked = false;
            enabled = false;
        }
        // The checked state is set on every box. KeepReportBoxes only skips the enabled state of
        // the report boxes.
        check->setChecked(checked);
        if (scope == PresetScope::AllBoxes || !isReportBox(entry.flag))
            check->setEnabled(enabled);
    }
}

void UserRights::showFlags(QWidget* form, const Tool::Struct_UesrManagement& user)
{
    for (const Box& entry : boxes())
        if (QCheckBox* check = box(form, entry.name))
            check->setChecked(user.*(entry.flag));
}

void UserRights::readFlags(const QWidget* form, Tool::Struct_UesrManagement& user)
{
    // Only flags with a box on the form are overwritten, taken from the checked state alone, so a
    // box that is disabled but checked still grants its right. ExportWord has no box and is set
    // true whatever the form shows.
    for (const Box& entry : boxes())
        if (const QCheckBox* check = box(form, entry.name))
            user.*(entry.flag) = check->isChecked();
    user.ExportWord = true;
}

void UserRights::limitToGranter(QWidget* form, const Tool::Struct_UesrManagement& granter, bool clearLacking,
                                bool ownRecord)
{
    for (const Box& entry : boxes()) {
        QCheckBox* check = box(form, entry.name);
        if (!check)
            continue;
        // Example: if the granter lacks ExportPDF and clearLacking is false, a checked ExportPDF
        // box stays checked but disabled, so readFlags still stores the right. With clearLacking
        // true the box is unchecked and the right is dropped.
        if (!(granter.*(entry.flag))) {
            if (clearLacking)
                check->setChecked(false);
            check->setEnabled(false);
        }
        // Runs after the granter test, so it also sees a box that was just unchecked there.
        if (ownRecord && !check->isChecked())
            check->setEnabled(false);
    }
}

void UserRights::setAllRights(Tool::Struct_UesrManagement& user, bool value)
{
    for (const Box& entry : boxes())
        user.*(entry.flag) = value;
    user.ExportWord = value;
}
