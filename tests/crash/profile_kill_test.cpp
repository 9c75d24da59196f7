// SIGKILL at random moments while the saver writes control.ini. A writer
// process runs the saver's own writes in a cycle between two known states
// A and B: the setup dialog's OK (eight keys), "Save Selection" and "Delete
// Selection" (the SAVED_ keys rewritten) and the password store, each of
// which replaces the file once. Each writer starts at a random step, from
// the file that step begins with, and is killed at a random moment of it;
// then control.ini must be the file before the step or the one after it
// (never a mix of old and new keys, never cut), the [ScreenSaver] Password
// line a whole hash of A's or B's password, and the next write must leave
// no temporary file behind.
//
// The files the cycle passes through, and when each write of each step
// happens, come from one run of the cycle in this process under the write
// trace (write_trace.h). The kill moments are drawn from that timing: most
// fall inside a write (from its lock to its directory's fsync, so the
// temporary file's writing, its fsync and the rename all get their share),
// the rest anywhere in the step.
//
//   MOIRAY_CRASH_KILLS  how many kills (default 500)
//   MOIRAY_CRASH_SEED   the seed of the kill moments (default: from the clock;
//                       printed at the start and with every failure)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "crash/crash_fixture.h"
#include "crash/write_trace.h"
#include "password/password.h"

namespace {

// The two states, each setting in SettingTable's order (Waves, Rate, Type,
// Delay, Tweak, Effect, PWProtected, Shifted); every value differs between
// them, so every one of the OK's eight writes changes the file.
struct SaverState {
    INT values[SettingCount];
    const char* password;
    const char* preset; // the name of the preset line saved in this state
};
const SaverState States[2] = {
    {{3, 40, 5, 60, 10, 1, 1, 0}, "Alpha7", "Crash A"},
    {{17, 90, 12, 700, 400, 3, 0, 1}, "Bravo9", "Crash B"},
};

enum StepKind { StepSettings, StepSavePreset, StepDeletePreset, StepPassword };
struct Step {
    StepKind kind;
    int state; // the state whose values, preset or password the step writes (or deletes)
    const char* name;
};
// From A to B and back. Before the cycle, the first, third and fourth
// steps of A's half make state A from a file without the saver's keys.
const Step Cycle[] = {
    {StepSettings, 1, "setup dialog OK with B's settings"}, {StepSavePreset, 1, "Save Selection of Crash B"},
    {StepDeletePreset, 0, "Delete Selection of Crash A"},   {StepPassword, 1, "password store of B's password"},
    {StepSettings, 0, "setup dialog OK with A's settings"}, {StepSavePreset, 0, "Save Selection of Crash A"},
    {StepDeletePreset, 1, "Delete Selection of Crash B"},   {StepPassword, 0, "password store of A's password"},
};
const int CycleSteps = (int)(sizeof Cycle / sizeof Cycle[0]);

// ---- the writer: the saver's own paths ------------------------------------------

HWND g_dialog;
const Step* g_step;

BOOL SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) g_dialog = dialog;
    return SCREENSAVERCONFIGUREDIALOG(dialog, message, wParam, lParam);
}

void Command(INT id) {
    SendMessage(g_dialog, WM_COMMAND, (WPARAM)id, MAKELPARAM(GetDlgItem(g_dialog, id), BN_CLICKED));
}

// Inside the setup dialog's modal loop: the controls as a user leaves them,
// then the button of the step.
void InsideSetup(void*) {
    const SaverState& state = States[g_step->state];
    HWND box = GetDlgItem(g_dialog, IDC_PRESETS);
    switch (g_step->kind) {
    case StepSettings:
        for (int i = 0; i < SettingCount; i++) {
            const SettingInfo& s = SettingTable[i];
            if (s.scrollBar)
                SetScrollPos(GetDlgItem(g_dialog, s.scrollBar), SB_CTL, state.values[i], TRUE);
            else if (s.checkBox)
                CheckDlgButton(g_dialog, s.checkBox, state.values[i]);
            else
                CheckEffectButtons(g_dialog, state.values[i]);
        }
        Command(IDOK);
        return;
    case StepSavePreset:
        SetWindowText(box, state.preset);
        Command(IDC_SAVEPRESET);
        break;
    case StepDeletePreset:
        SetWindowText(box, state.preset);
        Command(IDC_DELETEPRESET);
        break;
    case StepPassword: break;
    }
    Command(IDCANCEL);
}

void RunStep(const Step& step) {
    if (step.kind == StepPassword) {
        StorePassword(States[step.state].password);
        return;
    }
    g_step = &step;
    g_dialog = 0;
    HeadlessAt(HeadlessClock() + 10, InsideSetup, nullptr);
    DialogBox(SaverInstance, MAKEINTRESOURCE(DLG_SETUP), 0, SetupProc);
}

// What the writer process tells its killer through a pipe: step `step`
// begins at `ns`; step CycleSteps: the cycle is done.
struct StepMark {
    int step;
    long long ns;
};

