/*
 * Starts the quillmark executable in a forked child, with its standard error sent to a file in the
 * work folder and QM_HACK_TRACE pointing at a trace file there, and lets a test poll, wait for and
 * stop it. alive() reaps the child with WNOHANG and records the result in exited_ and status_.
 * exitStatus, terminate and the destructor all go through that record, so a child reaped once is
 * never waited for again. waitUntilRunning takes the trace file's appearance as the sign that
 * start-up is over, which is why the constructor deletes any old trace first.
 */
#include "tests/hack/hack_process.h"
#include "tests/support/test_files.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm::test {
namespace {

using Clock = std::chrono::steady_clock;
// Upper bound on start-up in waitUntilRunning; it is kept generous because loading the archive can
// be slow on a busy machine.
constexpr double START_TIMEOUT_SECONDS = 30.0;

// Converts a fractional number of seconds into a steady-clock deadline, e.g. 0.3 becomes now plus
// 300 ms.
Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// An empty file counts as absent, so the trace is only seen once something has been written to it.
bool fileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

} // namespace

// QM_BINARY_DIR when set, otherwise the current directory.
std::string binaryDir()
{
    const char* dir = std::getenv("QM_BINARY_DIR");
    return dir ? dir : ".";
}

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

HackProcess::HackProcess(const std::vector<std::string>& args, const std::string& workFolder,
                         const char* screensaverWindow, const std::string& executable)
    : errors_(workFolder + "/stderr.txt"), trace_(workFolder + "/trace.jsonl")
{
    // Removes a trace left by an earlier run in the same folder, which would otherwise make
    // waitUntilRunning return at once.
    unlink(trace_.c_str());
    const std::string program = executable.empty() ? binaryDir() + "/bin/quillmark" : executable;
    pid_ = fork();
    if (pid_ == 0) {
        // Runs only in the child: standard error goes to errors_, truncated at each start, and it
        // stays inherited if the open fails.
        const int fd = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        setenv("QM_HACK_TRACE", trace_.c_str(), 1);
        if (screensaverWindow) setenv("XSCREENSAVER_WINDOW", screensaverWindow, 1);
        else unsetenv("XSCREENSAVER_WINDOW");
        // argv[0] is always "quillmark", whichever executable path is started.
        std::vector<char*> argv{const_cast<char*>("quillmark")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the atexit handlers the child inherited from
        // the test process, and exitStatus then reports 127.
        _exit(127);
    }
}

HackProcess::~HackProcess()
{
    // pid_ is -1 when fork failed, so no signal is sent then; a child already reaped by alive() is
    // left alone.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool HackProcess::waitUntilRunning(double settleSeconds)
{
    const Clock::time_point until = after(START_TIMEOUT_SECONDS);
    while (alive() && Clock::now() < until) {
        // Waits settleSeconds after the trace appears and checks again, so a hack that dies right
        // after start-up is reported as not running.
        if (fileExists(trace_)) {
            pause(settleSeconds);
            return alive();
        }
        pause(0.005);
    }
    return false;
}

bool HackProcess::alive()
{
    if (exited_) return false;
    // waitpid returns the pid only once; exited_ keeps the result for later calls.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
}

int HackProcess::exitStatus(double seconds)
{
    const Clock::time_point until = after(seconds);
    while (alive() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // -1 when the deadline passed first or the child ended through a signal rather than exit().
    if (!exited_ || !WIFEXITED(status_)) return -1;
    return WEXITSTATUS(status_);
}

double HackProcess::terminate(int& status)
{
    const Clock::time_point sent = Clock::now();
    kill(pid_, SIGTERM);
    // The 2 s cap bounds the wait; the elapsed time is returned even when status comes back -1.
    status = exitStatus(2.0);
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

double HackProcess::cpuSeconds() const
{
    const std::string stat = readText("/proc/" + std::to_string(pid_) + "/stat");
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0.0;
    unsigned long utime = 0, stime = 0;
    // close + 2 skips ") " to the state field, the third; after it five ints and five unsigned
    // fields are skipped, fields 4 to 13, so the two %lu read fields 14 and 15.
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) != 2)
        return 0.0;
    // The fields are in clock ticks, e.g. 250 ticks at 100 per second gives 2.5 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

std::string HackProcess::errors() const
{
    return readText(errors_);
}

std::string HackProcess::trace() const
{
    return readText(trace_);
}

} // namespace qm::test
