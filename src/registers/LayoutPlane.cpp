/*
 * Edits the points of one layer on a 2D scene: a square or round outline, add and delete buttons
 * beside it, and draggable labelled dots. InitScene must run once after construction, since it
 * creates the view, scene and outline and places the given points. Coordinates are fractions of
 * the outline's half-size from its centre; AddPoint maps them in, and closeEvent maps back the
 * dots still meeting the outline. m_items tracks the dots, so deletion and collection skip every
 * other item.
 */
#include "LayoutPlane.h"

#include "MyGraphicsEllipseItem.h"
#include "MyGraphicsView.h"
#include "Pictures.h"
#include "Prompt.h"

#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Half the outline's side: a coordinate of 1 is this many scene units from the centre.
constexpr double kHalf = 250.0;
const QString kDefaultLabel = QStringLiteral("CH101");

QFont labelFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(15);
    return font;
}
} // namespace

LayoutPlane::LayoutPlane(QWidget* parent)
    : QDialog(parent)
{
    Pictures::init();
    setWindowTitle(tr("布点图添加"));
    setWindowIcon(QIcon(QStringLiteral(":/HMQR5800/Image/Layout.png")));
    setFixedSize(750, 590);
    m_layout = new QVBoxLayout(this);
}

void LayoutPlane::InitScene(bool square, const QList<LayoutPoint>& points)
{
    m_square = square;
    m_view = new MyGraphicsView(this);
    m_view->setAcceptDrops(true);
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_layout->addWidget(m_view);

    auto* add = new QPushButton(tr("添加"));
    auto* remove = new QPushButton(tr("删除"));
    connect(add, &QPushButton::clicked, this, &LayoutPlane::Add_clicked);
    connect(remove, &QPushButton::clicked, this, &LayoutPlane::Delete_clicked);

    m_scene = new QGraphicsScene(this);
    // The view has not been laid out yet; the rectangle must at least hold
    // the outline and the buttons beside it.
    m_scene->setSceneRect(0, 0, qMax(m_view->width(), 640), qMax(m_view->height(), 520));
    const QRectF outline(0, 0, 2 * kHalf, 2 * kHalf);
    const QPen pen(Qt::red, 5);
    if (square)
        m_outline = m_scene->addRect(outline, pen, Qt::NoBrush);
    else
        m_outline = m_scene->addEllipse(outline, pen, Qt::NoBrush);

    int top = 0;
    for (QPushButton* button : {add, remove}) {
        button->setStyleSheet(QStringLiteral("font: 16pt '宋体';"));
        button->resize(70, 40);
        QGraphicsProxyWidget* proxy = m_scene->addWidget(button);
        proxy->setPos(550, top);
        top += 60;
    }
    m_view->setScene(m_scene);
    m_scene->clearFocus();
    for (const LayoutPoint& point : points)
        AddPoint(point);
}

void LayoutPlane::AddPoint(const LayoutPoint& point)
{
    auto* dot = new MyGraphicsEllipseItem;
    // The rectangle starts at the outline centre, so the dot's position is the offset: point (0.5,
    // -0.2) moves it by (125, -50).
    dot->setRect(kHalf, kHalf, 20, 20);
    dot->setBrush(QColor(0, 160, 230));
    dot->setAcceptHoverEvents(true);
    dot->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable);
    m_scene->addItem(dot);
    dot->moveBy(point.x * kHalf, point.y * kHalf);
    dot->label = point.label;
    m_items.append(dot);

    // A child of the dot, 20 units above it, so the label moves and is deleted with the dot.
    auto* text = new QGraphicsTextItem(point.label, dot);
    text->setFont(labelFont());
    text->setPos(kHalf, kHalf - 20);
    text->setFlag(QGraphicsItem::ItemIsMovable);
}

void LayoutPlane::Add_clicked()
{
    QString label = kDefaultLabel;
    // A cancelled input still adds a point, with the default label.
    if (!Prompt::instance().getText(this, tr("标签"), tr("请输入通道标签："), QLineEdit::Normal, label))
        label = kDefaultLabel;
    const QPointF offset = freeOffset(label);
    AddPoint({float(offset.x()), float(offset.y()), label});
}

