/*
 * Tests a register page that lists stored layouts, the editor that builds or imports a layout, and
 * the per-layer plane editor. Each test builds its widgets directly and drives them through the
 * fixture's scripted prompt and modal drivers. init resets the fixture before every test, and
 * store seeds layouts straight through Tool::addLayout. Queues on m_prompt (answers, texts, files)
 * are filled before the action that pops them, and each ModalDriver is set up before the click
 * that opens its dialog. The helpers in the anonymous namespace build test pictures, including PNG
 * files whose header claims a size that their data does not hold.
 */
#include "UnstarvedWaits.h"
#include "DatabaseFile.h"
#include "DialogImage.h"
#include "FileRefusal.h"
#include "FileSizeSignal.h"
#include "Layout.h"
#include "Layout3D.h"
#include "LayoutAdd.h"
#include "LayoutPicture.h"
#include "LayoutPlane.h"
#include "NoPageLeft.h"
#include "ModalDriver.h"
#include "MyGraphicsEllipseItem.h"
#include "RegistersFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>

// The layout page, the layout editor without a GL context, the picture
// import and the layer plane editor.
class tst_Layout : public QObject, public RegisterPageFixture<Layout>
{
    Q_OBJECT

private slots:
    void init();
    void texture_data();
    void texture();
    void emptyPage();
    void listAndShow();
    void rights_data();
    void rights();
    void deletion_data();
    void deletion();
    void layerHeights_data();
    void layerHeights();
    void countAndShapeDrop();
    void editorWithoutGlContext();
    void escapeKeepsLayer();
    void saveRefusals_data();
    void saveRefusals();
    void import_data();
    void import();
    void importWithoutRoom_data();
    void importWithoutRoom();
    void storedHugePicture();
    void planeCollects_data();
    void planeCollects();
    void planeLabels_data();
    void planeLabels();
    void planeNewPointsSpreadOut_data();
    void planeNewPointsSpreadOut();
    void planeDelete();
    void planeReopens();

private:
    // Seeds one layout called name, with a 40 x 30 picture of colour, through Tool::addLayout
    // rather than through the page.
    void store(const QString& name, QColor colour);
    // Opens the plane dialog for a zero-based layer through its numbered button and adds points
    // dots, queueing one label per dot as L<layer+1>-<index>; layer 0 with 2 points gives L1-0 and
    // L1-1.
    void editLayer(LayoutAdd& editor, int layer, int points);
};

namespace {

// Bitwise CRC-32 as PNG chunks need it: start from all ones, fold in each byte low bit first, then
// invert; the mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
// XOR needs no branch.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out one PNG chunk: the data length as a big-endian 32-bit number (QDataStream's default
// order), then type and data, then the CRC of type plus data.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    chunk += type + data;
    QByteArray crc;
    QDataStream(&crc, QIODevice::WriteOnly) << crc32(type + data);
    return chunk + crc;
}

// A PNG that claims `size` in its header (one-bit grey) and carries only
// the start of its pixel data.
QByteArray pngHeader(const QSize& size)
{
    QByteArray ihdr;
    // IHDR fields in PNG order: width, height, bit depth 1, colour type 0, then compression,
    // filter and interlace methods, all 0.
    QDataStream(&ihdr, QIODevice::WriteOnly) << quint32(size.width()) << quint32(size.height()) << quint8(1)
                                             << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    // The small IDAT keeps the file tiny, while anything that reads only the header sees the full
    // claimed size.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
           + pngChunk("IDAT", QByteArray::fromHex("78da636000000002")) + pngChunk("IEND", QByteArray());
}

// Defaults to 40 x 30 to match the size checked in listAndShow; the white patch is only 5 x 5 at
// the top left, so the centre keeps the fill colour that centreOf reads back.
QImage filled(QColor colour, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, 5, 5, Qt::white);  // not of one colour
    return image;
}

// The middle pixel keeps the fill colour after scaling, so a test can tell which stored picture a
// label shows.
QColor centreOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

void tst_Layout::init()
{
    // Each test starts from a reset fixture with this operator, whom listAndShow expects to find
    // as the Operator of its audit entry.
    resetFixture(QStringLiteral("操作员乙"));
}

void tst_Layout::store(const QString& name, QColor colour)
{
    // The timestamp and number are fixed values that no test here checks.
    Tool::Struct_Layout layout{name, QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("3"),
                               LayoutPicture::fromImage(filled(colour))};
    QVERIFY(Tool::addLayout(layout));
}

