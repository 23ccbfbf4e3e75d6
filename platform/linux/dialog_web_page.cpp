#include "platform/dialog.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::platform {
namespace {

// The opener runs in a grandchild, so that nothing is left to reap and the dialog never waits for
// the browser. A close-on-exec pipe tells whether the exec worked: it reads end-of-file once
// xdg-open runs, or the errno of the failed start.
int startOpener(const char* address)
{
    if (!address || !*address) return EINVAL;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        pid_t opener = fork();
        if (opener == 0) {
            execlp("xdg-open", "xdg-open", address, static_cast<char*>(nullptr));
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (opener < 0) {
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    int forkError = child < 0 ? errno : 0;
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    if (child > 0) {
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    if (forkError) return forkError;
    return got == ssize_t(sizeof error) ? error : 0;
}

} // namespace

std::string openWebPage(const char* address)
{
    const int error = startOpener(address);
    if (error == 0) return {};
    if (error == ENOENT) return "xdg-open was not found (it comes with xdg-utils)";
    return std::string("xdg-open: ") + std::strerror(error);
}

}
