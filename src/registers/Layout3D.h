#pragma once

#include "LayoutPoint3D.h"

#include <QList>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QRect>

struct GLUquadric;

// The sensor layout in 3D: a textured box or cylinder, three axes and a red
// sphere with its label per point, drawn with the fixed-function pipeline.
// Dragging with the left button turns and tilts the scene, with the right
// button it only tilts. The texture is "Texture.jpg" of the working folder.
class Layout3D : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit Layout3D(QWidget* parent = nullptr);
    ~Layout3D() override;

    void SetLayout(bool cylinder, const QList<LayoutPoint3D>& points);

    // Whether a GL context can be made and used on this platform; `why`
    // tells the user otherwise. A view whose context fails is no use, and on
    // some platforms (offscreen under an X server) not safe to keep.
    static bool canRender(QString& why);

    float tilt() const { return m_tilt; }
    float turn() const { return m_turn; }
    float axisLength() const { return m_cylinder ? 1.5f : 1.8f; }
    bool hasTexture() const { return m_texture != 0; }
    // Where the last frame drew each label (start of its baseline).
    QList<QPoint> labelPositions() const { return m_labelPositions; }

    // The standard GLU projection of a point to window coordinates; false
    // when the point's w is 0.
    static bool Project(const QMatrix4x4& modelView, const QMatrix4x4& projection, const QRect& viewport,
                        const QVector3D& point, QPointF& window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void loadTexture();
    void applyProjection();
    void DrawAxes();
    void DrawAxis();
    void DrawCube();
    void DrawCylinder();
    QPoint labelPosition();

    bool m_cylinder = false;
    QList<LayoutPoint3D> m_points;
    QPoint m_lastPos;
    float m_tilt = 0.0f;
    float m_turn = 0.0f;
    unsigned m_texture = 0;
    GLUquadric* m_shape = nullptr;
    GLUquadric* m_axes = nullptr;
    QList<QPoint> m_labelPositions;
};