void tst_Layout::texture_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("diskFull"); // at the first page; the next one finds room
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("existing one untouched") << QByteArray("a picture of our own") << false;
    QTest::newRow("missing, the disk full at first") << QByteArray() << true;
}

// A texture is written whole or not at all: one cut short would be kept as
// the real one from then on.
void tst_Layout::texture()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, diskFull);
    // Removing the file first stops one row from seeing a texture left behind by an earlier row.
    QFile::remove(QStringLiteral("Texture.jpg"));
    if (!existing.isEmpty())
        writeFile(QStringLiteral("Texture.jpg"), existing);
    // The first page() runs while the disk is full; the expected warning, carrying the refusal's
    // reason, is registered first so that QTest does not fail on it.
    if (diskFull) {
        FileSizeSignal::ignore(); // as the program's main does
        FileRefusal full(FileRefusal::fullDisk(), QDir::currentPath(), QStringLiteral("Texture.jpg"));
        // The directory listing is taken before the failed write and compared after it, so any
        // partial texture or temporary file left behind would show.
        const QStringList before = full.entries();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^texture \"Texture.jpg\" not written: \"%1\"$")
                                                                  .arg(full.reason())));
        QVERIFY(full.fillDisk());
        page();
        full.freeDisk();
        QCOMPARE(full.entries(), before);
    }
    // With room again, this page() must write the texture, so a failed attempt must not block
    // later ones.
    page();
    QFile file(QStringLiteral("Texture.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A newly written texture must decode as a whole 256 x 256 JPEG; an existing one must come
    // back byte for byte.
    if (existing.isEmpty()) {
        QImage texture;
        QVERIFY(texture.loadFromData(file.readAll(), "JPG"));
        QCOMPARE(texture.size(), QSize(256, 256));
    } else {
        QCOMPARE(file.readAll(), existing);
    }
}

void tst_Layout::emptyPage()
{
    // With nothing stored, the page shows no rows, no name and no picture, and opening it writes
    // no audit entry.
    Layout* p = page();
    QCOMPARE(p->findChild<QTableWidget*>(QStringLiteral("tableWidget"))->rowCount(), 0);
    QVERIFY(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text().isEmpty());
    QVERIFY(p->findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(TestDatabase::audit().isEmpty());
}

void tst_Layout::listAndShow()
{
    // Stored in this order; the names come back in the same order, and the page shows the last
    // one, 丙, until a row is chosen.
    store(QStringLiteral("甲"), Qt::red);
    store(QStringLiteral("乙"), Qt::green);
    store(QStringLiteral("丙"), Qt::blue);
    QStringList names;
    QVERIFY(Tool::getLayoutNames(names));
    QCOMPARE(names, (QStringList{"甲", "乙", "丙"}));

    Layout* p = page();
    // The page is shown at a fixed size so that the label has real geometry to scale the picture
    // to.
    p->resize(1003, 602);
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    auto* table = p->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(columnTexts(table, 0), names);
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("丙"));
    auto* label = p->findChild<QLabel*>(QStringLiteral("label"));
    QCOMPARE(centreOf(label->pixmap(Qt::ReturnByValue)), QColor(Qt::blue));
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), label->size());

    // Double-clicking the first row switches to 甲 and writes exactly one view entry; the stored
    // picture keeps 40 x 30 while only the display is scaled.
    doubleClickCell(table, 0, 0);
    QCOMPARE(p->currentName(), QStringLiteral("甲"));
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("甲"));
    QCOMPARE(centreOf(label->pixmap(Qt::ReturnByValue)), QColor(Qt::red));
    QCOMPARE(p->currentPicture().size(), QSize(40, 30));
    QCOMPARE(TestDatabase::auditLines(), QStringList{"布点图管理|查看布点图：甲"});
    QCOMPARE(TestDatabase::audit().first().Operator, QStringLiteral("操作员乙"));

    p->resize(800, 700);
    // QTRY_COMPARE polls, so a rescale that comes through the event loop after the resize is still
    // seen.
    QTRY_COMPARE(label->pixmap(Qt::ReturnByValue).size(), label->size());
}

void tst_Layout::rights_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::newRow("both") << true << true;
    QTest::newRow("without AddLayout") << false << true;
    QTest::newRow("without DeleteLayout") << true << false;
}

