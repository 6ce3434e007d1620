/*
 * Drives the 3D layout view and the layout editor through real widgets to check rendering,
 * rotation by mouse drags and the layout pictures that get saved. Each view comes from shown(),
 * which sizes it to 400 by 300, loads a shape and points, and waits until the window is exposed
 * before any framebuffer is grabbed. Images are compared only after both are converted to one
 * pixel format. initTestCase resets the test database and makes sure the texture file exists;
 * pictures moves that file aside and then puts it back. savedLayout fills a two-layer layout in
 * the editor, saves it, checks the stored record, picture and audit line, and checks that a
 * duplicate name is refused.
 */
#include "Layout.h"
#include "Layout3D.h"
#include "LayoutAdd.h"
#include "LayoutPicture.h"
#include "LayoutPlane.h"
#include "ModalDriver.h"
#include "MyGraphicsEllipseItem.h"
#include "RegistersFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

// The 3D layout view and the layout pictures saved from it; these need a GL
// context, so the test runs on a virtual X server.
class tst_Layout3D : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void originLabel();
    void drag_data();
    void drag();
    void pictures();
    void savedLayout();

private:
    // Returns null when the window is never exposed, so callers stop at QVERIFY(view) instead of
    // grabbing from a GL surface that was never shown.
    std::unique_ptr<Layout3D> shown(bool cylinder, const QList<LayoutPoint3D>& points);

    // Gives scripted answers to the code's prompts, such as the texts queued in savedLayout, and
    // records the messages shown; it is cleared before every test.
    ScriptedPrompt m_prompt;
    // Handed to the layout editor in savedLayout; it is rebuilt before each test with a freshly
    // added user as the current user.
    SystemContext m_context;
};

