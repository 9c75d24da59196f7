// What the crash tests see of the profile writer's system calls. The test
// program is linked with --wrap for flock, mkdir, mkstemp, fsync and rename
// (CMakeLists.txt), so the platform's calls of them come to write_trace.cpp
// first and go on to the C library's unchanged. While WriteTrace.on is set,
// each call is noted with its time and the path it touched; a rename onto a
// file named control.ini notes that file's new contents as well.
#pragma once

#include <string>
#include <vector>

enum WriteCall { CallFlock, CallMkdir, CallMkstemp, CallFsync, CallRename };

struct WriteEvent {
    WriteCall call;
    long long ns;         // CLOCK_MONOTONIC: before the call for flock, after it for the others
    std::string path;     // the file or directory (for a descriptor, what /proc says it is)
    std::string to;       // a rename's new name
    std::string contents; // control.ini after a rename onto it
    int result;
};

struct WriteTraceRecord {
    int on;
    std::vector<WriteEvent> events;
};
extern WriteTraceRecord WriteTrace;

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process, so a
// writer's time and its killer's compare.
long long MonotonicNs();
