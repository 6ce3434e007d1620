#include "DatabaseKey.h"
#include "FileSizeSignal.h"
#include "Fonts.h"
#include "HMQR5800.h"
#include "MessageHandler.h"
#include "SecretVariable.h"
#include "StartUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before anything reads the environment or starts a program with it:
    // building the application object may already start one (the D-Bus
    // autolaunch where no session bus is set), and the start reaches the
    // database only after the splash, or never while a refusal is shown.
    SecretVariable::takeAtStart({DatabaseKey::EnvironmentVariable, StartUp::AdminPasswordVariable});
    // Before anything can write: a file-size limit refuses a write instead
    // of ending the program.
    FileSizeSignal::ignore();
    // While TZ is unset, glibc looks at the time-zone file again for every
    // local-time conversion (a file-system call each time), and storing a day
    // of logged samples converts hundreds of thousands of time stamps. Naming
    // the same file keeps the zone and reads it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication application(argc, argv);
    qInstallMessageHandler(MessageHandler);
    Fonts::install();
    int code = 0;
    {
        HMQR5800 window;
        window.show();
        code = application.exec();
    }
    return code;
}
