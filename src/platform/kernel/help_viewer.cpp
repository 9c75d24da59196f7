// The desktop's help viewer, for the showHelp hook of the back ends that run
// on a desktop (SDL, Wayland): xdg-open (Debian's xdg-utils). The page's path is one WinHelp found among the
// installed help pages; it is handed over as one argument, never through a
// shell. The viewer outlives the program if it likes (a session of its own).
//
// xdg-open either hands the page to a viewer and ends, or runs the viewer
// and ends with it; when it finds no viewer it ends at once with a status
// of its own (3: a tool it needs is missing, 4: the action failed). So
// DesktopShowHelp waits up to HelpViewerGrace for it: an end with status 0, or
// one still running then, is help shown; an end with another status, or no
// xdg-open to start, is help not shown (WinHelp's caller then shows its
// message) and one line on stderr says why. A viewer that fails later is
// reaped, and said on stderr, at the next request.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

#include "platform/backend.h"

extern char** environ;

enum : int { HelpViewerGrace = 500 }; // ms xdg-open has to say it found no viewer
enum : int { HelpViewerPoll = 10 };   // ms between looks at it meanwhile

static std::vector<pid_t> Started; // viewers not yet reaped

// One line on stderr for an xdg-open that ended with wait status status
// other than a plain 0.
static void SayViewerEnd(int status) {
    if (WIFEXITED(status)) {
        fprintf(stderr, "moiray: help was not shown: xdg-open ended with exit status %d\n", WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        fprintf(stderr, "moiray: help was not shown: xdg-open was ended by signal %d (%s)\n", WTERMSIG(status),
                strsignal(WTERMSIG(status)));
    }
}

static int EndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

static void ReapFinished() {
    for (size_t i = 0; i < Started.size();) {
        int status = 0;
        pid_t ended = waitpid(Started[i], &status, WNOHANG);
        if (ended != 0) {
            if (ended > 0 && !EndedWell(status)) SayViewerEnd(status);
            Started.erase(Started.begin() + (long)i);
        } else {
            i++;
        }
    }
}

// Waits up to HelpViewerGrace for pid: 1 when it ended well or still runs
// (it is then kept for a later reap), 0 when it ended otherwise.
static int ViewerStarted(pid_t pid) {
    for (int waited = 0;; waited += HelpViewerPoll) {
        int status = 0;
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            if (EndedWell(status)) return 1;
            SayViewerEnd(status);
            return 0;
        }
        if (ended < 0 && errno != EINTR) return 1; // reaped elsewhere: nothing more to know
        if (waited >= HelpViewerGrace) break;
        struct timespec pause = {0, HelpViewerPoll * 1000000L};
        nanosleep(&pause, 0);
    }
    Started.push_back(pid);
    return 1;
}

int DesktopShowHelp(const char* page) {
    ReapFinished();
    if (!page || !*page) return 0;
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&files) != 0) return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return 0;
    }
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(page), 0};
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, program, &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed == ENOENT) {
        fprintf(stderr, "moiray: help was not shown: there is no xdg-open on PATH (Debian's xdg-utils)\n");
        return 0;
    }
    if (failed) {
        fprintf(stderr, "moiray: help was not shown: xdg-open could not be started (%s)\n", strerror(failed));
        return 0;
    }
    return ViewerStarted(pid);
}
