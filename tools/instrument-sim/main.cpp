// hm-instrument-sim: serves one simulated instrument so the program can be
// tried without hardware. Prints where it listens, then runs until killed.
#include "core/SimFaults.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "play/SimPlay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// SIGINT/SIGTERM end the event loop through a socket pair, since a signal
// handler may not touch Qt; the simulator then removes its pty link.
static int g_signalFd[2] = {-1, -1};
static void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[0], &c, 1);
}

// Parses one --fault value as NAME or NAME=VALUE. The name is the text before the first '=' and
// the value is everything after it, so "delay=250" sets delayMs to 250. Flags ignore any value.
// baud gives ten bit times a byte in microseconds: baud=9600 gives 10000000/9600 = 1041. It
// returns false for an unknown name, an empty file-count or a baud of zero or below.
static bool applyFault(SimFaults& f, const QString& text)
{
    const QString name = text.section('=', 0, 0);
    const QString value = text.section('=', 1);
    if (name == "delay") f.delayMs = value.toInt();
    else if (name == "split") f.splitReplies = true;
    else if (name == "split-at") f.splitAt = value.toInt();
    else if (name == "bytewise") f.bytewise = true;
    else if (name == "silent") f.silent = true;
    else if (name == "answer") f.answerLimit = value.toInt();
    else if (name == "drop") f.dropConnection = true;
    else if (name == "echo") f.echo = true;
    else if (name == "echo-late") f.echo = f.echoLate = true;
    else if (name == "cr-only") f.crOnly = true;
    else if (name == "wrong-crc") f.wrongCrc = true;
    else if (name == "wrong-address") f.wrongAddress = true;
    else if (name == "ol") f.overload = true;
    else if (name == "non-numeric") f.nonNumeric = true;
    else if (name == "endless-bytes") f.endlessBytes = true;
    else if (name == "endless-log") f.endlessLog = true;
    else if (name == "file-count" && !value.isEmpty()) f.fileCount = value;
    else if (name == "serial") {
        // "serial=50-200" sets answer times of 50 to 200 ms, and "serial=80" sets 80 for both. A
        // bare "serial" sets only the line flag and leaves the times as SimFaults has them.
        f.serialLine = true;
        if (!value.isEmpty()) {
            f.answerMinMs = value.section('-', 0, 0).toInt();
            f.answerMaxMs = value.contains('-') ? value.section('-', 1).toInt() : f.answerMinMs;
        }
    }
    else if (name == "baud" && value.toInt() > 0) f.byteUs = 10000000 / value.toInt();
    else if (name == "stray") f.strayAt = value.toInt();
    else if (name == "stray-after") f.strayAfterMs = value.toInt();
    else return false;
    return true;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("hm-instrument-sim");
    // If socketpair fails, no handler is installed and SIGINT/SIGTERM keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
        auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    QCommandLineParser p;
    p.setApplicationDescription("Simulated measuring instruments over TCP or a pseudo-terminal.");
    p.addHelpOption();
    p.addOption({"model", "Model to simulate: " + simModelNames().join(", "), "MODEL"});
    p.addOption({"tcp", "Listen on HOST:PORT (port 0 picks a free one).", "HOST:PORT"});
    p.addOption({"pty", "Create a pseudo-terminal and a link to it at PATH.", "PATH"});
    p.addOption({"fault", "Switch a fault on: delay=MS, split, split-at=N, bytewise, silent, answer=N, drop, echo, echo-late, cr-only, "
                          "wrong-crc, wrong-address, ol, non-numeric, endless-bytes, endless-log, file-count=TEXT. Repeatable.", "FAULT"});
    p.addOption({"list", "List the models."});
    SimPlay::addOptions(p);
    p.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // --list is answered before SimPlay reads its options, so bad play options do not stop it.
    if (p.isSet("list")) {
        for (const QString& m : simModelNames())
            out << m << '\n';
        return 0;
    }
    // Throughout main, exit code 2 marks a bad command line and 1 marks a link or file that could
    // not be opened.
    SimPlay play(p);
    if (!play.ok()) {
        err << play.error() << '\n';
        return 2;
    }
    // When any --instrument is given, the bench takes over: --model, --tcp and --pty are never
    // read, and every bench instrument gets the same faults.
    if (play.benchWanted()) {
        SimFaults faults;
        for (const QString& f : p.values("fault"))
            if (!applyFault(faults, f)) {
                err << "unknown fault '" << f << "'\n";
                return 2;
            }
        if (!play.startBench(faults, out)) {
            err << play.error() << '\n';
            return 1;
        }
        return app.exec();
    }
    SimInstrument* instrument = createSimInstrument(p.value("model"));
    if (!instrument) {
        err << "unknown model '" << p.value("model") << "'; known: " << simModelNames().join(", ") << '\n';
        return 2;
    }
    SimFaults faults;
    for (const QString& f : p.values("fault"))
        if (!applyFault(faults, f)) {
            err << "unknown fault '" << f << "'\n";
            return 2;
        }
    instrument->setFaults(faults);
    // prepare runs on the instrument before it is handed to SimServer. A history file it could not
    // write shows up here as an error.
    if (!play.prepare(instrument)) {
        err << play.error() << '\n';
        return 1;
    }
    SimServer server(instrument);

    if (p.isSet("tcp") == p.isSet("pty")) {
        err << "give exactly one of --tcp HOST:PORT and --pty PATH\n";
        return 2;
    }
    if (p.isSet("tcp")) {
        const QString hp = p.value("tcp");
        // The last colon splits host from port, so the host may hold colons of its own. With no
        // colon, mid(0) could still parse as a number, which is why colon < 0 is checked. Port 0
        // is let through, and tcpPort() below prints the port in use.
        const int colon = hp.lastIndexOf(':');
        bool portOk = false;
        const int port = hp.mid(colon + 1).toInt(&portOk);
        if (colon < 0 || !portOk || port < 0 || port > 65535
            || !server.listenTcp(QHostAddress(hp.left(colon)), quint16(port))) {
            err << "cannot listen on " << hp << '\n';
            return 1;
        }
        // Qt::endl flushes, so a reader of stdout gets the address line while app.exec() still
        // runs.
        out << "tcp " << server.tcpHost() << ':' << server.tcpPort() << Qt::endl;
    } else {
        if (!server.openPty(p.value("pty"))) {
            err << "cannot create a pseudo-terminal at " << p.value("pty") << '\n';
            return 1;
        }
        out << "pty " << server.ptyPath() << Qt::endl;
    }
    for (const QString& line : play.report())
        out << line << Qt::endl;
    return app.exec();
}
