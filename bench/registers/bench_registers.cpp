// Prints how fast the channel-configuration and layout registers respond:
// the layout page with 1, 10 and 100 stored layouts of about 1 MB of picture
// text each (construction and a double click), the editing steps of a
// 69-channel 7731B-VS configuration, and the frame time of the 3D view with
// six layers of 20 points.
//
// Usage: xvfb-run -a bench_registers   (runs in a temporary folder; the 3D
// view needs an X server with OpenGL: without one, or where the view fails,
// the benchmark says it skipped the 3D view and prints the rest)

#include "ChannelConfig.h"
#include "ChannelConfigAdd.h"
#include "ChannelConfigBatch.h"
#include "DatabaseFile.h"
#include "Layout.h"
#include "Layout3D.h"
#include "LayoutPicture.h"
#include "ModalDriver.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "collection/CreateCollectionDevice.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Median of a few runs, in milliseconds.
double timed(int runs, const std::function<void()>& work)
{
    // Runs work the given number of times and returns the middle of the sorted times: with five
    // runs the third fastest, with an even count the upper of the two middle ones. runs must be at
    // least 1, as ms.at() needs an element.
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms << timer.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

// Noise does not compress, so the PNG stays near its raw size.
QString bigPicture(quint32 seed)
{
    // Every pixel gets 24 random bits with the alpha byte forced to 0xff, so the 560 x 480 image
    // is opaque noise; the size of its text is left to LayoutPicture::fromImage and printed by the
    // caller.
    QImage image(560, 480, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
    }
    return LayoutPicture::fromImage(image);
}

void layoutPage(SystemContext& context)
{
    // One picture serves every stored layout, so the noise is made once however many layouts are
    // added.
    const QString picture = bigPicture(1);
    std::printf("layout picture text: %.2f MB\n", picture.size() / 1e6);
    // stored survives the passes, so each pass adds only the difference: one layout, then nine
    // more, then ninety, giving 1, 10 and 100.
    int stored = 0;
    for (int count : {1, 10, 100}) {
        // The adds of a pass run in one transaction; the lambda returns false on the first add
        // that fails, leaving the rest of that pass unadded.
        Tool::runInTransaction([&] {
            for (; stored < count; ++stored) {
                // Names are padded to three digits, so layout 7 is named 布点图007.
                Tool::Struct_Layout layout{QStringLiteral("布点图%1").arg(stored, 3, 10, QLatin1Char('0')),
                                           QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("20"), picture};
                if (!Tool::addLayout(layout))
                    return false;
            }
            return true;
        });
        std::unique_ptr<Layout> page;
        // Each of the five runs builds a fresh page and reset destroys the one before; the last
        // page built is the one the click below is timed on.
        const double build = timed(5, [&] {
            page.reset(new Layout);
            page->SetSystemContext(&context);
        });
        auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        // Selects row 0 and calls the handler for row 0, column 0 directly, the step the printout
        // reports as a double click.
        const double click = timed(5, [&] {
            table->selectRow(0);
            page->pt_TableWidget_clicked(0, 0);
        });
        QStringList names;
        // The names are timed on their own to set the database listing apart from the page's own
        // work.
        const double list = timed(5, [&] { Tool::getLayoutNames(names); });
        std::printf("layout page, %3d layouts: construction %7.2f ms, double click %7.2f ms (names read %6.2f ms)\n",
                    count, build, click, list);
    }
}

void channelEditor(SystemContext& context, ScriptedPrompt& prompt)
{
    std::unique_ptr<Collection> device(CreateCollectionDevice(QStringLiteral("7731B-VS")));
    Tool::Struct_ChannelConfig config;
    config.Mode = QStringLiteral("7731B-VS");
    config.Module = QStringLiteral("1,0,0,0,0,0");
    config.Number = 69;
    config.CompensationMode = QStringLiteral("内部补偿");

    // Nine keys in a [Standardizer] section, each with 69 values from 1 to 1.068 in steps of
    // 0.001, one for each channel of the configuration.
    QByteArray ini("[Standardizer]\n");
    for (const char* key : {"A_C0", "B_C1", "C_C2", "D_C3", "R0_C4", "A4_C5", "B4_C6", "MX_B_M", "MX_B_B"}) {
        QStringList values;
        for (int i = 0; i < 69; ++i)
            values << QString::number(1.0 + i * 1e-3, 'g', 8);
        ini += QByteArray(key) + '=' + values.join(QStringLiteral(", ")).toLatin1() + '\n';
    }
    // A relative path, so the file lands in the current folder, which main set to the temporary
    // one.
    QFile file(QStringLiteral("bench.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(ini);
    file.close();

    int saved = 0;
    QList<double> fill, edit, batch, import, save;
    for (int run = 0; run < 5; ++run) {
        // Each run saves under its own name, 七十通道0 to 七十通道4; the page at the end shows the first
        // of them.
        config.Name = QStringLiteral("七十通道%1").arg(run);
        ChannelConfigAdd editor;
        QElapsedTimer timer;
        timer.start();
        editor.SetChannelConfig(device.get(), config);
        fill << timer.nsecsElapsed() / 1e6;

        timer.restart();
        // A double click on the label cell of row 40 followed by a click on row 41, timed as the
        // cell editor step.
        editor.tw_cellDoubleClicked(40, ChannelConfigAdd::ColLabel);
        editor.tw_cellClicked(41, ChannelConfigAdd::ColLabel);
        edit << timer.nsecsElapsed() / 1e6;

        // Pressed before the batch, which, as the comment below says, then applies to every
        // channel.
        editor.findChild<QPushButton*>(QStringLiteral("pushButton_All"))->click();
        // Set up before the batch button is pressed, so the ChannelConfigBatch dialog it opens is
        // confirmed with OK and the batch time includes the dialog.
        ModalDriver<ChannelConfigBatch> confirm([](ChannelConfigBatch* dialog) { dialog->pt_OK_clicked(); });
        timer.restart();
        editor.pt_Batch_clicked();
        batch << timer.nsecsElapsed() / 1e6;
        // The batch made every channel a thermocouple; channel 69 measures pressure.
        auto* table = editor.findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
        // Row 68 is channel 69, as rows are 0-based.
        table->item(68, ChannelConfigAdd::ColType)->setText(QStringLiteral("压力"));
        table->item(68, ChannelConfigAdd::ColRange)->setText(QStringLiteral("Auto"));
        table->item(68, ChannelConfigAdd::ColUnit)->setText(QStringLiteral("Pa"));

        // The file name is queued on the scripted prompt before the import, which asks for the
        // file to read.
        prompt.files.enqueue(QStringLiteral("bench.ini"));
        timer.restart();
        editor.pt_Import_clicked();
        import << timer.nsecsElapsed() / 1e6;

        timer.restart();
        editor.pt_Save_clicked();
        save << timer.nsecsElapsed() / 1e6;
        // Counts the runs whose dialog ended Accepted after the save.
        saved += editor.result() == QDialog::Accepted;
    }
    auto median = [](QList<double> ms) {
        std::sort(ms.begin(), ms.end());
        return ms.at(ms.size() / 2);
    };
    std::printf("7731B-VS, 69 channels (%d of 5 saved): fill %6.2f ms, cell editor %6.2f ms, batch %6.2f ms "
                "(dialog included), INI import %6.2f ms, save %6.2f ms\n",
                saved, median(fill), median(edit), median(batch), median(import), median(save));

    ChannelConfig page;
    page.SetSystemContext(&context);
    std::printf("7731B-VS, 69 channels: shown on the page %6.2f ms\n",
                timed(5, [&] { page.ShowChannelConfig(QStringLiteral("七十通道0")); }));
}

// Whether the platform gives an OpenGL context that can be made current
// (offscreen without an X server gives none).
bool openGlWorks()
{
    // False when the context cannot be created, the offscreen surface made with its format is
    // invalid, or the context cannot be made current on it.
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    return surface.isValid() && context.makeCurrent(&surface);
}

// The 3D view is timed in a process of its own: a platform whose OpenGL
// fails inside the view would otherwise end the benchmark with nothing
// printed after it.
void view3DApart()
{
    if (!openGlWorks()) {
        std::printf("3D view: skipped, the platform \"%s\" gives no OpenGL context (run under xvfb-run with "
                    "QT_QPA_PLATFORM=xcb)\n",
                    qPrintable(QGuiApplication::platformName()));
        return;
    }
    // Flushes what this process has buffered, so it appears before anything the child writes to
    // the same output.
    std::fflush(stdout);
    QProcess child;
    // The child writes straight to this process's output, so its timing line appears among the
    // others.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same program with --3d-view, which main sends to view3D alone.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--3d-view")});
    const bool finished = child.waitForFinished(120000);
    // Three outcomes count as failure: no end within 120000 ms (the two minutes of the message), a
    // crash, or a nonzero exit code.
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::printf("3D view: skipped, the view failed on the platform \"%s\" (%s)\n",
                    qPrintable(QGuiApplication::platformName()),
                    !finished ? "no frame within 2 minutes"
                              : child.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code not 0");
}

void view3D()
{
    QList<LayoutPoint3D> points;
    // 120 points labelled CH1 to CH120: in each layer x runs from -0.9 to 0.81 and z from 0.9 to
    // -0.81 in steps of 0.09, and the layers sit at y = 2/7 × (layer + 1) − 1, from about -0.714
    // to 0.714.
    for (int layer = 0; layer < 6; ++layer)
        for (int i = 0; i < 20; ++i)
            points.append({-0.9f + 0.09f * i, 2.0f / 7 * (layer + 1) - 1.0f, 0.9f - 0.09f * i,
                           QStringLiteral("CH%1").arg(layer * 20 + i + 1)});
    Layout3D view;
    view.resize(700, 400);
    view.SetLayout(false, points);
    view.show();
    // Gives the window up to 20 rounds of event processing to get a valid GL context before giving
    // up.
    for (int i = 0; i < 20 && !view.isValid(); ++i)
        QApplication::processEvents();
    if (!view.isValid()) {
        std::printf("3D view: skipped, the view got no GL context (run under xvfb-run)\n");
        return;
    }
    // One untimed grab first, so setting up the first frame does not count in the average.
    view.grabFramebuffer();
    const int frames = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        view.grabFramebuffer();
    std::printf("3D view, 6 layers of 20 points, 700 x 400: %.2f ms per grabbed frame (%d frames)\n",
                timer.nsecsElapsed() / 1e6 / frames, frames);
}

} // namespace

int main(int argc, char* argv[])
{
    BenchProcess::setUp();
    QApplication app(argc, argv);
    // The child started by view3DApart does only the 3D view and exits 0, so a failure inside the
    // view reaches the parent as a crash or another exit code.
    if (argc > 1 && QByteArray(argv[1]) == "--3d-view") {
        view3D();
        return 0;
    }
    QTemporaryDir dir;
    // The temporary folder becomes the current one, so relative files such as bench.ini are
    // written there.
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    if (!TestDatabase::reset())
        return 1;
    ScriptedPrompt prompt;
    SystemContext context;
    // The user is kept in the context that the layout page and the channel page receive.
    context.CurrentUser = TestDatabase::add(TestDatabase::user(QStringLiteral("bench"), QStringLiteral("pw")));
    channelEditor(context, prompt);
    view3DApart();
    layoutPage(context);
    // Closed while the temporary folder still exists; dir removes the folder when main returns.
    DatabaseFile::close();
    return 0;
}
