/*
 * Builds a sensor layout either from points placed layer by layer or from an imported picture, and
 * stores it with an audit entry. The combo boxes decide which layer buttons work and clear layers
 * that no longer fit. EditLayer runs a LayoutPlane for one layer and copies its points back, and
 * UpdateLayout3D turns all layers into 3D points for the view. Saving grabs the view's frame and
 * adds record and audit entry in one transaction; importing hands the picture to DialogImage. Both
 * set SavedName and SavedPicture before accept.
 */
#include "LayoutAdd.h"

#include "DialogImage.h"
#include "Layout3D.h"
#include "LayoutPicture.h"
#include "LayoutPlane.h"
#include "Pictures.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_LayoutAdd.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>

LayoutAdd::LayoutAdd(QWidget* parent)
    : QDialog(parent), ui(new Ui::LayoutAdd)
{
    Pictures::init();
    ui->setupUi(this);
    m_information = tr("提示");
    m_warning = tr("警告");
    m_counts = QStringList{"1", "2", "3", "4", "5", "6"};
    m_shapes = QStringList{tr("正方体"), tr("圆柱体")};
    // Without a GL context the page stays usable for imported pictures and
    // says why the 3D view is missing.
    QString why;
    // Without usable GL m_view stays null, and every later use of it is guarded.
    if (Layout3D::canRender(why)) {
        m_view = new Layout3D;
        ui->verticalLayout->addWidget(m_view, 1);
    } else {
        auto* missing = new QLabel(tr("三维视图不可用：%1").arg(why), this);
        missing->setObjectName(QStringLiteral("label_No3D"));
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        ui->verticalLayout->addWidget(missing, 1);
    }

    connect(ui->comboBox_Shape, &QComboBox::currentTextChanged, this, &LayoutAdd::cb_Shape_clicked);
    connect(ui->comboBox_Num, &QComboBox::currentTextChanged, this, &LayoutAdd::cb_Num_clicked);
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &LayoutAdd::pt_Save_clicked);
    connect(ui->pushButton_Import, &QPushButton::clicked, this, &LayoutAdd::pt_Import_clicked);
    connect(ui->pushButton_1, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton1_clicked);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton2_clicked);
    connect(ui->pushButton_3, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton3_clicked);
    connect(ui->pushButton_4, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton4_clicked);
    connect(ui->pushButton_5, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton5_clicked);
    connect(ui->pushButton_6, &QPushButton::clicked, this, &LayoutAdd::pt_PushButton6_clicked);

    // Items are added after the connections so each box's first current text fires its slot: count
    // "1" enables only button 1, and the shape slot clears the layers and redraws the empty view.
    ui->comboBox_Num->addItems(m_counts);
    ui->comboBox_Shape->addItems(m_shapes);
}

LayoutAdd::~LayoutAdd()
{
    delete ui;
}

void LayoutAdd::SetSystemContext(SystemContext* context)
{
    m_context = context;
}

bool LayoutAdd::IsRefusedName(const QString& name)
{
    const QString none = QStringLiteral("空");
    // Compared with the source word, its translation through Tool::TranslateText and tr's
    // translation, so either language is refused.
    return name.isEmpty() || name == none || name == Tool::TranslateText(none) || name == tr("空");
}

QString LayoutAdd::AddRefusal(const QString& name, const QString& error)
{
    // A full disk refuses the row as surely as a name taken: only a name
    // that is stored is called taken.
    QList<Tool::Struct_Layout> same;
    // Only a lookup that succeeds and finds a row calls the name taken; otherwise the database
    // error explains the refusal.
    if (Tool::getLayout(same, name) && !same.isEmpty())
        return tr("名称重复，添加失败!");
    return AuditedChange::withReason(tr("添加失败!"), error);
}

bool LayoutAdd::IsBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    // Blank means every pixel equals the top-left one; the first differing pixel ends the scan.
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

bool LayoutAdd::isBox() const
{
    return ui->comboBox_Shape->currentText() == tr("正方体");
}

void LayoutAdd::cb_Num_clicked(const QString& count)
{
    QPushButton* const buttons[] = {ui->pushButton_1, ui->pushButton_2, ui->pushButton_3,
                                    ui->pushButton_4, ui->pushButton_5, ui->pushButton_6};
    // Example: count "3" enables buttons 1-3 and clears layers 4-6; text that is not a number
    // gives 0, disabling all and clearing all.
    const int n = count.toInt();
    for (int i = 1; i <= 6; ++i) {
        if (i > n) {
            m_layers[i - 1].clear();
            buttons[i - 1]->setEnabled(false);
        } else {
            buttons[i - 1]->setEnabled(true);
        }
    }
}

void LayoutAdd::cb_Shape_clicked(const QString&)
{
    // The layer editor's outline depends on the shape, so points placed for the other shape are
    // dropped.
    for (QList<LayoutPoint>& layer : m_layers)
        layer.clear();
    UpdateLayout3D();
}