void tst_Layout::rights()
{
    QFETCH(bool, add);
    QFETCH(bool, remove);
    // The rights are set on the shared context before page() is called, and each button's enabled
    // state must equal its right.
    m_context.CurrentUser.AddLayout = add;
    m_context.CurrentUser.DeleteLayout = remove;
    Layout* p = page();
    QCOMPARE(p->findChild<QPushButton*>(QStringLiteral("pushButton_NewBuilt"))->isEnabled(), add);
    QCOMPARE(p->findChild<QPushButton*>(QStringLiteral("pushButton_Delete"))->isEnabled(), remove);
}

void tst_Layout::deletion_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("fault");  // "closed": no database; "audit": its entry refused
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("audits");
    QTest::addColumn<QString>("shownName");
    // With two stored, deletion acts on 乙, the one shown; answering No keeps both and writes no
    // audit entry.
    QTest::newRow("answered no") << 2 << QList<int>{QMessageBox::No} << "" << QStringList{"乙是否删除?"}
                                 << QStringList{"甲", "乙"} << QStringList{} << "乙";
    QTest::newRow("answered yes") << 2 << QList<int>{QMessageBox::Yes} << "" << QStringList{"乙是否删除?"}
                                  << QStringList{"甲"} << QStringList{"布点图管理|删除布点图：乙"} << "乙";
    // After 乙 is gone the second click asks about 甲, the one left; the name field is expected to
    // still read 乙.
    QTest::newRow("twice: the last remaining next")
        << 2 << QList<int>{QMessageBox::Yes, QMessageBox::Yes} << "" << QStringList{"乙是否删除?", "甲是否删除?"}
        << QStringList{} << QStringList{"布点图管理|删除布点图：乙", "布点图管理|删除布点图：甲"} << "乙";
    // Once the only layout is gone, a second click just warns to choose a file first and deletes
    // nothing.
    QTest::newRow("the only one, then again")
        << 1 << QList<int>{QMessageBox::Yes, QMessageBox::Yes} << ""
        << QStringList{"甲是否删除?", "请先选择需要删除的文件!"} << QStringList{}
        << QStringList{"布点图管理|删除布点图：甲"} << "甲";
    QTest::newRow("nothing stored") << 0 << QList<int>{QMessageBox::Yes} << ""
                                    << QStringList{"请先选择需要删除的文件!"} << QStringList{} << QStringList{} << "";
    // With the database closed around the click the deletion fails: the row stays and no audit
    // entry is written.
    QTest::newRow("database gone") << 1 << QList<int>{QMessageBox::Yes} << "closed"
                                   << QStringList{"甲是否删除?", "删除数据失败!"} << QStringList{"甲"} << QStringList{}
                                   << "甲";
    // A deletion whose entry cannot be written would leave no trace.
    // Refused as not recorded, with the database's words.
    QTest::newRow("audit entry refused") << 1 << QList<int>{QMessageBox::Yes} << "audit"
                                         << QStringList{"甲是否删除?", "本次操作无法记录，未作任何修改！\n数据库报告：disk full"}
                                         << QStringList{"甲"} << QStringList{} << "甲";
}

void tst_Layout::deletion()
{
    QFETCH(int, stored);
    QFETCH(QList<int>, answers);
    QFETCH(QString, fault);
    // Only the closed fault closes the database; the audit fault works through a trigger while the
    // database stays open.
    const bool closed = fault == QLatin1String("closed");
    QFETCH(QStringList, messages);
    QFETCH(QStringList, left);
    QFETCH(QStringList, audits);
    QFETCH(QString, shownName);
    const QStringList names{"甲", "乙"};
    // Seeds the first stored names in order: 1 gives 甲, 2 gives 甲 then 乙.
    for (int i = 0; i < stored; ++i)
        store(names.at(i), Qt::red);
    Layout* p = page();
    // The trigger is created after the page has loaded, so the listing works but any audit insert
    // aborts with 'disk full', the text the expected message quotes.
    if (fault == QLatin1String("audit"))
        QVERIFY(QSqlQuery().exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    // Each answer is queued just before its own click, so each confirmation pops the answer meant
    // for it.
    for (int answer : answers) {
        m_prompt.answers.enqueue(QMessageBox::StandardButton(answer));
        withDatabaseClosed(closed, [&] { p->pt_Delete_clicked(); });
    }
    // The messages must match in order; then the database, the table's first column and the audit
    // log must agree on what is left.
    QCOMPARE(m_prompt.messages(), messages);
    QStringList remaining;
    QVERIFY(Tool::getLayoutNames(remaining));
    QCOMPARE(remaining, left);
    QCOMPARE(columnTexts(p->findChild<QTableWidget*>(QStringLiteral("tableWidget")), 0), left);
    QCOMPARE(TestDatabase::auditLines(), audits);
    QCOMPARE(p->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), shownName);
}

