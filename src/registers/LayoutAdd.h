#pragma once

#include "LayoutPoint.h"
#include "LayoutPoint3D.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>

class Layout3D;
struct SystemContext;

namespace Ui {
class LayoutAdd;
}

// Creates a sensor layout: shape and layer count, the points of each layer
// placed in the layer plane editor, the 3D view of the result, saved as the
// rendered picture; or an imported picture named in DialogImage.
class LayoutAdd : public QDialog
{
    Q_OBJECT

public:
    explicit LayoutAdd(QWidget* parent = nullptr);
    ~LayoutAdd() override;

    void SetSystemContext(SystemContext* context);

    QString SavedName() const { return m_savedName; }
    QPixmap SavedPicture() const { return m_savedPicture; }
    // Null when no GL context could be made (see Layout3D::canRender).
    Layout3D* view() const { return m_view; }
    QList<LayoutPoint> layer(int index) const { return m_layers.at(index); }

    // The 3D points of the layers shown, each layer at its height.
    QList<LayoutPoint3D> Points3D() const;

    // Empty and the stored word for "none" (in either language) are no names.
    static bool IsRefusedName(const QString& name);
    // Why a picture named name was not added, once its transaction is
    // over: a name already stored, or the database's words (error).
    static QString AddRefusal(const QString& name, const QString& error);
    // A grab without a GL context is empty or of one colour.
    static bool IsBlank(const QImage& image);

public slots:
    void pt_Save_clicked();
    void pt_Import_clicked();
    void pt_PushButton1_clicked();
    void pt_PushButton2_clicked();
    void pt_PushButton3_clicked();
    void pt_PushButton4_clicked();
    void pt_PushButton5_clicked();
    void pt_PushButton6_clicked();
    void cb_Num_clicked(const QString& count);
    void cb_Shape_clicked(const QString& shape);

private:
    void EditLayer(int layer);
    void UpdateLayout3D();
    bool isBox() const;
    bool audit(const QString& name);

    Ui::LayoutAdd* ui;
    QString m_information;
    QString m_warning;
    QStringList m_counts;
    QStringList m_shapes;
    QString m_savedName;
    QPixmap m_savedPicture;
    Layout3D* m_view = nullptr;
    SystemContext* m_context = nullptr;
    std::array<QList<LayoutPoint>, 6> m_layers;
};
