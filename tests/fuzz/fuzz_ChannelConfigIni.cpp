// The channel-configuration INI import on any file: it ends, and what it
// accepts are entries in the instruments' range.
#include "ChannelConfigIni.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    QList<QStringList> lists;
    QString badKey;
    if (ChannelConfigIni::read(path, lists, badKey) == ChannelConfigIni::Result::Read) {
        for (const QStringList& list : lists)
            for (const QString& entry : list)
                if (!ChannelConfigIni::inRange(entry))
                    std::abort();
    }
    return 0;
}