void tst_Layout::editLayer(LayoutAdd& editor, int layer, int points)
{
    for (int i = 0; i < points; ++i)
        m_prompt.texts.enqueue(QStringLiteral("L%1-%2").arg(layer + 1).arg(i));
    // The driver runs once the plane dialog opens: each Add_clicked pops one queued label, and the
    // close lets the click below return.
    ModalDriver<LayoutPlane> plane([points](LayoutPlane* dialog) {
        for (int i = 0; i < points; ++i)
            dialog->Add_clicked();
        dialog->close();
    });
    editor.findChild<QPushButton*>(QStringLiteral("pushButton_%1").arg(layer + 1))->click();
    // Exactly one plane dialog must have opened for the click.
    QCOMPARE(plane.handled(), 1);
}

void tst_Layout::layerHeights_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<QList<float>>("heights");
    QTest::newRow("one layer") << 1 << QList<float>{0.0f};
    // Layer i of n is expected at (2i + 1 - n) / (n + 1): two layers give -1/3 and 1/3, six give
    // -5/7 to 5/7 in steps of 2/7.
    QTest::newRow("two layers") << 2 << QList<float>{-1.0f / 3, 1.0f / 3};
    QTest::newRow("six layers") << 6
                                << QList<float>{-5.0f / 7, -3.0f / 7, -1.0f / 7, 1.0f / 7, 3.0f / 7, 5.0f / 7};
}

void tst_Layout::layerHeights()
{
    QFETCH(int, layers);
    QFETCH(QList<float>, heights);
    LayoutAdd editor;
    // The count is set before any layer is edited, because buttons above the count stay disabled
    // (see countAndShapeDrop).
    editor.findChild<QComboBox*>(QStringLiteral("comboBox_Num"))->setCurrentText(QString::number(layers));
    for (int layer = 0; layer < layers; ++layer)
        editLayer(editor, layer, 1);
    const QList<LayoutPoint3D> points = editor.Points3D();
    QCOMPARE(points.size(), layers);
    for (int i = 0; i < layers; ++i) {
        // The heights are compared with a tolerance because thirds and sevenths are not exact in
        // float; a failure prints the height found.
        QVERIFY2(qAbs(points.at(i).y - heights.at(i)) < 1e-6f, qPrintable(QString::number(points.at(i).y)));
        QCOMPARE(points.at(i).label, QStringLiteral("L%1-0").arg(i + 1));
    }
}

void tst_Layout::countAndShapeDrop()
{
    LayoutAdd editor;
    auto* count = editor.findChild<QComboBox*>(QStringLiteral("comboBox_Num"));
    auto* shape = editor.findChild<QComboBox*>(QStringLiteral("comboBox_Shape"));
    // The editor opens with one layer and the cube shape, so the second layer's button is
    // disabled.
    QCOMPARE(count->currentText(), QStringLiteral("1"));
    QCOMPARE(shape->currentText(), QStringLiteral("正方体"));
    QVERIFY(!editor.findChild<QPushButton*>(QStringLiteral("pushButton_2"))->isEnabled());
    count->setCurrentText(QStringLiteral("6"));
    for (int layer = 0; layer < 6; ++layer)
        editLayer(editor, layer, 2);
    // Lowering the count to 3 keeps the points of layers 1 to 3, empties the rest, disables button
    // 4 and keeps button 3; Points3D then holds 3 x 2 = 6.
    count->setCurrentText(QStringLiteral("3"));
    for (int layer = 0; layer < 6; ++layer)
        QCOMPARE(editor.layer(layer).size(), layer < 3 ? 2 : 0);
    QVERIFY(!editor.findChild<QPushButton*>(QStringLiteral("pushButton_4"))->isEnabled());
    QVERIFY(editor.findChild<QPushButton*>(QStringLiteral("pushButton_3"))->isEnabled());
    QCOMPARE(editor.Points3D().size(), 6);
    // Changing the shape empties every layer.
    shape->setCurrentText(QStringLiteral("圆柱体"));
    for (int layer = 0; layer < 6; ++layer)
        QVERIFY(editor.layer(layer).isEmpty());
}

