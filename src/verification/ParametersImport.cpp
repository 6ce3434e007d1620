/*
 * Stores a verification run from files the user picks, one per instrument. Choice buttons 1 to 4
 * open a file dialog and record the absolute path in slot k-1, showing only the file name in the
 * read-only edit. OK passes the paths of the first deviceCount slots to LoggedRunStore::save and
 * closes only when it reports no failure. SetSystemContext must come first, because it builds the
 * store and enables only the buttons the run's devices need.
 */
#include "ParametersImport.h"
#include "ui_ParametersImport.h"

#include "LoggedRunStore.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"

#include <QApplication>
#include <QFileInfo>

ParametersImport::ParametersImport(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ParametersImport>())
{
    ui->setupUi(this);
    // The save reads the chosen paths only; typing a name would look like a
    // choice and change nothing.
    for (QLineEdit* edit : {ui->lineEdit_Name1, ui->lineEdit_Name2, ui->lineEdit_Name3, ui->lineEdit_Name4})
        edit->setReadOnly(true);
    connect(ui->pushButton_Choice1, &QPushButton::clicked, this, &ParametersImport::pt_Set1_clicked);
    connect(ui->pushButton_Choice2, &QPushButton::clicked, this, &ParametersImport::pt_Set2_clicked);
    connect(ui->pushButton_Choice3, &QPushButton::clicked, this, &ParametersImport::pt_Set3_clicked);
    connect(ui->pushButton_Choice4, &QPushButton::clicked, this, &ParametersImport::pt_Set4_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersImport::pt_OK_clicked);
}

ParametersImport::~ParametersImport() = default;

void ParametersImport::SetSystemContext(SystemContext* context)
{
    m_context = context;
    m_store = std::make_unique<LoggedRunStore>(LoggedRunStore::fromContext(*context));
    const int n = m_store->deviceCount();
    // Button 1 stays enabled; two devices, for example, enable button 2 only.
    ui->pushButton_Choice2->setEnabled(n > 1);
    ui->pushButton_Choice3->setEnabled(n > 2);
    ui->pushButton_Choice4->setEnabled(n > 3);
}

QStringList ParametersImport::chosenPaths() const
{
    // The list always has four entries, empty where nothing was chosen.
    return QStringList(m_paths.begin(), m_paths.end());
}

void ParametersImport::pt_Set1_clicked() { choose(1); }
void ParametersImport::pt_Set2_clicked() { choose(2); }
void ParametersImport::pt_Set3_clicked() { choose(3); }
void ParametersImport::pt_Set4_clicked() { choose(4); }

void ParametersImport::choose(int k)
{
    const QString path = Prompt::instance().getOpenFileName(this, tr("选择文件"), QStringLiteral("./"),
                                                            QStringLiteral("Text files (*)"));
    // A cancelled dialog returns an empty path and leaves the earlier choice as it was.
    if (path.isEmpty())
        return;
    // The path is stored absolute, so a later change of working directory does not change which
    // file is read.
    m_paths[size_t(k - 1)] = QFileInfo(path).absoluteFilePath();
    QLineEdit* edits[] = {ui->lineEdit_Name1, ui->lineEdit_Name2, ui->lineEdit_Name3, ui->lineEdit_Name4};
    edits[k - 1]->setText(QFileInfo(path).fileName());
}

void ParametersImport::pt_OK_clicked()
{
    if (!m_store)
        return;
    QStringList paths;
    // Slots without a choice go to save as empty strings; save decides whether that is a failure.
    for (int i = 0; i < m_store->deviceCount() && i < int(m_paths.size()); ++i)
        paths << m_paths[size_t(i)];
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LoggedRunStore::Failure failure =
        m_store->save(paths, m_context->CurrentUser.Name, tr("数据验证"), tr("文件导入验证数据："));
    QApplication::restoreOverrideCursor();
    if (failure != LoggedRunStore::Failure::None) {
        Prompt::instance().information(this, tr("提示"), m_store->failureText(failure));
        return;
    }
    Prompt::instance().information(this, tr("提示"), tr("数据保存成功！"));
    accept();
}
