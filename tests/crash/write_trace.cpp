// The wrappers that write_trace.h describes. Each calls the C library's
// function first (flock after its note, so the note marks the start of a
// write) and, while tracing, notes what it did.
#include "crash/write_trace.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "support/files.h"

// Static storage starts it zeroed, so on is 0 and the wrappers note nothing until a test sets it.
WriteTraceRecord WriteTrace;

long long MonotonicNs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The cast comes before the multiplication, so the product is computed as long long: 2 s and 5
    // ns give 2000000005.
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static std::string PathOfDescriptor(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no closing zero, so the string is built from the returned length. A failed
    // call returns -1 and gives an empty path.
    ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
}

static std::string ContentsOf(const char* path) { return ReadWholeFile(path); }

static void Note(WriteCall call, long long ns, std::string path, int result) {
    WriteTrace.events.push_back(WriteEvent{call, ns, std::move(path), std::string(), std::string(), result});
}

extern "C" {
int __real_flock(int fd, int operation);
int __real_mkdir(const char* path, mode_t mode);
int __real_mkstemp(char* pattern);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_flock(int fd, int operation) {
    long long ns = MonotonicNs();
    int result = __real_flock(fd, operation);
    if (WriteTrace.on) Note(CallFlock, ns, PathOfDescriptor(fd), result);
    return result;
}

int __wrap_mkdir(const char* path, mode_t mode) {
    int result = __real_mkdir(path, mode);
    if (WriteTrace.on) Note(CallMkdir, MonotonicNs(), path, result);
    return result;
}

int __wrap_mkstemp(char* pattern) {
    int result = __real_mkstemp(pattern);
    if (WriteTrace.on) Note(CallMkstemp, MonotonicNs(), pattern, result);
    return result;
}

int __wrap_fsync(int fd) {
    int result = __real_fsync(fd);
    if (WriteTrace.on) Note(CallFsync, MonotonicNs(), PathOfDescriptor(fd), result);
    return result;
}

int __wrap_rename(const char* from, const char* to) {
    int result = __real_rename(from, to);
    if (!WriteTrace.on) return result;
    // Note appends the event, so back() below is this rename. A failed rename is noted too, with
    // its new name but no contents.
    Note(CallRename, MonotonicNs(), from, result);
    WriteTrace.events.back().to = to;
    std::string name = to;
    // The size test comes first because name.size() - 11 would wrap round for a shorter name. The
    // comparison looks at the last 11 characters, so "/tmp/a/control.ini" matches. Reading after a
    // successful rename gives the contents that were moved into place.
    if (result == 0 && name.size() >= 11 && name.compare(name.size() - 11, 11, "control.ini") == 0)
        WriteTrace.events.back().contents = ContentsOf(to);
    return result;
}
}
