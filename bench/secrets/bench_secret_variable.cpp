// Prints how long the database key stays readable in /proc/<pid>/environ
// once a program started with it takes it out, for environments of many
// variables: a child started with the key and N other variables takes it
// as the program's start does, while this process reads the child's block
// over and over until the key is gone from it. Also prints how long the
// take itself ran in the child, and whether a reader ever saw zeros where
// an entry had been (they would tell the secret's length). Each count runs
// once with no reader first: reading another process's block holds up its
// page faults, so the take runs longer while read.
//
// Usage: bench_secret_variable [count ...]   (default 20000 60000)

#include "SecretVariable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kChild = "--take";
const char* const kKeyEntry = "HMQR5800_DB_KEY=bench-secret-6c1f93ad";
const char* const kKeyValue = "bench-secret-6c1f93ad";

// The child: says it is about to take the key, takes it, says how long
// that took, and waits to be ended.
int child()
{
    const char start = 's';
    if (::write(STDOUT_FILENO, &start, 1) != 1)
        return 1;
    const auto before = std::chrono::steady_clock::now();
    SecretVariable::takeAtStart({"HMQR5800_DB_KEY", "HMQR5800_ADMIN_PASSWORD"});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    if (::write(STDOUT_FILENO, &ms, sizeof ms) != ssize_t(sizeof ms))
        return 1;
    ::pause();
    return 0;
}

std::string readAll(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

bool readFully(int fd, void* into, size_t size)
{
    char* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

void run(const char* self, int count, bool read)
{
    std::vector<std::string> entries;
    entries.reserve(size_t(count) + 2);
    // The key in the middle, as a shell puts a variable set at the end of
    // a profile among the others.
    for (int i = 0; i < count; ++i) {
        if (i == count / 2)
            entries.emplace_back(kKeyEntry);
        entries.push_back("V" + std::to_string(i) + "=" + std::to_string(i));  // short: 60,000 fit execve's limit
    }
    std::vector<char*> environment;
    for (std::string& entry : entries)
        environment.push_back(&entry[0]);
    environment.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        char* const argv[] = {const_cast<char*>(self), const_cast<char*>(kChild), nullptr};
        ::execve(self, argv, environment.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char start = 0;
    if (!readFully(out[0], &start, 1)) {
        std::printf("%d variables: the child did not start\n", count);
        return;
    }
    const auto from = std::chrono::steady_clock::now();
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    int reads = 0;
    int seen = 0;
    bool zerosSeen = false;
    double readable = 0;
    for (; read;) {
        const std::string block = readAll(path);
        ++reads;
        if (block.find(std::string(2, '\0')) != std::string::npos)
            zerosSeen = true;
        if (block.find(kKeyValue) == std::string::npos)
            break;
        ++seen;
        readable = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    }
    double taking = 0;
    readFully(out[0], &taking, sizeof taking);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    if (read)
        std::printf("%6d variables: key seen in %d of %d reads, the last %9.2f ms after the take began; "
                    "take ran %9.2f ms; zeros seen: %s\n",
                    count, seen, reads, readable, taking, zerosSeen ? "yes" : "no");
    else
        std::printf("%6d variables: take ran %9.2f ms with no reader\n", count, taking);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChild) == 0)
        return child();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {20000, 60000};
    for (int count : counts) {
        run("/proc/self/exe", count, false);
        run("/proc/self/exe", count, true);
    }
    return 0;
}