// This test runs on the offscreen platform without an X server (DISPLAY is
// cleared for it), where no GL context can be made: the editor opens without
// its 3D view, says why, refuses to save a 3D picture and still imports one.
void tst_Layout::editorWithoutGlContext()
{
    QString why;
    // canRender fails here and fills why; the editor then builds no view and no Layout3D child,
    // only a label giving the reason.
    QVERIFY(!Layout3D::canRender(why));
    LayoutAdd editor;
    editor.SetSystemContext(&m_context);
    QVERIFY(!editor.view());
    QVERIFY(!editor.findChild<Layout3D*>());
    auto* missing = editor.findChild<QLabel*>(QStringLiteral("label_No3D"));
    QVERIFY(missing);
    QCOMPARE(missing->text(), QStringLiteral("三维视图不可用：无法创建OpenGL上下文（平台 offscreen）。"));
    // Points and a name are given, so the save fails for lack of a picture rather than for a
    // missing name.
    editLayer(editor, 0, 2);
    typeText(editor.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("立体图"));
    editor.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{"布点图生成失败！"});
    QList<Tool::Struct_Layout> stored;
    QVERIFY(Tool::getLayout(stored, QString()));
    QVERIFY(stored.isEmpty());
}

void tst_Layout::escapeKeepsLayer()
{
    // Escape must drop the dot added in the second session, which leaves the two points from the
    // first.
    LayoutAdd editor;
    editLayer(editor, 0, 2);
    ModalDriver<LayoutPlane> plane([](LayoutPlane* dialog) {
        dialog->Add_clicked();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    editor.findChild<QPushButton*>(QStringLiteral("pushButton_1"))->click();
    QCOMPARE(plane.handled(), 1);
    QCOMPARE(editor.layer(0).size(), 2);
}

void tst_Layout::saveRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");
    // '空' and 'None' count as empty names in the Chinese and English texts; a real name gets past
    // that check and is refused only when the picture is grabbed.
    QTest::newRow("empty") << "" << false << "名称不许为空!";
    QTest::newRow("none") << "空" << false << "名称不许为空!";
    QTest::newRow("none in English") << "None" << true << "The name must not be empty!";
    QTest::newRow("no GL context") << "一号柜" << false << "布点图生成失败！";
}

// Offscreen there is no GL context: the grab is empty or black and must not
// become the stored picture.
void tst_Layout::saveRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, english);
    QFETCH(QString, message);
    // EnglishTexts exists only in the English row and lives to the end of the test, so the
    // editor's messages are in English.
    std::unique_ptr<EnglishTexts> texts(english ? new EnglishTexts : nullptr);
    LayoutAdd editor;
    editor.SetSystemContext(&m_context);
    // The editor is shown because the save grabs its view; after each refusal it must stay open,
    // with nothing stored or audited.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    typeText(editor.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), name);
    editor.findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QStringList names;
    QVERIFY(Tool::getLayoutNames(names));
    QVERIFY(names.isEmpty());
    QVERIFY(editor.isVisible());
    QVERIFY(TestDatabase::audit().isEmpty());
}

void tst_Layout::import_data()
{
    QTest::addColumn<QString>("file");    // empty: chooser cancelled
    QTest::addColumn<QStringList>("names");  // names typed in DialogImage, in order; empty: closed
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("cancelled") << "" << QStringList{} << QStringList{} << false;
    QTest::newRow("not a picture") << "broken.png" << QStringList{} << QStringList{"打开图片失败！"} << false;
    // 20,000 x 20,000 pixels claimed by a file of 70 bytes: refused from its
    // header, before anything is decoded.
    QTest::newRow("20000 x 20000 pixels")
        << "huge.png" << QStringList{}
        << QStringList{"图片过大（20000 × 20000 像素）：宽和高不能超过8000像素，总像素不能超过2400万，请缩小后再导入！"}
        << false;
    // Width 8001 breaks the per-side limit of 8000 on its own: 8001 x 10 is only 80,010 pixels,
    // far under the total limit.
    QTest::newRow("8001 pixels wide")
        << "wide.png" << QStringList{}
        << QStringList{"图片过大（8001 × 10 像素）：宽和高不能超过8000像素，总像素不能超过2400万，请缩小后再导入！"}
        << false;
    // The picture is valid but the naming dialog is rejected, so nothing is stored and the editor
    // is not accepted.
    QTest::newRow("dialog closed") << "plan.png" << QStringList{} << QStringList{} << false;
    // '空' is refused as empty and 旧图 as taken, both in the same dialog, before 平面图 is saved and
    // the editor accepted.
    QTest::newRow("none, taken, then a new name")
        << "plan.png" << QStringList{"空", "旧图", "平面图"}
        << QStringList{"名称不许为空!", "名称重复，添加失败!", "保存成功!"} << true;
}

