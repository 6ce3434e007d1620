/*
 * Draws a sensor layout in 3D with the fixed-function GL pipeline and records where each point's
 * label lands. SetLayout stores the shape and points and asks for a repaint. paintGL resets the GL
 * state every frame, then draws the axes, the box or cylinder, and the red spheres. It notes each
 * label position while drawing the spheres, and paints all labels with one QPainter over the GL
 * frame. initializeGL creates the texture and the two quadrics, which the destructor frees with
 * the context current; mouse drags change the two angles paintGL rotates by.
 */
#include "Layout3D.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>

#include <GL/glu.h>

namespace {
const char* const kTextureFile = "Texture.jpg";
// Vertical view angle in degrees; at the camera distance of 24 the visible half-height is about 24
// × tan(4.5°) ≈ 1.9 units, just wider than the -1..1 shapes.
constexpr float kFieldOfView = 9.0f;
} // namespace

Layout3D::Layout3D(QWidget* parent)
    : QOpenGLWidget(parent)
{
}

Layout3D::~Layout3D()
{
    // Hidden first: on platforms whose GL surfaces are windows of their own
    // (offscreen), freeing the context delivers a paint event to this widget
    // after its framebuffer is gone, and a shown widget would draw into it.
    hide();
    // No context means initializeGL never ran, so there is no texture or quadric to free; GL and
    // GLU deletions below act on the current context, hence makeCurrent.
    if (!context())
        return;
    makeCurrent();
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    if (m_shape)
        gluDeleteQuadric(m_shape);
    if (m_axes)
        gluDeleteQuadric(m_axes);
    doneCurrent();
}

// Uses a throwaway context and offscreen surface, both destroyed on return, and checks three
// stages in order: creation, making it current, and a version query answered by the driver; the
// first failure fills why.
bool Layout3D::canRender(QString& why)
{
    QOpenGLContext context;
    if (!context.create()) {
        why = tr("无法创建OpenGL上下文（平台 %1）。").arg(QGuiApplication::platformName());
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        why = tr("OpenGL上下文无法使用（平台 %1）。").arg(QGuiApplication::platformName());
        return false;
    }
    const bool drawn = context.functions()->glGetString(GL_VERSION) != nullptr;
    context.doneCurrent();
    if (!drawn)
        why = tr("OpenGL驱动没有应答（平台 %1）。").arg(QGuiApplication::platformName());
    return drawn;
}

void Layout3D::SetLayout(bool cylinder, const QList<LayoutPoint3D>& points)
{
    m_cylinder = cylinder;
    m_points = points;
    update();
}

void Layout3D::mousePressEvent(QMouseEvent* event)
{
    m_lastPos = event->pos();
}

// One pixel of drag turns the scene by one degree.
void Layout3D::mouseMoveEvent(QMouseEvent* event)
{
    const int dx = event->x() - m_lastPos.x();
    const int dy = event->y() - m_lastPos.y();
    // Example: a left drag 10 pixels right and 5 down adds 10 to m_turn and 5 to m_tilt; a right
    // drag of the same adds only the 5.
    if (event->buttons() & Qt::LeftButton) {
        m_tilt += dy;
        m_turn += dx;
        update();
    } else if (event->buttons() & Qt::RightButton) {
        m_tilt += dy;
        update();
    }
    m_lastPos = event->pos();
}

void Layout3D::loadTexture()
{
    // Without a readable picture the shapes keep their plain colours.
    const QImage picture = QImage(QString::fromLatin1(kTextureFile)).convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        return;
    // m_texture stays 0 until here, which is what hasTexture and paintGL test.
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // QImage rows start on 4-byte boundaries, which is GL's default unpacking.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The min filter samples mipmaps, so glGenerateMipmap below is needed; without its levels the
    // texture is incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture.width(), picture.height(), 0, GL_RGB, GL_UNSIGNED_BYTE,
                 picture.constBits());
    glGenerateMipmap(GL_TEXTURE_2D);
}

void Layout3D::initializeGL()
{
    initializeOpenGLFunctions();
    loadTexture();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Both quadrics get smooth normals and texture coordinates, so the bound texture wraps
    // cylinders, disks and spheres.
    m_shape = gluNewQuadric();
    m_axes = gluNewQuadric();
    for (GLUquadric* q : {m_shape, m_axes}) {
        gluQuadricNormals(q, GLU_SMOOTH);
        gluQuadricTexture(q, GL_TRUE);
    }
}

void Layout3D::resizeGL(int, int)
{
    applyProjection();
}

void Layout3D::applyProjection()
{
    // GL works in device pixels: a 400 × 300 widget at ratio 2 gets an 800 × 600 viewport and
    // aspect ≈ 1.33; qMax keeps a zero height from dividing by zero.
    const qreal ratio = devicePixelRatioF();
    const int w = int(width() * ratio);
    const int h = int(height() * ratio);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, float(w) / float(qMax(h, 1)), 0.1, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Layout3D::paintGL()
{
    // The label painter of the previous frame leaves its own GL state; the
    // fixed-function state is set again for every frame.
    applyProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glUseProgram(0);
    if (m_texture)
        glEnable(GL_TEXTURE_2D);
    // Additive blending with depth test off: later shapes add to the colours already drawn, so the
    // box or cylinder does not cover the axes.
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -24.0f);
    glRotatef(m_tilt + 45.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(m_turn - 45.0f, 0.0f, 1.0f, 0.0f);

    DrawAxes();
    glColor3f(0.6f, 0.6f, 0.6f);
    if (m_cylinder)
        DrawCylinder();
    else
        DrawCube();
    glDisable(GL_BLEND);

    m_labelPositions.clear();
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    for (const LayoutPoint3D& point : m_points) {
        // Each point is reached by translating from the previous one, so the model-view matrix
        // ends at the point's absolute position without push and pop; labelPosition reads that
        // matrix.
        glTranslatef(point.x - px, point.y - py, point.z - pz);
        px = point.x;
        py = point.y;
        pz = point.z;
        glColor3f(1.0f, 0.0f, 0.0f);
        gluSphere(m_shape, 0.05, 26, 13);
        m_labelPositions.append(labelPosition());
    }
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);

    // One painter for all labels after the GL pass: a painter per label
    // would flush the GL pipeline once per point.
    if (m_points.isEmpty())
        return;
    glDisable(GL_TEXTURE_2D);
    QPainter painter(this);
    painter.setPen(Qt::red);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(8);
    painter.setFont(font);
    for (int i = 0; i < m_points.size(); ++i)
        painter.drawText(m_labelPositions.at(i), m_points.at(i).label);
}