// From step `from` of the cycle to its end, then waiting for the kill.
[[noreturn]] void WriterProcess(int markPipe, int from) {
    for (int i = from; i <= CycleSteps; i++) {
        StepMark mark = {i, MonotonicNs()};
        if (write(markPipe, &mark, sizeof mark) != (ssize_t)sizeof mark) _exit(3);
        if (i < CycleSteps) RunStep(Cycle[i]);
    }
    for (;;) pause(); // until the kill
}

// ---- the checks -----------------------------------------------------------------

// control.ini's text with the value of the Password line of [ScreenSaver]
// put as "<A>" or "<B>", the password it is a whole hash of, or as "<not a
// hash>": the hashes are salted afresh by every store.
class PasswordNames {
public:
    std::string Normalise(const std::string& text) {
        const std::string header = "[ScreenSaver]";
        size_t section = text.find(header);
        if (section == std::string::npos) return text;
        size_t line = text.find("\nPassword=", section);
        if (line == std::string::npos) return text;
        size_t start = line + 10, stop = text.find_first_of("\r\n", start);
        if (stop == std::string::npos) stop = text.size();
        return text.substr(0, start) + Name(text.substr(start, stop - start)) + text.substr(stop);
    }

private:
    // yescrypt's form: "$y$", the parameters, '$', the salt, '$', 43 characters.
    static bool WholeHash(const std::string& value) {
        if (value.rfind("$y$", 0) != 0) return false;
        size_t last = value.rfind('$');
        if (last == std::string::npos || value.size() - last - 1 != 43) return false;
        return value.find_first_not_of("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$") ==
               std::string::npos;
    }
    std::string Name(const std::string& value) {
        auto known = names.find(value);
        if (known != names.end()) return known->second;
        std::string name = "<not a hash>";
        if (WholeHash(value)) {
            if (PasswordMatches(States[0].password, value.c_str()))
                name = "<A>";
            else if (PasswordMatches(States[1].password, value.c_str()))
                name = "<B>";
        }
        return names[value] = name;
    }
    std::map<std::string, std::string> names;
};

// The files of one run of the cycle: files[0] is state A, and step i
// passes from files[first[i]] through files[last[i]]; raw[] as they were,
// files[] with the password named (PasswordNames). Each write's span,
// from its lock to its directory's fsync, in nanoseconds from its step's
// start, and each step's length.
struct CycleTrace {
    std::vector<std::string> raw, files;
    int first[CycleSteps + 1], last[CycleSteps + 1];
    std::vector<std::pair<long long, long long>> writes[CycleSteps];
    long long length[CycleSteps];
};

class ProfileKill : public CrashTest {
protected:
    std::string Profile() const { return ReadFile(ProfilePath()); }

    // The saver's keys of state A over another saver's section: the writes
    // of A's half of the cycle (all but the deletion of B's preset).
    void MakeStateA() {
        WriteFile(ProfilePath(), OtherSaverSection(600));
        for (int i : {4, 5, 7}) RunStep(Cycle[i]);
        stateA = Profile();
    }

    void TraceCycle(CycleTrace* trace) {
        WriteFile(ProfilePath(), stateA);
        trace->raw = {stateA};
        trace->files = {names.Normalise(stateA)};
        for (int i = 0; i < CycleSteps; i++) {
            WriteTrace.events.clear();
            WriteTrace.on = 1;
            long long start = MonotonicNs();
            RunStep(Cycle[i]);
            trace->length[i] = MonotonicNs() - start;
            WriteTrace.on = 0;
            trace->first[i] = (int)trace->files.size() - 1;
            long long lock = -1;
            for (const WriteEvent& e : WriteTrace.events) {
                if (e.call == CallFlock) lock = e.ns - start;
                if (e.call == CallRename && e.result == 0 && e.to == ProfilePath()) {
                    trace->raw.push_back(e.contents);
                    trace->files.push_back(names.Normalise(e.contents));
                }
                if (e.call == CallFsync && e.path == profileDir && lock >= 0) {
                    trace->writes[i].push_back({lock, e.ns - start});
                    lock = -1;
                }
            }
            trace->last[i] = (int)trace->files.size() - 1;
        }
        trace->first[CycleSteps] = trace->last[CycleSteps] = (int)trace->files.size() - 1;
    }

    std::string stateA;
    PasswordNames names;
};