void tst_Layout::import()
{
    QFETCH(QString, file);
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);
    QFETCH(bool, accepted);
    // 旧图 is stored first so that the taken-name row has a name to clash with.
    store(QStringLiteral("旧图"), Qt::gray);
    // 900 x 500 is inside both limits; its centre colour is checked again after the round trip
    // through storage.
    QImage plan = filled(QColor(10, 200, 30), QSize(900, 500));
    QVERIFY(plan.save(QStringLiteral("plan.png")));
    writeFile(QStringLiteral("broken.png"), "no picture");
    writeFile(QStringLiteral("huge.png"), pngHeader(QSize(20000, 20000)));
    writeFile(QStringLiteral("wide.png"), pngHeader(QSize(8001, 10)));
    // Leaving the file queue empty is how the cancelled row is scripted.
    if (!file.isEmpty())
        m_prompt.files.enqueue(file);
    LayoutAdd editor;
    editor.SetSystemContext(&m_context);
    editor.show();
    // Types and saves each name in turn; with no names the dialog is rejected, which is the closed
    // row.
    ModalDriver<DialogImage> naming([&](DialogImage* dialog) {
        for (const QString& name : names) {
            typeText(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), name);
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
        }
        if (names.isEmpty())
            dialog->reject();
    });
    editor.pt_Import_clicked();
    // value(0) returns an empty entry instead of failing when no prompt was shown.
    QCOMPARE(m_prompt.shown.value(0).title, QStringLiteral("打开图片"));
    QCOMPARE(m_prompt.messages(), messages);
    QCOMPARE(editor.result() == QDialog::Accepted, accepted);
    QList<Tool::Struct_Layout> stored;
    QVERIFY(Tool::getLayout(stored, QStringLiteral("平面图")));
    // Only a stored 平面图 counts; every refused row must leave neither the layout nor an audit
    // entry.
    QCOMPARE(stored.size(), accepted ? 1 : 0);
    if (!accepted) {
        QVERIFY(TestDatabase::audit().isEmpty());
        return;
    }
    const Tool::Struct_Layout& layout = stored.first();
    // An imported picture is stored with number 0, decodes to the same 900 x 500 image, and is
    // reported back through SavedName and SavedPicture.
    QCOMPARE(layout.Number, QStringLiteral("0"));
    QVERIFY(layout.Image.startsWith(QStringLiteral("AAAAAYlQTkcNChoK")));
    const QImage back = LayoutPicture::toImage(layout.Image);
    QCOMPARE(back.size(), QSize(900, 500));
    QCOMPARE(back.pixelColor(450, 250), QColor(10, 200, 30));
    QCOMPARE(editor.SavedName(), QStringLiteral("平面图"));
    QCOMPARE(editor.SavedPicture().size(), QSize(900, 500));
    QCOMPARE(TestDatabase::auditLines(), QStringList{"布点图管理|添加布点图：平面图"});
}

void tst_Layout::importWithoutRoom_data()
{
    QTest::addColumn<QString>("kind");
    // One row for each kind that NoPageLeft offers.
    for (const QString& kind : NoPageLeft::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// On a disk that takes not a page, a name that is taken is still named as
// such; a new one is refused with the database's reason, not as taken.
void tst_Layout::importWithoutRoom()
{
    QFETCH(QString, kind);
    store(QStringLiteral("旧图"), Qt::gray);
    QVERIFY(filled(QColor(10, 200, 30), QSize(900, 500)).save(QStringLiteral("plan.png")));
    m_prompt.files.enqueue(QStringLiteral("plan.png"));
    NoPageLeft disk(kind);
    // A kind that this system cannot provide skips the row instead of failing it.
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    LayoutAdd editor;
    editor.SetSystemContext(&m_context);
    editor.show();
    ModalDriver<DialogImage> naming([&](DialogImage* dialog) {
        // The taken name is tried first and the new name second; the dialog is then rejected
        // because neither was saved.
        for (const QString& name : {QStringLiteral("旧图"), QStringLiteral("平面图")}) {
            typeText(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), name);
            dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
        }
        dialog->reject();
    });
    editor.pt_Import_clicked();
    const QStringList messages = m_prompt.messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.first(), QStringLiteral("名称重复，添加失败!"));
    // The second message must carry the database's reason after the prefix; \S only checks that
    // the reason is not empty, since its wording depends on the kind.
    QVERIFY2(QRegularExpression(QStringLiteral("^添加失败!\\n数据库报告：\\S")).match(messages.last()).hasMatch(),
             qPrintable(messages.last()));
    QStringList names;
    QVERIFY(Tool::getLayoutNames(names));
    QCOMPARE(names, QStringList{"旧图"});
}

