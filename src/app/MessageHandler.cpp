#include "MessageHandler.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTextStream>

void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);

    QString level;
    switch (type) {
    case QtDebugMsg:
        level = QStringLiteral("Debug:");
        break;
    case QtWarningMsg:
        level = QStringLiteral("Warning:");
        break;
    case QtCriticalMsg:
        level = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        level = QStringLiteral("Fatal:");
        break;
    case QtInfoMsg:
        break;
    }
    // Release builds carry no file and line in the context; an empty
    // "File:() Line:(0)" on every line would only be noise.
    QStringList whereParts;
    if (context.file && *context.file)
        whereParts << QStringLiteral("File:(%1)").arg(QString::fromUtf8(context.file));
    if (context.line > 0)
        whereParts << QStringLiteral("Line:(%1)").arg(context.line);
    const QString where = whereParts.join(QLatin1Char(' '));
    const QString when = QStringLiteral("(%1)").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
    const QString line = where.isEmpty() ? QStringLiteral("%1 %2   %3").arg(level, when, message)
                                         : QStringLiteral("%1 %2   %3 %4").arg(level, when, where, message);

    QFile file(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << line << "\n";
    stream.flush();
    file.close();
}
