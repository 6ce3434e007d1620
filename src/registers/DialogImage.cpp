/*
 * Builds its own form in code and shows the imported picture squeezed to 700 by 400. On save it
 * stores the full-size picture as a layout, together with its audit entry, in one transaction.
 * SetImage must come before saving, because the stored picture is whatever it last received.
 */
#include "DialogImage.h"

#include "LayoutAdd.h"
#include "LayoutPicture.h"
#include "Pictures.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "Tool.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogImage::DialogImage(QWidget* parent)
    : QDialog(parent)
{
    Pictures::init();
    setWindowTitle(tr("布点图添加"));
    setWindowIcon(QIcon(QStringLiteral(":/HMQR5800/Image/Layout.png")));
    setStyleSheet(QStringLiteral("font: 16pt '宋体';"));
    setFixedSize(720, 470);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("布点图名称")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("lineEdit_Name"));
    row->addWidget(m_name);
    auto* save = new QPushButton(tr("保存"));
    save->setObjectName(QStringLiteral("pushButton_Save"));
    row->addWidget(save);
    column->addLayout(row);
    m_pictureLabel = new QLabel;
    m_pictureLabel->setFixedSize(700, 400);
    column->addWidget(m_pictureLabel);
    connect(save, &QPushButton::clicked, this, &DialogImage::pt_Save_clicked);
}

void DialogImage::SetImage(const QPixmap& picture)
{
    m_picture = picture;
    // Only the shown copy is scaled, ignoring aspect ratio; m_picture keeps the original for
    // storing.
    m_pictureLabel->setPixmap(picture.scaled(700, 400, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void DialogImage::pt_Save_clicked()
{
    const QString name = m_name->text();
    if (LayoutAdd::IsRefusedName(name)) {
        Prompt::instance().information(this, tr("警告"), tr("名称不许为空!"));
        return;
    }
    Tool::Struct_Layout record;
    record.Name = name;
    record.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A new layout starts with number "0" and the current time as its timestamp.
    record.Number = QStringLiteral("0");
    record.Image = LayoutPicture::fromPixmap(m_picture);
    // A picture stored whose entry could not be is taken back.
    bool added = false;
    // added records whether the row was written, so a failed transaction can be traced to either
    // the audit entry or the store itself.
    if (Tool::runInTransaction([&] { return (added = Tool::addLayout(record)) && (!m_audit || m_audit(name)); })) {
        m_savedName = name;
        Prompt::instance().information(this, tr("提示"), tr("保存成功!"));
        accept();
    } else if (added) {
        // The store succeeded but the audit entry failed, which undid the store.
        AuditedChange::refuse(this);
    } else {
        Prompt::instance().information(this, tr("警告"), LayoutAdd::AddRefusal(name, Tool::lastError()));
    }
}
