// The help viewer of the SDL back end: the desktop's own, through xdg-open.
// The page's path is one WinHelp found among the installed help pages; it is
// handed over as one argument, never through a shell. The viewer outlives
// the program if it likes (a session of its own); the program reaps what has
// ended at its next request, so no finished child stays behind for long.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "platform/sdl/sdl_internal.h"

extern char** environ;

static std::vector<pid_t> Started; // viewers not yet reaped

static void ReapFinished() {
    for (size_t i = 0; i < Started.size();) {
        if (waitpid(Started[i], 0, WNOHANG) != 0) {
            Started.erase(Started.begin() + (long)i);
        } else {
            i++;
        }
    }
}

int SdlShowHelp(const char* page) {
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
    if (failed) return 0;
    Started.push_back(pid);
    return 1;
}
