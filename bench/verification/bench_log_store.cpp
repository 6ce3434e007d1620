// Prints how long storing a 24-hour run from instrument logs takes: one
// 7731B-VS log of 40 channels (86,400 rows with check digits) and one
// project, then three such instruments and three projects. The whole save
// is timed: opening the logs, 86,400 steps of GetCSVData, the inserts and
// the commit.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_log_store [rows] [--no-tz]   (runs in a temporary folder)

#include "ParametersImport.h"
#include "SilentPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "hm7731scpi/SimScpi7731.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

Tool::Struct_ChannelConfig configOf(const QString& name, int count)
{
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Mode = QStringLiteral("7731B-VS");
    c.Number = count;
    for (int i = 0; i < count; ++i) {
        c.ChannelNumber << QString::number(i + 1);
        c.ChannelLabel << QStringLiteral("CH%1").arg(i + 1);
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("K");
        c.ChannelWire << QStringLiteral("二线制");
        c.MX_B_M << QStringLiteral("-1000");
        c.MX_B_B << QStringLiteral("0");
        for (QStringList* k : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *k << QStringLiteral("0");
        c.ChannelUnit << QStringLiteral("℃");
    }
    return c;
}

double store(int instruments, int projects, int rows, const QString& logPath)
{
    TestDatabase::reset();
    SystemContext context;
    context.CurrentUser.Name = QStringLiteral("bench");
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0, 0));
    context.Start = start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    context.End = start.addSecs(rows - 1).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int d = 0; d < instruments; ++d) {
        Tool::Struct_AcquisitionDevice device;
        device.Number = d + 1;
        device.Mode = QStringLiteral("7731B-VS");
        device.ScanInterval = 1;
        context.DeviceList << device;
        context.ConfigList << configOf(QStringLiteral("cfg"), 40);
        context.CalibrationSource << QStringLiteral("空");
        for (int i = 0; i < 40; ++i) {
            RunChannel channel;
            channel.DeviceIndex = d;
            channel.ProjectIndex = (d * 40 + i) * projects / (40 * instruments);
            channel.State = QStringLiteral("未校准");
            channel.Offset = QStringLiteral("0.0");
            channel.Number = QStringLiteral("%1-%2").arg(d + 1).arg(i + 1);
            channel.Label = channel.Number;
            channel.Unit = QStringLiteral("℃");
            context.ChannelList << channel;
        }
    }
    for (int p = 0; p < projects; ++p) {
        ProjectRecord project;
        project.Name = QStringLiteral("项目%1").arg(p + 1);
        project.Type = QStringLiteral("湿热灭菌F0");
        project.LayoutName = QStringLiteral("空");
        context.ProjectList << project;
    }
    ParametersImport dialog;
    dialog.SetSystemContext(&context);
    SilentPrompt& prompt = static_cast<SilentPrompt&>(Prompt::instance());
    for (int d = 0; d < instruments; ++d)
        prompt.files << logPath;
    for (auto slot : {&ParametersImport::pt_Set1_clicked, &ParametersImport::pt_Set2_clicked,
                      &ParametersImport::pt_Set3_clicked})
        if (!prompt.files.isEmpty())
            (dialog.*slot)();
    QElapsedTimer timer;
    timer.start();
    dialog.pt_OK_clicked();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QList<Tool::Struct_ParametersData> stored;
    Tool::getParametersData(stored, QStringLiteral("项目1"));
    if (dialog.result() != QDialog::Accepted || stored.size() != rows)
        std::printf("  (not stored: %d rows of project 1)\n", int(stored.size()));
    return seconds;
}

}

int main(int argc, char** argv)
{
    // As the program does at start (src/app/main.cpp); without it every
    // local-time conversion makes glibc look at /etc/localtime again.
    const bool keepTz = argc > 2 && QByteArray(argv[2]) == "--no-tz";
    if (!keepTz && qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 86400;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    SilentPrompt prompt;
    Prompt::install(&prompt);

    QList<int> channels;
    for (int i = 1; i <= 40; ++i)
        channels << i;
    const auto log = SimScpi7731::makeLog(SimScpi7731::vs(), QStringLiteral("RUN"),
                                          QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)), rows, channels);
    QFile file(QStringLiteral("day.csv"));
    file.open(QIODevice::WriteOnly);
    for (const QByteArray& line : log.lines)
        file.write(line + "\r\n");
    file.close();
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("day.csv"));

    std::printf("1 instrument, 1 project, %d rows of 40 channels: %.2f s (goal <= 2 s)\n", rows, store(1, 1, rows, path));
    std::printf("3 instruments, 3 projects: %.2f s\n", store(3, 3, rows, path));
    Prompt::install(nullptr);
    return 0;
}
