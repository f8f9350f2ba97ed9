#pragma once

// What the benchmarks that measure a child copy of themselves share: the clock, running a
// program with its peak resident memory, the path of this program, and the large statement the
// result grid is measured with.

#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

inline double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// N rows of three columns: an integer, a text and a timestamptz.
inline QString gridStatementFor(long long n)
{
    return QStringLiteral("select g, md5(g::text), now() from generate_series(1, %1) g").arg(n);
}

struct Measure
{
    double ms = 0;
    long maxRssKb = 0;
    bool ok = false;
    std::string out;
};

// Runs a program with stdout to a pipe (captureOut) or /dev/null, waits for it and takes its
// wall time and peak resident memory; password, when given, is its PGPASSWORD.
inline Measure runProcess(const std::vector<std::string>& args, bool captureOut, const char* password)
{
    Measure m;
    int fds[2] = {-1, -1};
    if (captureOut && pipe(fds) != 0)
        return m;
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        if (captureOut) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        } else {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            close(devnull);
        }
        if (password)
            setenv("PGPASSWORD", password, 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    if (captureOut) {
        close(fds[1]);
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
            m.out.append(buffer, size_t(got));
        close(fds[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.ms = nowMs() - start;
    m.maxRssKb = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// This program's own path, for starting its child copies.
inline std::string selfPath(const char* argv0)
{
    char self[4096] = {};
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    return len > 0 ? std::string(self, size_t(len)) : std::string(argv0);
}