// Kills and reaps the writer when a check ends the test early.
struct Reaper {
    pid_t pid;
    ~Reaper() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

long long EnvNumber(const char* name, long long fallback) {
    const char* text = getenv(name);
    return text && text[0] ? strtoll(text, nullptr, 10) : fallback;
}

TEST_F(ProfileKill, EveryKillLeavesTheOldFileOrTheNewOneAndTheNextWriteClearsUp) {
    const int kills = (int)EnvNumber("MOIRAY_CRASH_KILLS", 500);
    const unsigned seed = (unsigned)EnvNumber("MOIRAY_CRASH_SEED", (long long)(MonotonicNs() % 1000000007));
    printf("kill moments from seed %u (MOIRAY_CRASH_SEED=%u repeats them)\n", seed, seed);
    SCOPED_TRACE("MOIRAY_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    MakeStateA();
    CycleTrace trace;
    TraceCycle(&trace);
    ASSERT_EQ(trace.files.back(), trace.files.front()) << "the cycle ends where it began";
    ASSERT_EQ(trace.files.front().find("<not a hash>"), std::string::npos);
    ASSERT_NE(trace.files.front().find("\r\nPassword=<A>\r\n"), std::string::npos);
    // every step replaces the file once: between two replacements a kill
    // would leave some of the step's keys old and some new
    for (int i = 0; i < CycleSteps; i++)
        ASSERT_EQ(trace.last[i] - trace.first[i], 1) << Cycle[i].name << " replaced the file that many times";
    long long shortest = -1, longest = 0;
    for (const auto& writes : trace.writes)
        for (const auto& w : writes) {
            long long span = w.second - w.first;
            if (shortest < 0 || span < shortest) shortest = span;
            if (span > longest) longest = span;
        }
    printf("the cycle: %zu files of %zu to %zu bytes through %d steps; a write takes %lld to %lld us\n",
           trace.files.size(), trace.files.front().size(), trace.files[trace.last[1]].size(), CycleSteps,
           shortest / 1000, longest / 1000);

    int landed[2] = {0, 0}; // killed before any write of the step landed, after one did
    int temporaries = 0, inWrites = 0;
    for (int round = 0; round < kills; round++) {
        // the moment: a step, then a moment in one of its writes (three
        // kills in four) or anywhere in it, timed from the writer's mark;
        // the writer starts at that step, from the file the step begins with
        int step = std::uniform_int_distribution<int>(0, CycleSteps - 1)(random);
        WriteFile(ProfilePath(), trace.raw[trace.first[step]]);
        chmod(ProfilePath().c_str(), 0600);
        long long delay;
        const auto& writes = trace.writes[step];
        if (std::uniform_int_distribution<int>(0, 3)(random) != 0) {
            auto w = writes[std::uniform_int_distribution<size_t>(0, writes.size() - 1)(random)];
            long long margin = (w.second - w.first) / 4;
            delay = std::uniform_int_distribution<long long>(w.first - margin, w.second + margin)(random);
            inWrites++;
        } else {
            delay = std::uniform_int_distribution<long long>(0, trace.length[step])(random);
        }

        int marks[2];
        ASSERT_EQ(pipe(marks), 0);
        fflush(stdout);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(marks[0]);
            WriterProcess(marks[1], step);
        }
        close(marks[1]);
        Reaper reaper = {writer};
        StepMark mark = {step - 1, 0};
        while (mark.step < step && read(marks[0], &mark, sizeof mark) == (ssize_t)sizeof mark) {
        }
        ASSERT_EQ(mark.step, step) << "the writer ended before the step";
        while (MonotonicNs() < mark.ns + delay) {
        }
        kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        reaper.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended on its own: " << status;
        int reached = mark.step; // the last step the writer began
        while (read(marks[0], &mark, sizeof mark) == (ssize_t)sizeof mark) reached = mark.step;
        close(marks[0]);

        const std::string context = "kill " + std::to_string(round) + " in step " + std::to_string(reached) + " (" +
                                    (reached < CycleSteps ? Cycle[reached].name : "after the cycle") + "), " +
                                    std::to_string(delay) + " ns after step " + std::to_string(step) + " began";
        const std::string killed = Profile();
        const std::string seen = names.Normalise(killed);
        int at = -1;
        for (int i = trace.first[reached]; i <= trace.last[reached] && at < 0; i++)
            if (trace.files[i] == seen) at = i;
        ASSERT_GE(at, 0) << context << ": control.ini is none of the files of the step (" << killed.size()
                         << " bytes)\n"
                         << seen.substr(seen.size() > 2000 ? seen.size() - 2000 : 0);
        ASSERT_EQ(seen.find("<not a hash>"), std::string::npos) << context << ": the password line is cut";
        struct stat st;
        ASSERT_EQ(stat(ProfilePath().c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 07777, 0600u) << context << ": the file's mode changed";
        landed[at > trace.first[reached] ? 1 : 0]++;
        if (!Temporaries().empty()) temporaries++;

        // the next write: a setting written again as it stands; it changes
        // no byte and leaves no temporary file, the killed writer's neither
        const SettingInfo& waves = SettingTable[SettingWaves];
        SaveSetting(SaverStrings.fileName, SaverStrings.sectionName, waves.key,
                    (WORD)GetPrivateProfileInt(SaverStrings.sectionName, waves.key, 0, SaverStrings.fileName));
        ASSERT_EQ(Profile(), killed) << context << ": the next write changed the file";
        ASSERT_TRUE(Temporaries().empty())
            << context << ": " << Temporaries().front() << " is left after the next write";
    }
    printf("%d kills (%d timed inside a write): %d before any write of the step landed, %d after one did; "
           "%d left a temporary file, each removed by the next write\n",
           kills, inWrites, landed[0], landed[1], temporaries);
    EXPECT_GT(temporaries, 0) << "no kill came between a temporary file's creation and its rename";
    EXPECT_GT(landed[1], 0) << "no kill came after a write of its step";
}

} // namespace