namespace {

// The buttons state stays set on both moves, as during a held drag, and is cleared only on
// release; from (100, 100) to (190, 100) the view receives moves at (145, 100) and then (190,
// 100).
void drag(QWidget* widget, Qt::MouseButton button, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The move arrives in steps, as a real drag does.
    const QPoint half = from + (to - from) / 2;
    for (QPoint at : {half, to}) {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Both sides are converted to RGB32 first, so a grab taken in another pixel format does not count
// as a difference; only the pixels decide.
bool differ(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) != b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void tst_Layout3D::initTestCase()
{
    QVERIFY(TestDatabase::reset());
    // The page writes the texture into the working folder.
    Layout page;
    // pictures relies on this file to draw the textured box and renames it for a while.
    QVERIFY(QFile::exists(QStringLiteral("Texture.jpg")));
}

void tst_Layout3D::init()
{
    m_prompt.clear();
    m_context = SystemContext();
    m_context.CurrentUser = TestDatabase::add(TestDatabase::user(QStringLiteral("操作员丙"), QStringLiteral("pw")));
}

std::unique_ptr<Layout3D> tst_Layout3D::shown(bool cylinder, const QList<LayoutPoint3D>& points)
{
    std::unique_ptr<Layout3D> view(new Layout3D);
    // The size fixes the projection: the label x of 200 in originLabel is half the width, and
    // pictures expects grabs of 400 by 300.
    view->resize(400, 300);
    view->SetLayout(cylinder, points);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// The label of a point at the origin sits 0.1 above it, seen from 24 units
// away under 45 degrees with a 9 degree field of view: (200, 144.37).
void tst_Layout3D::originLabel()
{
    auto view = shown(false, {{0.0f, 0.0f, 0.0f, QStringLiteral("CH101")}});
    QVERIFY(view);
    // The grab forces a paint, and labelPositions is read only after it; the second grab below
    // serves the same purpose.
    QVERIFY(!LayoutAdd::IsBlank(view->grabFramebuffer()));
    // The projected 144.37 lands on pixel row 144.
    QCOMPARE(view->labelPositions(), QList<QPoint>{QPoint(200, 144)});
    QCOMPARE(view->axisLength(), 1.8f);
    // A cylinder with no points: the axes shrink to 1.5, and after the next paint no label is
    // left.
    view->SetLayout(true, {});
    QCOMPARE(view->axisLength(), 1.5f);
    view->grabFramebuffer();
    QVERIFY(view->labelPositions().isEmpty());
}

void tst_Layout3D::drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<float>("tilt");
    QTest::addColumn<float>("turn");
    // Every drag starts at (100, 100). With the left button, the turn follows the horizontal move
    // and the tilt follows the vertical one, one degree per pixel: (190, 100) is 90 right and 0
    // down, and (130, 140) is 30 right and 40 down. The right button uses only the vertical 30, as
    // tilt; the middle button changes nothing.
    QTest::newRow("left, 90 to the right") << int(Qt::LeftButton) << QPoint(190, 100) << 0.0f << 90.0f;
    QTest::newRow("left, diagonal") << int(Qt::LeftButton) << QPoint(130, 140) << 40.0f << 30.0f;
    QTest::newRow("right only tilts") << int(Qt::RightButton) << QPoint(190, 130) << 30.0f << 0.0f;
    QTest::newRow("middle does nothing") << int(Qt::MiddleButton) << QPoint(190, 130) << 0.0f << 0.0f;
}

void tst_Layout3D::drag()
{
    QFETCH(int, button);
    QFETCH(QPoint, to);
    QFETCH(float, tilt);
    QFETCH(float, turn);
    auto view = shown(false, {});
    QVERIFY(view);
    const QImage before = view->grabFramebuffer();
    ::drag(view.get(), Qt::MouseButton(button), QPoint(100, 100), to);
    QCOMPARE(view->tilt(), tilt);
    QCOMPARE(view->turn(), turn);
    // The picture changes exactly when an angle has moved from zero, so the middle-button drag
    // must leave it untouched.
    QCOMPARE(differ(before, view->grabFramebuffer()), tilt != 0.0f || turn != 0.0f);
}

void tst_Layout3D::pictures()
{
    const QList<LayoutPoint3D> points{{0.5f, 0.0f, -0.5f, QStringLiteral("甲")}};
    QImage textured, box, cylinder;
    {
        auto view = shown(false, points);
        QVERIFY(view);
        QVERIFY(view->hasTexture());
        textured = view->grabFramebuffer();
        // Same view and points, switched to the cylinder shape.
        view->SetLayout(true, points);
        cylinder = view->grabFramebuffer();
    }
    // With the texture gone, the next view must draw the plain box; the file is put back right
    // after for the tests that follow.
    QVERIFY(QFile::rename(QStringLiteral("Texture.jpg"), QStringLiteral("Texture.keep")));
    {
        auto view = shown(false, points);
        QVERIFY(view);
        QVERIFY(!view->hasTexture());
        box = view->grabFramebuffer();
    }
    QVERIFY(QFile::rename(QStringLiteral("Texture.keep"), QStringLiteral("Texture.jpg")));
    QCOMPARE(textured.size(), QSize(400, 300));
    for (const QImage* image : {&textured, &box, &cylinder})
        QVERIFY(!LayoutAdd::IsBlank(*image));
    QVERIFY(differ(textured, box));
    QVERIFY(differ(textured, cylinder));
    // Written to the build folder for viewing, not compared.
    textured.save(QStringLiteral(HM_BINARY_DIR "/layout3d-textured.png"));
    box.save(QStringLiteral(HM_BINARY_DIR "/layout3d-plain.png"));
    // The label is drawn in red after the GL pass.
    int red = 0;
    for (int y = 0; y < textured.height(); ++y)
        for (int x = 0; x < textured.width(); ++x) {
            const QColor c = textured.pixelColor(x, y);
            // A pixel counts as red when red is above 120 and green and blue are both below 60;
            // more than 20 such pixels show that the label was drawn.
            red += c.red() > 120 && c.green() < 60 && c.blue() < 60;
        }
    QVERIFY(red > 20);
}

void tst_Layout3D::savedLayout()
{
    LayoutAdd editor;
    editor.SetSystemContext(&m_context);
    editor.resize(741, 583);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Two layers, each filled through pushButton_1 and pushButton_2 in the loop below.
    editor.findChild<QComboBox*>(QStringLiteral("comboBox_Num"))->setCurrentText(QStringLiteral("2"));
    for (int layer : {1, 2}) {
        // Two names per layer, one for each point added in the plane dialog, for example CH1 and
        // CH1b for layer 1.
        m_prompt.texts << QStringLiteral("CH%1").arg(layer) << QStringLiteral("CH%1b").arg(layer);
        // Handles the plane dialog that the button click opens modally: adds two points, moves the
        // second away from where it was added, then closes the dialog.
        ModalDriver<LayoutPlane> plane([](LayoutPlane* dialog) {
            dialog->Add_clicked();
            dialog->Add_clicked();
            dialog->items().last()->setPos(-150.0, 100.0);
            dialog->close();
        });
        editor.findChild<QPushButton*>(QStringLiteral("pushButton_%1").arg(layer))->click();
        // The plane dialog opened exactly once for each layer button.
        QCOMPARE(plane.handled(), 1);
    }
    typeText(editor.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("二层柜"));
    editor.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"保存成功!"});
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QList<Tool::Struct_Layout> stored;
    QVERIFY(Tool::getLayout(stored, QStringLiteral("二层柜")));
    QCOMPARE(stored.size(), 1);
    // Two layers of two points each give a stored point count of 4.
    QCOMPARE(stored.first().Number, QStringLiteral("4"));
    const QImage picture = LayoutPicture::toImage(stored.first().Image);
    // The stored picture has the view's size in device pixels, not logical pixels.
    QCOMPARE(picture.size(), editor.view()->size() * editor.view()->devicePixelRatioF());
    QVERIFY(!LayoutAdd::IsBlank(picture));
    QCOMPARE(editor.SavedName(), QStringLiteral("二层柜"));
    QCOMPARE(editor.SavedPicture().size(), picture.size());
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("布点图管理|添加布点图：二层柜"));
    // All four points from both layers have labels in the editor's view.
    QCOMPARE(editor.view()->labelPositions().size(), 4);
    // A change of shape reaches the view (the cylinder's axes are shorter).
    QCOMPARE(editor.view()->axisLength(), 1.8f);
    editor.findChild<QComboBox*>(QStringLiteral("comboBox_Shape"))->setCurrentText(QStringLiteral("圆柱体"));
    QCOMPARE(editor.view()->axisLength(), 1.5f);

    // The same name again is refused and the editor stays open.
    LayoutAdd again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    m_prompt.clear();
    typeText(again.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("二层柜"));
    again.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"名称重复，添加失败!"});
    QVERIFY(again.isVisible());
}

QTEST_MAIN(tst_Layout3D)
#include "tst_Layout3D.moc"
