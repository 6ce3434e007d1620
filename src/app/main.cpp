#include "Fonts.h"
#include "HMQR5800.h"
#include "MessageHandler.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
