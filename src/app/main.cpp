#include "Fonts.h"
#include "HMQR5800.h"
#include "MessageHandler.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Without TZ, glibc looks at /etc/localtime again for every local-time
    // conversion; storing a day of logged samples spent a second on that.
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