void LayoutAdd::pt_PushButton1_clicked() { EditLayer(0); }
void LayoutAdd::pt_PushButton2_clicked() { EditLayer(1); }
void LayoutAdd::pt_PushButton3_clicked() { EditLayer(2); }
void LayoutAdd::pt_PushButton4_clicked() { EditLayer(3); }
void LayoutAdd::pt_PushButton5_clicked() { EditLayer(4); }
void LayoutAdd::pt_PushButton6_clicked() { EditLayer(5); }

void LayoutAdd::EditLayer(int layer)
{
    LayoutPlane plane;
    plane.setWindowModality(Qt::WindowModal);
    plane.open();
    // The layer's current points are passed in, so editing continues from them.
    plane.InitScene(isBox(), m_layers[layer]);
    plane.exec();
    // Escape collects nothing; the layer then keeps its points.
    if (plane.Collected())
        m_layers[layer] = plane.Points();
    UpdateLayout3D();
}

QList<LayoutPoint3D> LayoutAdd::Points3D() const
{
    const int n = ui->comboBox_Num->currentText().toInt();
    QList<LayoutPoint3D> points;
    for (int i = 0; i < n && i < 6; ++i) {
        // Layers spread evenly inside -1..1 without touching the ends: with n = 3 the heights are
        // -0.5, 0 and 0.5; a plane point's x stays x and its y becomes z.
        const float h = 2.0f / float(n + 1) * float(i + 1) - 1.0f;
        for (const LayoutPoint& p : m_layers[i])
            points.append({p.x, h, p.y, p.label});
    }
    return points;
}

void LayoutAdd::UpdateLayout3D()
{
    if (m_view)
        m_view->SetLayout(!isBox(), Points3D());
}

bool LayoutAdd::audit(const QString& name)
{
    // With no context the entry carries an empty user name.
    return Tool::appendAuditLog(m_context ? m_context->CurrentUser.Name : QString(), tr("布点图管理"),
                                tr("添加布点图：") + name);
}

void LayoutAdd::pt_Save_clicked()
{
    // Refreshed first so the grabbed frame shows the current layers.
    UpdateLayout3D();
    const QString name = ui->lineEdit_Name->text();
    if (IsRefusedName(name)) {
        Prompt::instance().information(this, m_warning, tr("名称不许为空!"));
        return;
    }
    int count = 0;
    // Layers above the chosen count were cleared by cb_Num_clicked, so only shown points are
    // counted.
    for (const QList<LayoutPoint>& layer : m_layers)
        count += layer.size();
    const QImage frame = m_view ? m_view->grabFramebuffer() : QImage();
    // Without a working GL context the grab comes back empty or black; such
    // a picture must not be stored as the layout.
    if (IsBlank(frame)) {
        Prompt::instance().information(this, m_warning, tr("布点图生成失败！"));
        return;
    }
    const QPixmap picture = QPixmap::fromImage(frame);
    Tool::Struct_Layout record;
    record.Name = name;
    record.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.Number = QString::number(count);
    record.Image = LayoutPicture::fromImage(frame);
    // The picture and the entry that records it commit together.
    bool added = false;
    // The && short-circuits, so the audit entry is written only after the record; added tells the
    // failures apart: record refused, explained by AddRefusal, or audit entry failed, handled by
    // AuditedChange::refuse.
    if (!Tool::runInTransaction([&] { return (added = Tool::addLayout(record)) && audit(name); })) {
        if (added)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, m_warning, AddRefusal(name, Tool::lastError()));
        return;
    }
    m_savedName = name;
    m_savedPicture = picture;
    Prompt::instance().information(this, m_information, tr("保存成功!"));
    accept();
}

void LayoutAdd::pt_Import_clicked()
{
    const QString path = Prompt::instance().getOpenFileName(this, tr("打开图片"), QDir::currentPath(),
                                                            QStringLiteral("Image Files (*.png *.jpg *.bmp)"));
    if (path.isEmpty())
        return;
    QImage image;
    QSize size;
    switch (LayoutPicture::readFile(path, image, size)) {
    case LayoutPicture::Load::Unreadable:
        Prompt::instance().information(this, m_warning, tr("打开图片失败！"));
        return;
    case LayoutPicture::Load::TooLarge:
        Prompt::instance().information(
            this, m_warning,
            tr("图片过大（%1 × %2 像素）：宽和高不能超过%3像素，总像素不能超过%4万，请缩小后再导入！")
                .arg(size.width())
                .arg(size.height())
                .arg(LayoutPicture::MaxSide)
                .arg(LayoutPicture::MaxPixels / 10000));
        return;
    case LayoutPicture::Load::Loaded:
        break;
    }
    DialogImage dialog;
    dialog.SetImage(QPixmap::fromImage(image));
    // The dialog writes its entry through this dialog's audit, so an imported picture is logged
    // like a drawn one.
    dialog.setAudit([this](const QString& name) { return audit(name); });
    dialog.open();
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_savedName = dialog.SavedName();
    // The saved picture is the image as read, not a rendering.
    m_savedPicture = QPixmap::fromImage(image);
    accept();
}
