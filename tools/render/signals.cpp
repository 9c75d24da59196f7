// The signals of moiray-render. Every signal whose default action ends the
// process is caught, so that no run leaves its temporary files or its
// temporary profile behind, in one of three ways (SignalTable):
//   - a stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the
//     real-time signals, ...): the handler only notes it; the run looks at it
//     in its callbacks, closes the saver, removes what it made and the tool
//     ends with 128 + the signal's number;
//   - a write that failed (SIGPIPE: the reader of a pipe went away; SIGXFSZ:
//     the file-size limit): the write itself then fails with EPIPE or EFBIG
//     and the writer says so; the note makes the run fail (exit 1) even
//     where the writer does not look (a message on stderr);
//   - a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP): the
//     run cannot go on, so the handler removes the files itself, with
//     async-signal-safe calls only, and hands the signal on to the action
//     that was there before (the default, or a sanitizer's report), which
//     ends the process as the signal would have.
// A stop signal whose action is not the default when the tool starts
// (ignored, as nohup ignores SIGHUP, or handled by a program that runs the
// tool's main within itself) is left so; an ignored fault too. A fault's
// handler that was there (a sanitizer's) comes after the tool's own.
// SIGPIPE and SIGXFSZ are caught whatever they were: a write that failed
// fails the run in any case.
// The lists the fault handler reads (the temporary files, the temporary
// profile's name) are changed only while ToolHoldSignals holds every signal.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "render_tool.h"

enum SignalKind { SignalStop, SignalWrite, SignalFault };

struct SignalInfo {
    int number;
    const char* name;
    SignalKind kind;
};

// Every signal of Linux whose default action is to end the process (with or
// without a core), but SIGKILL, which cannot be caught; the real-time
// signals, stops as well, are added by number (SIGRTMIN to SIGRTMAX).
static const SignalInfo SignalTable[] = {
    {SIGHUP, "SIGHUP", SignalStop},       {SIGINT, "SIGINT", SignalStop},       {SIGQUIT, "SIGQUIT", SignalStop},
    {SIGTERM, "SIGTERM", SignalStop},     {SIGUSR1, "SIGUSR1", SignalStop},     {SIGUSR2, "SIGUSR2", SignalStop},
    {SIGALRM, "SIGALRM", SignalStop},     {SIGVTALRM, "SIGVTALRM", SignalStop}, {SIGPROF, "SIGPROF", SignalStop},
    {SIGXCPU, "SIGXCPU", SignalStop},     {SIGIO, "SIGIO", SignalStop},         {SIGPWR, "SIGPWR", SignalStop},
    {SIGSTKFLT, "SIGSTKFLT", SignalStop}, {SIGPIPE, "SIGPIPE", SignalWrite},    {SIGXFSZ, "SIGXFSZ", SignalWrite},
    {SIGSEGV, "SIGSEGV", SignalFault},    {SIGBUS, "SIGBUS", SignalFault},      {SIGILL, "SIGILL", SignalFault},
    {SIGFPE, "SIGFPE", SignalFault},      {SIGABRT, "SIGABRT", SignalFault},    {SIGSYS, "SIGSYS", SignalFault},
    {SIGTRAP, "SIGTRAP", SignalFault},
};

static volatile sig_atomic_t StopSignal;  // the first stop signal seen, 0 for none
static volatile sig_atomic_t WriteSignal; // the first SIGPIPE or SIGXFSZ seen, 0 for none

// The fault signals' actions before the tool's own, by number.
static struct sigaction FormerAction[_NSIG];

// The signal's name for the messages: the table's, or "SIGRTMIN+N".
// Reads only constant data (the fault handler uses it).
static const char* SignalName(int number, char (&buffer)[16]) {
    for (const SignalInfo& s : SignalTable)
        if (s.number == number) return s.name;
    int offset = number - SIGRTMIN;
    if (offset <= 0) return "SIGRTMIN";
    memcpy(buffer, "SIGRTMIN+", 9);
    int at = 9;
    if (offset >= 10) buffer[at++] = (char)('0' + offset / 10 % 10);
    buffer[at++] = (char)('0' + offset % 10);
    buffer[at] = 0;
    return buffer;
}

const char* ToolSignalName(int number) {
    static char buffer[16];
    return SignalName(number, buffer);
}

static void OnStop(int number) {
    if (!StopSignal) StopSignal = number;
}

static void OnWrite(int number) {
    if (!WriteSignal) WriteSignal = number;
}

static void Say(const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(2, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= (size_t)n;
    }
}

static void OnFault(int number, siginfo_t* info, void*) {
    int saved = errno;
    ToolOutputsDiscardNow();
    ToolProfileRemoveNow();
    char buffer[16];
    if (ToolProgressShown()) Say("\n");
    Say("moiray-render: ended by ");
    Say(SignalName(number, buffer));
    Say(": the temporary files and the temporary profile are removed\n");
    sigaction(number, &FormerAction[number], 0);
    errno = saved;
    // A fault of an instruction comes again when the handler returns, now to
    // the former action; a signal sent by a process is sent again.
    if (info->si_code <= 0) raise(number);
}

// 1 when signal number has its default action now.
static int AtDefault(int number) {
    struct sigaction now;
    return sigaction(number, 0, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL;
}

// 1 when signal number is ignored, or has OnFault already (a second call).
static int IgnoredOrOurs(int number) {
    struct sigaction now;
    if (sigaction(number, 0, &now) != 0) return 1;
    if (now.sa_flags & SA_SIGINFO) return now.sa_sigaction == OnFault;
    return now.sa_handler == SIG_IGN;
}

// A stop signal's action: noted by OnStop, when the signal is at its default.
static void CatchStop(int number) {
    if (!AtDefault(number)) return;
    struct sigaction action = {};
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnStop;
    sigaction(number, &action, 0);
}

void ToolCatchSignals() {
    for (const SignalInfo& s : SignalTable) {
        if (s.kind == SignalStop) CatchStop(s.number);
        if (s.kind == SignalWrite) {
            struct sigaction action = {};
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            action.sa_handler = OnWrite;
            sigaction(s.number, &action, 0);
        }
        if (s.kind == SignalFault && !IgnoredOrOurs(s.number)) {
            struct sigaction fault = {};
            sigfillset(&fault.sa_mask);
            fault.sa_sigaction = OnFault;
            fault.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
            sigaction(s.number, &fault, &FormerAction[s.number]);
        }
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; number++) CatchStop(number);
}

int ToolStopSignal() { return StopSignal; }

int ToolWriteSignal() { return WriteSignal; }

static sigset_t HeldMask;

void ToolHoldSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &HeldMask);
}

void ToolReleaseSignals() { sigprocmask(SIG_SETMASK, &HeldMask, 0); }