// Projects a point 0.1 above the current sphere and turns GL's bottom-up device pixels into
// top-down widget coordinates: height 300, ratio 2 and window y 400 give 300 − 200 = 100. A failed
// projection gives the bottom-left corner.
QPoint Layout3D::labelPosition()
{
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    QMatrix4x4 mv, pr;
    for (int i = 0; i < 16; ++i) {
        // GL keeps its matrices column by column.
        mv(i % 4, i / 4) = float(modelView[i]);
        pr(i % 4, i / 4) = float(projection[i]);
    }
    QPointF window;
    const qreal ratio = devicePixelRatioF();
    if (!Project(mv, pr, QRect(viewport[0], viewport[1], viewport[2], viewport[3]), QVector3D(0.0f, 0.1f, 0.0f),
                 window))
        return QPoint(0, height());
    return QPoint(int(window.x() / ratio), int(height() - window.y() / ratio));
}

bool Layout3D::Project(const QMatrix4x4& modelView, const QMatrix4x4& projection, const QRect& viewport,
                       const QVector3D& point, QPointF& window)
{
    // After division by w, clip x and y of -1..1 map across the viewport: x 0 in an 800-wide
    // viewport lands at 400.
    const QVector4D v = projection * modelView * QVector4D(point, 1.0f);
    if (v.w() == 0.0f)
        return false;
    window.setX(viewport.x() + viewport.width() * (v.x() / v.w() + 1.0) / 2.0);
    window.setY(viewport.y() + viewport.height() * (v.y() / v.w() + 1.0) / 2.0);
    return true;
}

// An axis along local z: a shaft of radius 0.01 and length axisLength with its base closed, ending
// in a cone 0.06 long from radius 0.04 to a point.
void Layout3D::DrawAxis()
{
    const double length = axisLength();
    gluCylinder(m_axes, 0.01, 0.01, length, 32, 32);
    gluDisk(m_axes, 0.0, 0.01, 26, 13);
    glPushMatrix();
    glTranslated(0.0, 0.0, length);
    gluCylinder(m_axes, 0.04, 0.0, 0.06, 32, 32);
    gluDisk(m_axes, 0.0, 0.04, 26, 13);
    glPopMatrix();
}

void Layout3D::DrawAxes()
{
    glPushMatrix();
    glColor3f(0.6f, 0.6f, 0.6f);
    DrawAxis();
    glPopMatrix();

    glPushMatrix();
    // Rotating 90 degrees about y turns the z axis to x; -90 about x below turns it to y, the
    // magenta upward axis.
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    glColor3f(0.6f, 0.6f, 0.6f);
    DrawAxis();
    glPopMatrix();

    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glColor3f(1.0f, 0.0f, 1.0f);
    DrawAxis();
    glPopMatrix();
}

void Layout3D::DrawCylinder()
{
    glPushMatrix();
    // Local z now points up along y; two unit cylinders, y 0..1 and -1..0, closed by disks at both
    // ends, span -1..1 like the box and the layer heights.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    gluCylinder(m_shape, 1.0, 1.0, 1.0, 32, 32);
    glPushMatrix();
    glTranslated(0.0, 0.0, 1.0);
    gluDisk(m_shape, 0.0, 1.0, 26, 13);
    glPopMatrix();
    glTranslated(0.0, 0.0, -1.0);
    gluCylinder(m_shape, 1.0, 1.0, 1.0, 32, 32);
    gluDisk(m_shape, 0.0, 1.0, 26, 13);
    glPopMatrix();
}

void Layout3D::DrawCube()
{
    struct Corner
    {
        float x, y, z, s, t;
    };
    // Corners at ±1 with texture coordinates per face, so the box spans -1..1 on every axis.
    static const Corner faces[6][4] = {
        {{1, -1, 1, 0, 0}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 1, 1}, {1, -1, -1, 0, 1}},
        {{1, 1, 1, 1, 1}, {-1, 1, 1, 0, 1}, {-1, -1, 1, 0, 0}, {1, -1, 1, 1, 0}},
        {{1, -1, -1, 0, 0}, {-1, -1, -1, 1, 0}, {-1, 1, -1, 1, 1}, {1, 1, -1, 0, 1}},
        {{-1, 1, 1, 1, 1}, {-1, 1, -1, 0, 1}, {-1, -1, -1, 0, 0}, {-1, -1, 1, 1, 0}},
        {{1, 1, -1, 1, 1}, {1, 1, 1, 0, 1}, {1, -1, 1, 0, 0}, {1, -1, -1, 1, 0}},
        {{1, 1, -1, 1, 1}, {-1, 1, -1, 0, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}},
    };
    glBegin(GL_QUADS);
    for (const auto& face : faces) {
        for (const Corner& c : face) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x, c.y, c.z);
        }
    }
    glEnd();
}