// Every new point at the centre would hide the ones added before it under
// itself: the next point goes to the free place nearest the centre, inside
// the outline, where neither it nor its label covers another point or label.
QPointF LayoutPlane::freeOffset(const QString& label) const
{
    constexpr double kDot = 20.0;
    constexpr double kGrid = 20.0;
    constexpr double kGap = 5.0;
    QList<QRectF> taken;
    for (const MyGraphicsEllipseItem* dot : m_items)
        taken << dot->sceneBoundingRect().united(dot->childrenBoundingRect().translated(dot->pos()));
    QGraphicsTextItem probe(label);
    probe.setFont(labelFont());
    const QSizeF labelSize = probe.boundingRect().size();
    auto footprint = [&](const QPointF& offset) {
        const QRectF dot(kHalf + offset.x(), kHalf + offset.y(), kDot, kDot);
        const QRectF text(QPointF(kHalf + offset.x(), kHalf + offset.y() - 20), labelSize);
        return dot.united(text).adjusted(-kGap, -kGap, kGap, kGap);
    };
    // Grid places through the centre itself.
    const double first = -std::floor(kHalf / kGrid) * kGrid;
    QList<QPointF> candidates;
    // first is -floor(250 / 20) × 20 = -240, so offsets run from -240 to 230 in steps of 20.
    for (double dy = first; dy <= kHalf - kDot; dy += kGrid) {
        for (double dx = first; dx <= kHalf - kDot; dx += kGrid) {
            const QRectF area = footprint({dx, dy});
            const QPointF centre(dx + kDot / 2, dy + kDot / 2);
            // A square place keeps its padded area within the outline's left, top and bottom; a
            // round one keeps the dot's centre within 250 − 40 = 210 of the middle.
            const bool inside = m_square ? area.left() >= 0 && area.top() >= 0 && area.bottom() <= 2 * kHalf
                                         : std::hypot(centre.x(), centre.y()) <= kHalf - 2 * kDot;
            if (inside)
                candidates << QPointF(dx, dy);
        }
    }
    // Stable, so places at equal distance keep their row-by-row order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QPointF& a, const QPointF& b) {
        return std::hypot(a.x(), a.y()) < std::hypot(b.x(), b.y());
    });
    for (const QPointF& place : qAsConst(candidates)) {
        const QRectF area = footprint(place);
        const bool free = std::none_of(taken.cbegin(), taken.cend(),
                                       [&](const QRectF& other) { return other.intersects(area); });
        if (free)
            return QPointF(place.x() / kHalf, place.y() / kHalf);
    }
    return QPointF(0, 0);  // the outline is full: the centre, as before
}

void LayoutPlane::Delete_clicked()
{
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        auto* dot = qgraphicsitem_cast<MyGraphicsEllipseItem*>(item);
        // Any selected item that is not a dot this plane tracks is skipped.
        if (!dot || !m_items.contains(dot))
            continue;
        m_items.removeAll(dot);
        m_scene->removeItem(dot);
        delete dot;
    }
}

void LayoutPlane::closeEvent(QCloseEvent* event)
{
    m_points.clear();
    if (m_scene) {
        // Only dots the scene finds meeting the outline's shape are collected; dividing by kHalf
        // reverses AddPoint's mapping.
        for (QGraphicsItem* item : m_scene->collidingItems(m_outline, Qt::IntersectsItemShape)) {
            auto* dot = qgraphicsitem_cast<MyGraphicsEllipseItem*>(item);
            if (!dot || !m_items.contains(dot))
                continue;
            m_points.append({float(dot->pos().x() / kHalf), float(dot->pos().y() / kHalf), dot->label});
        }
    }
    // Marks that the points were read, which Collected reports to the caller.
    m_collected = true;
    QDialog::closeEvent(event);
}
