#include "ParametersImport.h"

#include "Prompt.h"
#include "ui_ParametersImport.h"

#include <QFileInfo>

ParametersImport::ParametersImport(QWidget* parent)
    : LoggedRunDialog(parent)
    , ui(new Ui::ParametersImport)
    , m_paths{QString(), QString(), QString(), QString()}
{
    ui->setupUi(this);
    connect(ui->pushButton_Choice1, &QPushButton::clicked, this, &ParametersImport::pt_Set1_clicked);
    connect(ui->pushButton_Choice2, &QPushButton::clicked, this, &ParametersImport::pt_Set2_clicked);
    connect(ui->pushButton_Choice3, &QPushButton::clicked, this, &ParametersImport::pt_Set3_clicked);
    connect(ui->pushButton_Choice4, &QPushButton::clicked, this, &ParametersImport::pt_Set4_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersImport::pt_OK_clicked);
}

ParametersImport::~ParametersImport()
{
    delete ui;
}

void ParametersImport::SetSystemContext(SystemContext* context)
{
    setUpRun(context);
    ui->pushButton_Choice2->setEnabled(m_deviceCount > 1);
    ui->pushButton_Choice3->setEnabled(m_deviceCount > 2);
    ui->pushButton_Choice4->setEnabled(m_deviceCount > 3);
}

void ParametersImport::choose(int k)
{
    const QString path =
        Prompt::instance().getOpenFileName(this, tr("选择文件"), QStringLiteral("./"), QStringLiteral("Text files (*)"));
    if (path.isEmpty())
        return;
    m_paths[k] = path;
    QLineEdit* edits[] = {ui->lineEdit_Name1, ui->lineEdit_Name2, ui->lineEdit_Name3, ui->lineEdit_Name4};
    edits[k]->setText(QFileInfo(path).fileName());
}

void ParametersImport::pt_Set1_clicked()
{
    choose(0);
}

void ParametersImport::pt_Set2_clicked()
{
    choose(1);
}

void ParametersImport::pt_Set3_clicked()
{
    choose(2);
}

void ParametersImport::pt_Set4_clicked()
{
    choose(3);
}

void ParametersImport::pt_OK_clicked()
{
    saveRun(m_paths.mid(0, m_deviceCount));
}

QString ParametersImport::mismatchMessage(const QDateTime& step) const
{
    return tr("采集数据不匹配，未能保存数据！") + QStringLiteral("\n") + step.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString ParametersImport::auditPrefix() const
{
    return tr("文件导入验证数据：");
}

void ParametersImport::announceSaved()
{
    Prompt::instance().information(this, m_info, tr("数据保存成功！"));
}
