#include "Layout.h"

#include "LayoutAdd.h"
#include "LayoutPicture.h"
#include "Pictures.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "ReplaceFile.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_Layout.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QImage>

namespace {
const char* const kTextureFile = "Texture.jpg";
} // namespace

Layout::Layout(QWidget* parent)
    : QWidget(parent), ui(new Ui::Layout)
{
    Pictures::init();
    ui->setupUi(this);
    provideTexture();
    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(1);
    table->setHorizontalHeaderLabels({tr("布点图名称")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(table, &QTableWidget::cellDoubleClicked, this, &Layout::pt_TableWidget_clicked);
    connect(ui->pushButton_NewBuilt, &QPushButton::clicked, this, &Layout::pt_Add_clicked);
    connect(ui->pushButton_Delete, &QPushButton::clicked, this, &Layout::pt_Delete_clicked);
    RefreshTable();
    ShowLayout();
}

Layout::~Layout()
{
    delete ui;
}

// The 3D view reads its texture from the working folder.
void Layout::provideTexture()
{
    const QString file = QString::fromLatin1(kTextureFile);
    if (QFile::exists(file))
        return;
    // Whole or not at all: a texture cut short by a full disk would stand
    // under the name and be taken for the real one at every later start.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ReplaceFile target(file);
    if (!buffer.open(QIODevice::WriteOnly)
        || !QImage(QStringLiteral(":/HMQR5800/Image/Texture.jpg")).save(&buffer, "JPG") || !target.open()
        || target.device()->write(jpeg) != jpeg.size() || !target.commit())
        qWarning() << "texture" << file << "not written:" << target.errorString();
}

void Layout::SetSystemContext(SystemContext* context)
{
    m_context = context;
    ui->pushButton_NewBuilt->setEnabled(m_context->CurrentUser.AddLayout);
    ui->pushButton_Delete->setEnabled(m_context->CurrentUser.DeleteLayout);
}

// Looking at a layout changes nothing: an entry that cannot be stored is
// named to the user on this page.
void Layout::audit(const QString& content)
{
    AuditedChange::noteShown(this, m_context ? m_context->CurrentUser.Name : QString(), tr("布点图管理"), content);
}

void Layout::RefreshTable()
{
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(0);
    QStringList names;
    Tool::getLayoutNames(names);
    table->setRowCount(names.size());
    for (int i = 0; i < names.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(names.at(i)));
        m_name = names.at(i);
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

void Layout::ShowLayout()
{
    ui->lineEdit_Name->setText(m_name);
    QList<Tool::Struct_Layout> list;
    if (m_name.isEmpty() || !Tool::getLayout(list, m_name) || list.isEmpty())
        return;
    m_picture = LayoutPicture::toPixmap(list.first().Image);
    showPicture();
}

void Layout::showPicture()
{
    if (m_picture.isNull())
        return;
    ui->label->setPixmap(m_picture.scaled(ui->label->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void Layout::pt_TableWidget_clicked(int row, int)
{
    const QList<QTableWidgetItem*> selected = ui->tableWidget->selectedItems();
    const QTableWidgetItem* item = selected.isEmpty() ? ui->tableWidget->item(row, 0) : selected.first();
    if (!item)
        return;
    m_name = item->text();
    ShowLayout();
    audit(tr("查看布点图：") + m_name);
}

void Layout::pt_Add_clicked()
{
    LayoutAdd editor;
    editor.SetSystemContext(m_context);
    if (editor.exec() != QDialog::Accepted)
        return;
    m_name = editor.SavedName();
    m_picture = editor.SavedPicture();
    ui->lineEdit_Name->setText(m_name);
    showPicture();
    RefreshTable();
}

void Layout::pt_Delete_clicked()
{
    // After the last listed layout was deleted the name still shows it; a
    // second deletion of it would only audit what did not happen.
    QStringList listed;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row)
        listed << ui->tableWidget->item(row, 0)->text();
    if (m_name.isEmpty() || !listed.contains(m_name)) {
        Prompt::instance().information(this, tr("警告"), tr("请先选择需要删除的文件!"));
        return;
    }
    if (Prompt::instance().question(this, tr("提示"), m_name + tr("是否删除?"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
        == QMessageBox::No)
        return;
    const QString deleted = m_name;
    // The deletion and its entry commit together; a layout removed
    // meanwhile is no deletion of ours.
    bool gone = false;
    const bool removed =
        Tool::changeAudited([&] { return gone = Tool::deleteLayout(deleted) && Tool::changedRows() > 0; },
                            m_context ? m_context->CurrentUser.Name : QString(), tr("布点图管理"),
                            tr("删除布点图：") + deleted);
    if (!removed) {
        if (gone)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, tr("警告"), tr("删除数据失败!"));
        return;
    }
    RefreshTable();
}

void Layout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showPicture();
}
