// The signals that ask the program to end (SIGTERM, SIGINT): the back end
// turns them into a close (SDL's own handlers make SDL_QUIT of them), and
// this file remembers which one came, so that after the clean-up the
// program ends by that same signal, as Unix programs do: its parent (a
// screen-saver daemon, a shell) sees a process that the signal ended, not
// one that exited by itself. Called by the program's main.
#include <csignal>
#include <cstdio>

#include "platform/platform.h"

static volatile sig_atomic_t EndingSignal;
static struct sigaction Handed[2]; // the back end's handlers, in the order of Watched
static const int Watched[2] = {SIGTERM, SIGINT};

// Note the signal, then hand it to the back end's handler as before.
static void NoteSignal(int number) {
    if (!EndingSignal) EndingSignal = number;
    for (int i = 0; i < 2; i++) {
        if (Watched[i] != number) continue;
        void (*handler)(int) = Handed[i].sa_handler;
        if (handler != SIG_DFL && handler != SIG_IGN) handler(number);
    }
}

void PlatformWatchEndingSignals() {
    for (int i = 0; i < 2; i++) {
        struct sigaction now;
        if (sigaction(Watched[i], 0, &now) != 0) continue;
        // Ignored (a background job's SIGINT) stays ignored; the default
        // action ends the process by the signal already.
        if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) continue;
        Handed[i] = now;
        struct sigaction noting = now;
        noting.sa_handler = NoteSignal;
        sigaction(Watched[i], &noting, 0);
    }
}

int PlatformEndingSignal() { return EndingSignal; }

void PlatformEndBySignal(int number) {
    fflush(0);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, 0);
    raise(number);
}
