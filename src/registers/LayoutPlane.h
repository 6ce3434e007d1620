#pragma once

#include "LayoutPoint.h"

#include <QDialog>
#include <QList>
#include <QPointF>

class MyGraphicsEllipseItem;
class MyGraphicsView;
class QAbstractGraphicsShapeItem;
class QGraphicsScene;
class QVBoxLayout;

// Places the sensor points of one layer on a 500 x 500 outline (a square
// for a box, a circle for a cylinder). Closing the window collects the
// points that lie on the outline; leaving by Escape collects nothing.
class LayoutPlane : public QDialog
{
    Q_OBJECT

public:
    explicit LayoutPlane(QWidget* parent = nullptr);

    void InitScene(bool square, const QList<LayoutPoint>& points);
    void AddPoint(const LayoutPoint& point);

    // Valid after the window was closed by its close button.
    QList<LayoutPoint> Points() const { return m_points; }
    bool Collected() const { return m_collected; }

    QGraphicsScene* scene() const { return m_scene; }
    QList<MyGraphicsEllipseItem*> items() const { return m_items; }

public slots:
    void Add_clicked();
    void Delete_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointF freeOffset(const QString& label) const;

    QVBoxLayout* m_layout = nullptr;
    bool m_square = true;
    QGraphicsScene* m_scene = nullptr;
    QAbstractGraphicsShapeItem* m_outline = nullptr;
    MyGraphicsView* m_view = nullptr;
    QList<LayoutPoint> m_points;
    QList<MyGraphicsEllipseItem*> m_items;
    bool m_collected = false;
};
