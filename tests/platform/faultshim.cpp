// LD_PRELOAD library for the save tests: makes chosen calls fail once.
// KALTO_FAULT="write:2:ENOSPC,rename:1:EXDEV" fails the 2nd write and the 1st
// rename; "write:1:short" makes the 1st write write half; "write:2:LIE" makes
// the 2nd write store other bytes and report success, as a bad disk may;
// "write:3:KILL" kills the process at its 3rd write. write, fdatasync and close
// count only calls on regular files, fsync only calls on folders, and none of
// them calls on the state folder ($XDG_STATE_HOME) or files in it, so the
// loader, stdio and the records of saves do not shift the numbers.
// KALTO_SLOW_WRITE=<ms> makes every counted write sleep first.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Call { Write, Fdatasync, Close, Rename, Fsync, CallCount };
const char *const kNames[CallCount] = {"write", "fdatasync", "close", "rename", "fsync"};
constexpr int kShort = -1;
constexpr int kKill = -2;
constexpr int kLie = -3;

struct Fault
{
    Call call;
    int nth;
    int error; // or kShort, kKill, kLie
};

Fault g_faults[8];
int g_faultCount = -1;
int g_calls[CallCount];

int errorNamed(const char *name)
{
    if (std::strcmp(name, "short") == 0)
        return kShort;
    if (std::strcmp(name, "KILL") == 0)
        return kKill;
    if (std::strcmp(name, "LIE") == 0)
        return kLie;
    if (std::strcmp(name, "ENOSPC") == 0)
        return ENOSPC;
    if (std::strcmp(name, "EXDEV") == 0)
        return EXDEV;
    return EIO;
}

void parseFaults()
{
    g_faultCount = 0;
    const char *setting = std::getenv("KALTO_FAULT");
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", setting ? setting : "");
    for (char *item = std::strtok(buffer, ","); item && g_faultCount < 8;
         item = std::strtok(nullptr, ",")) {
        char name[32], error[32];
        int nth = 0;
        if (std::sscanf(item, "%31[a-z]:%d:%31[A-Za-z]", name, &nth, error) != 3)
            continue;
        for (int c = 0; c < CallCount; ++c) {
            if (std::strcmp(name, kNames[c]) == 0)
                g_faults[g_faultCount++] = Fault{Call(c), nth, errorNamed(error)};
        }
    }
}

// Counts this call; returns the fault planned for it, or 0.
int faultFor(Call call)
{
    if (g_faultCount < 0)
        parseFaults();
    const int nth = ++g_calls[call];
    for (int i = 0; i < g_faultCount; ++i) {
        if (g_faults[i].call == call && g_faults[i].nth == nth) {
            if (g_faults[i].error == kKill)
                raise(SIGKILL);
            return g_faults[i].error;
        }
    }
    return 0;
}

bool inStateFolder(const char *path)
{
    const char *state = std::getenv("XDG_STATE_HOME");
    const size_t n = state ? std::strlen(state) : 0;
    return n > 0 && std::strncmp(path, state, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// Whether fd is of the given type (S_IFREG, S_IFDIR) and outside the state folder.
bool counts(int fd, mode_t type)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != type)
        return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        if (inStateFolder(path))
            return false;
    }
    return true;
}

void slowDown()
{
    static const char *setting = std::getenv("KALTO_SLOW_WRITE");
    const long ms = setting ? std::atol(setting) : 0;
    if (ms > 0) {
        const timespec pause = {ms / 1000, (ms % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
}

template <typename F> F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A sync of fd by real, counted when fd is of type, failed as planned.
int synced(int (*real)(int), int fd, mode_t type, Call call)
{
    const int fault = counts(fd, type) ? faultFor(call) : 0;
    if (fault > 0) {
        errno = fault;
        return -1;
    }
    return real(fd);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    const bool counted = counts(fd, S_IFREG);
    if (counted)
        slowDown();
    const int fault = counted ? faultFor(Write) : 0;
    if (fault == kShort && size > 1)
        return real(fd, data, size / 2);
    if (fault == kLie && size > 0) {
        char *other = static_cast<char *>(std::malloc(size));
        if (!other)
            return real(fd, data, size);
        std::memcpy(other, data, size);
        other[size / 2] ^= 0x20;
        const ssize_t written = real(fd, other, size);
        std::free(other);
        return written;
    }
    if (fault > 0) {
        errno = fault;
        return -1;
    }
    return real(fd, data, size);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return synced(real, fd, S_IFREG, Fdatasync);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return synced(real, fd, S_IFDIR, Fsync);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    const int fault = counts(fd, S_IFREG) ? faultFor(Close) : 0;
    const int result = real(fd); // the descriptor is gone either way, as with a real EIO
    if (fault > 0) {
        errno = fault;
        return -1;
    }
    return result;
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int fault = inStateFolder(from) ? 0 : faultFor(Rename);
    if (fault > 0) {
        errno = fault;
        return -1;
    }
    return real(from, to);
}

} // extern "C"
