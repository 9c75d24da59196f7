// Fuzz target of moiray-render's command line (tools/render): the tool's own
// main, compiled into this target under another name, so that a command
// line goes exactly the way it goes in the program.
//
// Feeds: each line of the input as one argument (at most 32).
// Checks: a refused command line ends with 2 and writes nothing. An
// accepted one whose run is small (a screen of at most 160 x 120, times up
// to 20 s, at most four snapshots, 20 GIF frames and the first image),
// and names no file outside the working directory (no '/'), is run whole in
// an empty working directory of its own: it ends with 0 or 1 (never hangs:
// libFuzzer's -timeout says so) and leaves exactly the outputs asked for
// with 0, nothing at all with 1 (no temporary file either). Larger runs are
// only parsed.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"

// The tool's main, as MoirayRenderMain; its records and helpers come along.
#define main MoirayRenderMain
#include "tools/render/main.cpp"
#undef main

namespace {

enum { MostArguments = 32, MostPixels = 160 * 120, MostTime = 20000, MostSnapshots = 4, MostFrames = 20 };

// The names in the working directory.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    return names;
}

int SmallRun(const std::vector<std::string>& words) {
    const ToolOptionsRecord& o = ToolOptions;
    for (const std::string& w : words)
        if (w.find('/') != std::string::npos) return 0;
    if ((long)o.width * o.height > MostPixels || o.atTimes.size() > MostSnapshots) return 0;
    for (uint32_t at : o.atTimes)
        if (at > MostTime) return 0;
    if (o.untilImage > 1 || (long)o.seconds * o.fps > MostFrames) return 0;
    return 1;
}

// The working directory of the runs, made once: the runs write their
// outputs there, and the profile directory of fuzz_support holds it.
const std::string& WorkDir() {
    static std::string dir;
    if (dir.empty()) {
        dir = FuzzPath("work");
        mkdir(dir.c_str(), 0700);
    }
    return dir;
}

// Each input is parsed and run in the working directory, and libFuzzer's
// own one (where its corpus paths start) is entered again afterwards.
struct InWorkDir {
    int previous;
    InWorkDir() : previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        FUZZ_CHECK(previous >= 0 && chdir(WorkDir().c_str()) == 0, "the working directory");
    }
    ~InWorkDir() {
        FUZZ_CHECK(fchdir(previous) == 0, "back to the directory of the fuzzer");
        close(previous);
    }
};

void Empty(const std::string& dir) {
    for (const std::string& name : Entries(dir)) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            rmdir(path.c_str()); // a --profile-dir made by hand; the runs make none
        else
            unlink(path.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = WorkDir();
    InWorkDir here;
    std::vector<std::string> words = {"moiray-render"};
    for (const std::string& line : FuzzLines(data, size)) {
        if (words.size() > MostArguments) break;
        words.push_back(line.c_str());
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(0);
    const int argc = (int)words.size();

    int parsed = ToolParseOptions(argc, argv.data());
    FUZZ_CHECK(parsed == ToolOk || parsed == ToolUsage, "a command line is accepted or refused");
    FUZZ_CHECK(Entries(dir).empty(), "parsing writes nothing");
    // an option that ends the tool at once (--help, --version, and any
    // beginning of their names) makes no run: the tool's table says which
    if (parsed != ToolOk || ToolOptions.endsTheRun || !SmallRun(words)) return 0;

    std::vector<std::string> outputs;
    for (const std::string* pattern : {&ToolOptions.png, &ToolOptions.indices, &ToolOptions.palette})
        if (!pattern->empty())
            for (int n = 1; n <= ToolSnapshotCount(); n++) outputs.push_back(ToolSnapshotName(*pattern, n));
    if (!ToolOptions.gif.empty()) outputs.push_back(ToolOptions.gif);

    // the tool catches signals for its run: the fuzzer's own actions (its
    // timeout's SIGALRM, its crash reports) are put back afterwards, and a
    // stop that came during the run is delivered to them now
    static struct sigaction before[_NSIG];
    for (int signal = 1; signal < _NSIG; signal++) sigaction(signal, 0, &before[signal]);
    int code = MoirayRenderMain(argc, argv.data());
    for (int signal = 1; signal < _NSIG; signal++)
        if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &before[signal], 0);
    if (ToolStopSignal()) raise(ToolStopSignal());
    FUZZ_CHECK(code == ToolOk || code == ToolRunFailed, "a run ends with 0 or 1");
    // what is left is exactly the outputs asked for after a run that ended
    // well, and nothing after one that failed: no temporary file either
    std::set<std::string> left, asked(outputs.begin(), outputs.end());
    for (const std::string& name : Entries(dir)) left.insert(name);
    if (code == ToolOk)
        FUZZ_CHECK(left == asked, "a run that ends well leaves its outputs and nothing else");
    else
        FUZZ_CHECK(left.empty(), "a failed run leaves nothing behind");
    Empty(dir);
    return 0;
}