// A layout stored before pictures had limits (or written by another
// program) is not decoded into gigabytes on every visit of the page.
void tst_Layout::storedHugePicture()
{
    // Built in the stored form: a qint32 of 1, big-endian by QDataStream's default, then the
    // picture bytes, all as base64 text.
    QByteArray stored;
    QDataStream(&stored, QIODevice::WriteOnly) << qint32(1);
    stored += pngHeader(QSize(20000, 20000));
    Tool::Struct_Layout record;
    record.Name = QStringLiteral("巨图");
    record.Number = QStringLiteral("0");
    record.Image = QString::fromLatin1(stored.toBase64());
    // Tool::addLayout stores the record without the import's limits, so the page meets a picture
    // whose header claims 20000 x 20000.
    QVERIFY(Tool::addLayout(record));
    // toImage returns a null image for it, and the page shows the name with no picture.
    QVERIFY(LayoutPicture::toImage(record.Image).isNull());
    Layout page;
    page.SetSystemContext(&m_context);
    QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("巨图"));
    const QPixmap shown = page.findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue);
    QVERIFY(shown.isNull());
}

void tst_Layout::planeCollects_data()
{
    QTest::addColumn<bool>("square");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("collected");
    // A dot is 20 pixels; (x, y) moves its top-left corner by 250·x, 250·y
    // from the outline's centre.
    QTest::newRow("inside") << true << 0.3f << -0.4f << true;
    // x = -1.072 puts the top-left 268 pixels left of the centre, so the 20-pixel dot spans from
    // 268 to 248 pixels left; -1.2 puts it from 300 to 280.
    QTest::newRow("touching the left side") << true << -1.072f << 0.0f << true;
    QTest::newRow("outside on the left") << true << -1.2f << 0.0f << false;
    QTest::newRow("outside below") << true << 0.0f << 1.1f << false;
    // At (-0.95, -0.95) the dot sits 237.5 pixels up and left of the centre: inside a square
    // outline, outside a circle.
    QTest::newRow("square corner") << true << -0.95f << -0.95f << true;
    QTest::newRow("circle corner") << false << -0.95f << -0.95f << false;
    QTest::newRow("circle inside") << false << 0.5f << 0.5f << true;
}

void tst_Layout::planeCollects()
{
    QFETCH(bool, square);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, collected);
    LayoutPlane plane;
    plane.show();
    // The centre point is expected to be collected in every row; the tested point is added
    // directly, with no label prompt.
    plane.InitScene(square, {{0.0f, 0.0f, QStringLiteral("中心")}});
    plane.AddPoint({x, y, QStringLiteral("测点")});
    QCOMPARE(plane.items().size(), 2);
    // 65537 is QGraphicsItem::UserType + 1, so the added item is the custom dot type rather than a
    // stock ellipse.
    QCOMPARE(plane.items().last()->type(), 65537);
    plane.close();
    // Points are gathered on close, and only the dots inside the outline come back.
    QVERIFY(plane.Collected());
    QStringList labels;
    for (const LayoutPoint& p : plane.Points())
        labels << p.label;
    labels.sort();
    QCOMPARE(labels, collected ? (QStringList{"中心", "测点"}) : QStringList{"中心"});
    for (const LayoutPoint& p : plane.Points()) {
        if (p.label == QStringLiteral("测点")) {
            // A collected point must return the position it was added at, within float rounding.
            QVERIFY(qAbs(p.x - x) < 1e-5f);
            QVERIFY(qAbs(p.y - y) < 1e-5f);
        }
    }
}

void tst_Layout::planeLabels_data()
{
    QTest::addColumn<QString>("answer");  // null: cancelled
    QTest::addColumn<QString>("label");
    QTest::newRow("cancelled") << QString() << "CH101";
    QTest::newRow("typed") << "入口" << "入口";
    QTest::newRow("empty accepted") << "" << "";
}

void tst_Layout::planeLabels()
{
    QFETCH(QString, answer);
    QFETCH(QString, label);
    // A null string makes the prompt act as cancelled, so the default label is kept; an empty
    // string is accepted and kept as it is.
    m_prompt.texts.enqueue(answer.isNull() ? QString() : answer);
    LayoutPlane plane;
    plane.show();
    // An empty square scene, so the first point added goes to the centre, at x 0.
    plane.InitScene(true, {});
    plane.Add_clicked();
    QCOMPARE(m_prompt.shown.value(0).title, QStringLiteral("标签"));
    QCOMPARE(m_prompt.shown.value(0).text, QStringLiteral("请输入通道标签："));
    plane.close();
    QCOMPARE(plane.Points().size(), 1);
    QCOMPARE(plane.Points().first().label, label);
    QCOMPARE(plane.Points().first().x, 0.0f);
}

