// Timers. A timer set at time T with period P is first due at T + P, then P
// after each due time; when the clock has passed several due times, one
// WM_TIMER is delivered and the next one is due P after that moment. A timer
// never has more than one WM_TIMER pending: the message is made when it is
// fetched, never queued.
//
// SetTimer's result: a window timer is known by its window and its id, and
// SetTimer returns the id. A window timer with id 0 returns 0xFFFF instead
// (0 would read as failure), and KillTimer(window, 0xFFFF) stops it unless
// the window also has a timer whose id is 0xFFFF; its WM_TIMER still carries
// wParam 0. A timer without window gets an id of its own, 1 to 0x7FFF.
#include <algorithm>

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/user/user_internal.h"

static int g_failTimers = 0;

void PlatformFailTimers(int fail) { g_failTimers = fail; }

static int Due(DWORD due, DWORD now) { return (LONG)(now - due) >= 0; }

static TimerRecord* Find(HWND window, UINT id, int byReturned) {
    for (auto& t : User().timers) {
        if (t.window != window) continue;
        if (byReturned ? t.returned == id : t.id == id) return &t;
    }
    return nullptr;
}

UINT SetTimer(HWND window, UINT id, UINT periodMs, TIMERPROC proc) {
    UserState& u = User();
    if (g_failTimers || !u.desktop) return 0;
    if (window && !WindowGet(window)) return 0;
    if (!window && !proc) return 0; // such a timer could reach no one
    DWORD now = GetTickCount();
    TimerRecord* t = nullptr;
    if (window) {
        t = Find(window, id, 0); // setting it again restarts it
    } else {
        UINT fresh = 0;
        for (int tries = 0; tries < 0x7FFF && !fresh; tries++) {
            UINT candidate = u.nextFreeTimerId;
            u.nextFreeTimerId = (UINT)(candidate >= 0x7FFF ? 1 : candidate + 1);
            if (!Find(0, candidate, 0)) fresh = candidate;
        }
        if (!fresh) return 0;
        id = fresh;
    }
    if (!t) {
        if (u.timers.size() >= 1024) return 0;
        u.timers.push_back(TimerRecord{});
        t = &u.timers.back();
        t->window = window;
        t->id = id;
        t->returned = window ? (id ? id : 0xFFFF) : id;
        t->procToken = 0;
    }
    t->proc = proc;
    t->period = periodMs;
    t->due = now + periodMs;
    t->serial = ++u.timerSerial;
    // WM_TIMER of a timer with a procedure carries this number in lParam
    t->procToken = proc ? (LPARAM)(t->serial & 0x7FFFFFFF) : 0;
    return t->returned;
}

BOOL KillTimer(HWND window, UINT id) {
    UserState& u = User();
    TimerRecord* t = Find(window, id, 0);
    if (!t && window) t = Find(window, id, 1);
    if (!t) return FALSE;
    u.timers.erase(u.timers.begin() + (t - u.timers.data()));
    return TRUE;
}

void TimersKillForWindow(HWND window) {
    UserState& u = User();
    for (size_t i = u.timers.size(); i-- > 0;)
        if (u.timers[i].window == window) KillTimer(window, u.timers[i].id);
}

static int TimerMatches(const TimerRecord& t, HWND filter) {
    if (!filter) return 1;
    return t.window == filter || IsChild(filter, t.window);
}

int TimersNextDue(HWND filter, UINT first, UINT last, DWORD* due) {
    if ((first || last) && (WM_TIMER < first || WM_TIMER > last)) return 0;
    DWORD now = GetTickCount();
    int found = 0;
    LONG best = 0;
    for (auto& t : User().timers) {
        if (!TimerMatches(t, filter)) continue;
        // A timer that came due after the fetch looked (the clock of a real
        // back end moves meanwhile) is reported with its past due time, so
        // the wait returns at once instead of sleeping past it.
        LONG wait = (LONG)(t.due - now);
        if (!found || wait < best) {
            best = wait;
            *due = t.due;
            found = 1;
        }
    }
    return found;
}

// The period a timer is rescheduled with. With a back end that coalesces
// idle timers, a short timer runs at the back end's idle period once the
// picture has stood still for PictureStillAfter ms, and at its own period
// again from the first delivery after a row was drawn. (The saver's 1 ms
// drawing timer thus runs every millisecond while an image is drawn, and
// every few while a finished image is shown and only its colours move.)
enum { PictureStillAfter = 50 };

static DWORD EffectivePeriod(const TimerRecord& t, DWORD now) {
    UserState& u = User();
    DWORD idle = u.backend ? u.backend->idleTimerPeriod : 0;
    if (!idle || t.period >= idle) return t.period;
    const Display* d = DisplayGet();
    if (!d) return t.period;
    if (d->rowChanges != u.seenRowChanges) {
        u.seenRowChanges = d->rowChanges;
        u.pictureStillSince = now;
        return t.period;
    }
    return (DWORD)(now - u.pictureStillSince) >= PictureStillAfter ? idle : t.period;
}

int TimersTake(MSG* msg, HWND filter, UINT first, UINT last, int remove) {
    if ((first || last) && (WM_TIMER < first || WM_TIMER > last)) return 0;
    UserState& u = User();
    DWORD now = GetTickCount();
    TimerRecord* pick = nullptr;
    for (auto& t : u.timers) {
        if (!TimerMatches(t, filter) || !Due(t.due, now)) continue;
        // the longest overdue first; equal times in the order they were set
        if (!pick || (LONG)(t.due - pick->due) < 0 || (t.due == pick->due && t.serial < pick->serial)) pick = &t;
    }
    if (!pick) return 0;
    msg->hwnd = pick->window;
    msg->message = WM_TIMER;
    msg->wParam = (WPARAM)pick->id;
    msg->lParam = pick->procToken;
    msg->time = now;
    msg->pt = {0, 0};
    if (remove) {
        DWORD period = EffectivePeriod(*pick, now);
        DWORD next = pick->due + period;
        if (Due(next, now)) next = now + period;
        if (pick->period == 0) next = now + 1; // a zero period still lets the clock move
        pick->due = next;
    }
    return 1;
}

TimerRecord* TimerByToken(LPARAM token) {
    for (auto& t : User().timers)
        if (t.procToken == token) return &t;
    return nullptr;
}

DWORD GetTickCount() {
    const Backend* b = User().backend;
    return b && b->tickCount ? b->tickCount() : 0;
}

DWORD GetCurrentTime() { return GetTickCount(); }
