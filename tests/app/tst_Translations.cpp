/*
 * The single test slot copies the committed English .ts file into a temporary directory and lets
 * lupdate merge the current sources into that copy. It then reads the result back through
 * readMessages. Messages marked vanished or obsolete are skipped. Every other message whose
 * translation is unfinished or blank is reported with its source path made relative to
 * HM_SOURCE_DIR, its line, its context and its text. Only the temporary copy is handed to lupdate
 * for writing.
 */
#include "UnstarvedWaits.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Every translatable text of the program must reach an English user in
// English. The texts are gathered from src/ the way the translation update
// does it, into a copy of the English translation file, so that a text added
// without its translation fails here, named with its file and line.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasAFinishedEnglishTranslation();
};

namespace {

// One <message> of the .ts file together with the context it sits in; every field keeps the file's
// text as a string, the line number included.
struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type;
    QString file;  // relative to the translation file, as lupdate writes it
    QString line;
};

// Walks the XML once, remembering the last context <name> and filling a fresh Message between each
// <message> start tag and end tag. If the file cannot be opened, the error is set and an empty
// list is returned. On malformed XML the messages read before the fault are returned with the
// error set, so a caller must check the error and not only the list.
QList<Message> readMessages(const QString& path, QString* error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            // The inMessage guard limits this to the context's own <name>, so a message's text
            // fields never change the context of the messages that follow.
            if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                message = Message();
                message.context = context;
            } else if (name == QLatin1String("location") && inMessage && message.file.isEmpty()) {
                message.file = xml.attributes().value(QLatin1String("filename")).toString();
                message.line = xml.attributes().value(QLatin1String("line")).toString();
            } else if (name == QLatin1String("source") && inMessage) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("translation") && inMessage) {
                // Plural texts keep their forms in <numerusform> children. The default read mode
                // stops with an error on child elements, while IncludeChildElements joins their
                // text, so a plural counts as translated if any of its forms holds text.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The message is stored at its end tag, once source, location and translation are all
            // read, whatever order they came in.
            inMessage = false;
            messages << message;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

} // namespace

void tst_Translations::everyTextHasAFinishedEnglishTranslation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("ovhm_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(HM_SOURCE_DIR "/resources/translations/ovhm_en.ts"), copy));
    // QFile::copy carries over the source file's permissions; making the copy owner-writable lets
    // lupdate rewrite it even when the committed file is read-only.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QProcess lupdate;
    // Merged channels let the single readAll below show lupdate's warnings and errors together
    // when the exit check fails.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // -no-obsolete drops texts no longer found in src/ instead of keeping them marked, and
    // -locations absolute gives every text a filename and line for the report.
    lupdate.start(QStringLiteral(HM_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                   QStringLiteral("absolute"), QStringLiteral(HM_SOURCE_DIR "/src"), QStringLiteral("-ts"), copy});
    // A false result fails the test with QProcess's own error text.
    QVERIFY2(finishUnstarved(lupdate, 120000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAll());
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(output));

    QString error;
    const QList<Message> messages = readMessages(copy, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The program has hundreds of texts; a handful means src/ was not read.
    QVERIFY2(messages.size() > 100, qPrintable(QString::number(messages.size())));

    QStringList untranslated;
    for (const Message& message : messages) {
        if (message.type == QLatin1String("vanished") || message.type == QLatin1String("obsolete"))
            continue;
        if (message.type == QLatin1String("unfinished") || message.translation.trimmed().isEmpty())
            untranslated << QStringLiteral("%1:%2 [%3] \"%4\"")
                                .arg(QDir(QStringLiteral(HM_SOURCE_DIR))
                                         .relativeFilePath(QDir::cleanPath(QDir(dir.path()).absoluteFilePath(message.file))),
                                     message.line, message.context, message.source);
    }
    QVERIFY2(untranslated.isEmpty(),
             qPrintable(QStringLiteral("%1 text(s) without a finished English translation in "
                                       "resources/translations/ovhm_en.ts (run the hm_lupdate target, then "
                                       "translate them):\n")
                            .arg(untranslated.size())
                        + untranslated.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_Translations.moc"
