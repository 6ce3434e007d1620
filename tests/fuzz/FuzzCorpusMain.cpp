// Runs a fuzz target over a fixed corpus, for CI: every file of the folder
// given, and every prefix of the small ones (a cut-off input is the most
// common malformed one). Built instead of libFuzzer's own main unless the
// harnesses are built as libFuzzer targets (HM_FUZZ_LIBFUZZER).
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    QStringList files;
    QDirIterator it(QString::fromLocal8Bit(argv[1]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus in %s\n", argv[1]);
        return 2;
    }
    long runs = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        LLVMFuzzerTestOneInput(data, size_t(bytes.size()));
        ++runs;
        if (bytes.size() <= 512)
            for (int n = 0; n < bytes.size(); ++n, ++runs)
                LLVMFuzzerTestOneInput(data, size_t(n));
    }
    std::printf("%d corpus files, %ld runs\n", int(files.size()), runs);
    return 0;
}