void tst_Layout::planeNewPointsSpreadOut_data()
{
    QTest::addColumn<bool>("square");
    QTest::addColumn<int>("count");
    QTest::newRow("square") << true << 30;
    QTest::newRow("circle") << false << 30;
}

void tst_Layout::planeNewPointsSpreadOut()
{
    QFETCH(bool, square);
    QFETCH(int, count);
    LayoutPlane plane;
    plane.show();
    // One point placed by hand off the centre: new points keep clear of it.
    plane.InitScene(square, {{0.3f, 0.3f, QStringLiteral("旧")}});
    // Each click pops one queued label; 30 new points plus the hand-placed one make 31 dots.
    for (int i = 0; i < count; ++i) {
        m_prompt.texts.enqueue(QStringLiteral("P%1").arg(i));
        plane.Add_clicked();
    }
    // No dot or label covers another one, as drawn.
    QList<QRectF> drawn;
    // A dot's drawn area is its own scene rectangle joined with its children's rectangle moved by
    // its position, so labels count too.
    for (const MyGraphicsEllipseItem* dot : plane.items())
        drawn << dot->sceneBoundingRect().united(dot->childrenBoundingRect().translated(dot->pos()));
    // Each pair is checked once (31 dots give 465 pairs), and a failure names both labels.
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j)
            QVERIFY2(!drawn.at(i).intersects(drawn.at(j)),
                     qPrintable(plane.items().at(i)->label + " " + plane.items().at(j)->label));
    plane.close();
    // Every point lies on the outline, so it is collected.
    const QList<LayoutPoint> points = plane.Points();
    QCOMPARE(points.size(), count + 1);
    for (const LayoutPoint& p : points)
        if (p.label == QStringLiteral("P0"))
            QCOMPARE(QPointF(p.x, p.y), QPointF(0, 0));  // the first goes to the centre
}

void tst_Layout::planeDelete()
{
    LayoutPlane plane;
    plane.show();
    plane.InitScene(true, {{0.1f, 0.1f, QStringLiteral("甲")}, {0.2f, 0.2f, QStringLiteral("乙")}});
    // Delete with nothing selected must leave both dots in place.
    plane.Delete_clicked();  // nothing selected
    QCOMPARE(plane.items().size(), 2);
    // Selecting the first dot, 甲, removes only that dot; the collected points then hold 乙 alone.
    plane.items().first()->setSelected(true);
    plane.Delete_clicked();
    QCOMPARE(plane.items().size(), 1);
    plane.close();
    QCOMPARE(plane.Points().size(), 1);
    QCOMPARE(plane.Points().first().label, QStringLiteral("乙"));
}

void tst_Layout::planeReopens()
{
    LayoutPlane plane;
    plane.show();
    plane.InitScene(false, {{0.4f, -0.2f, QStringLiteral("甲")}});
    MyGraphicsEllipseItem* dot = plane.items().first();
    // A point is placed at 250 times its coordinates: (0.4, -0.2) gives the position (100, -50).
    QVERIFY(qAbs(dot->pos().x() - 100.0) < 1e-3 && qAbs(dot->pos().y() + 50.0) < 1e-3);
    QCOMPARE(dot->label, QStringLiteral("甲"));
    // The dot's rectangle starts 250 pixels right of and below its position, so its scene top-left
    // is (350, 200).
    const QPointF corner = dot->mapToScene(dot->rect().topLeft());
    QVERIFY(qAbs(corner.x() - 350.0) < 1e-3 && qAbs(corner.y() - 200.0) < 1e-3);
    // Dragging the dot moves it; the collected point follows.
    dot->setPos(125.0, 25.0);
    plane.close();
    // From (125, 25) the collected point reads 125 / 250 = 0.5 and 25 / 250 = 0.1.
    QCOMPARE(plane.Points().first().x, 0.5f);
    QCOMPARE(plane.Points().first().y, 0.1f);
}

// QTEST_MAIN creates the application and runs the private slots in order, each _data slot
// supplying the rows for its test.
QTEST_MAIN(tst_Layout)
#include "tst_Layout.moc"
