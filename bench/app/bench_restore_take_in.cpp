// Prints how long a restore takes to refuse a chosen file that is no
// database of the program's key (random bytes of BENCH_TAKE_IN_MB megabytes,
// 1024 unless set): the copy into the database's folder goes first, so a
// file whose first page the key does not open is known before the rest of
// it is read. The file is written once; the refusal runs twice, the second
// time with the file in the page cache.
//
// Usage: bench_restore_take_in   (runs in a temporary folder under TMPDIR)

#include "DatabaseBackup.h"
#include "RestoreTakeIn.h"
#include "DatabaseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = qEnvironmentVariableIsSet("BENCH_TAKE_IN_MB") ? qEnvironmentVariableIntValue("BENCH_TAKE_IN_MB")
                                                                         : 1024;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    const QString key = QStringLiteral("bench-key");
    if (!DatabaseFile::create(DatabaseBackup::workingFile(), key))
        return 1;
    const QString chosen = dir.filePath(QStringLiteral("chosen.db3"));
    {
        QFile file(chosen);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            if (file.write(block) != block.size())
                return 1;
        }
    }
    std::printf("a file of %d MB that is no database, taken in for a restore:\n", megabytes);
    for (const char* pass : {"first", "cached"}) {
        RestoreTakeIn::Candidate made;
        QString why;
        QElapsedTimer timer;
        timer.start();
        const RestoreTakeIn::TakeIn result = RestoreTakeIn::takeIn(chosen, key, made, &why);
        const qint64 ms = timer.elapsed();
        RestoreTakeIn::discard(made);
        std::printf("  %-7s %8lld ms  %s %s\n", pass, static_cast<long long>(ms),
                    result == RestoreTakeIn::TakeIn::NotOpened ? "refused:" : "taken in, to be checked:",
                    qPrintable(why));
    }
    return 0;
}
