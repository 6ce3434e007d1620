// Loaded by QGuiApplication while it is being built (QT_QPA_GENERIC_PLUGINS
// "environmentrecorder:FOLDER"), where Qt's D-Bus autolaunch would start
// dbus-launch: it stands in for that program. It writes to FOLDER what
// /proc/self/environ of the program shows at that moment ("block") and the
// environment a program it starts gets ("child", as `env -0` prints it), then
// ends the program: what the start does after this is not its business.
#include <QGenericPlugin>

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool copy(const char* from, int to)
{
    const int fd = ::open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    ssize_t n = 0;
    bool ok = true;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        ok = ok && ::write(to, buffer, size_t(n)) == n;
    ::close(fd);
    return ok && n == 0;
}

int openNew(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// As libdbus starts dbus-launch: fork, then exec with the process's own
// environment list.
bool startChild(int out)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        char* const argv[] = {const_cast<char*>("env"), const_cast<char*>("-0"), nullptr};
        ::execv("/usr/bin/env", argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class EnvironmentRecorder : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "EnvironmentRecorder.json")

public:
    // The text after the plugin's name in QT_QPA_GENERIC_PLUGINS is the
    // folder the test reads the records from.
    QObject* create(const QString& key, const QString& recordFolder) override
    {
        Q_UNUSED(key)
        const QByteArray folder = recordFolder.toLocal8Bit();
        const int block = openNew(folder + "/block");
        const int child = openNew(folder + "/child");
        const bool recorded = block >= 0 && child >= 0 && copy("/proc/self/environ", block) && startChild(child);
        ::close(block);
        ::close(child);
        ::_exit(recorded ? 0 : 3);
    }
};

#include "EnvironmentRecorder.moc"
