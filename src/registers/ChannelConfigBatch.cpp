/*
 * Collects one set of channel settings to apply to many rows. SetDevice fills the type and unit
 * lists from the driver and must come first, because the type and range slots do nothing without a
 * driver. Choosing a type refills the range and wiring lists, and choosing a range enables the
 * coefficient fields the driver marks. OK packs everything into BatchValues in a fixed order
 * before accepting.
 */
#include "ChannelConfigBatch.h"

#include "Tool.h"
#include "collection/Collection.h"
#include "ui_ChannelConfigBatch.h"

#include <QRegExpValidator>

ChannelConfigBatch::ChannelConfigBatch(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelConfigBatch)
{
    ui->setupUi(this);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigBatch::pt_Cancel_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ChannelConfigBatch::pt_OK_clicked);
    connect(ui->comboBox_Type, &QComboBox::currentTextChanged, this, &ChannelConfigBatch::cb_Type_clicked);
    connect(ui->comboBox_Range, &QComboBox::currentTextChanged, this, &ChannelConfigBatch::cb_Range_clicked);
}

ChannelConfigBatch::~ChannelConfigBatch()
{
    delete ui;
}

QList<QLineEdit*> ChannelConfigBatch::coefficientEdits() const
{
    return {ui->lineEdit_A_C0, ui->lineEdit_B_C1, ui->lineEdit_C_C2, ui->lineEdit_D_C3,
            ui->lineEdit_R0_C4, ui->lineEdit_A4_C5, ui->lineEdit_B4_C6};
}

void ChannelConfigBatch::SetDevice(Collection* device)
{
    m_device = device;
    ui->comboBox_Type->clear();
    // Types are shown translated; cb_Type_clicked untranslates the shown text before asking the
    // driver for ranges and wiring.
    ui->comboBox_Type->addItems(Tool::TranslateList(device->GetTypeList(101)));
    ui->comboBox_Unit->clear();
    ui->comboBox_Unit->addItems(device->GetUnitList(QStringLiteral("All")));
    QList<QLineEdit*> edits = coefficientEdits();
    edits << ui->lineEdit_MX_B_M << ui->lineEdit_MX_B_B;
    for (QLineEdit* edit : edits)
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$")), edit));
    ui->lineEdit_MX_B_M->setText(QStringLiteral("1"));
    ui->lineEdit_MX_B_B->setText(QStringLiteral("0"));
}

void ChannelConfigBatch::cb_Type_clicked(const QString& text)
{
    if (!m_device)
        return;
    const QString type = Tool::UntranslateText(text);
    ui->comboBox_Range->clear();
    ui->comboBox_Wire->clear();
    ui->comboBox_Range->addItems(m_device->GetRangeList(type));
    ui->comboBox_Wire->addItems(Tool::TranslateList(m_device->GetWireList(type)));
}

void ChannelConfigBatch::cb_Range_clicked(const QString& text)
{
    if (!m_device)
        return;
    const QList<bool> flags = m_device->GetCoefficientFlags(Tool::UntranslateText(text));
    // Fewer than seven flags leave the fields as they are; otherwise flag k enables the k-th
    // coefficient edit, with A_C0 first.
    if (flags.size() <= 6)
        return;
    const QList<QLineEdit*> edits = coefficientEdits();
    for (int k = 0; k < edits.size(); ++k)
        edits.at(k)->setEnabled(flags.at(k));
}

void ChannelConfigBatch::pt_OK_clicked()
{
    // The reader of BatchValues depends on this order: six settings, then the seven coefficients
    // appended below, thirteen entries in all.
    BatchValues = QStringList{ui->comboBox_Type->currentText(), ui->comboBox_Range->currentText(),
                              ui->comboBox_Wire->currentText(), ui->lineEdit_MX_B_M->text(),
                              ui->lineEdit_MX_B_B->text(),      ui->comboBox_Unit->currentText()};
    for (QLineEdit* edit : coefficientEdits())
        BatchValues << edit->text();
    accept();
}

void ChannelConfigBatch::pt_Cancel_clicked()
{
    reject();
}
