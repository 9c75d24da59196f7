// Messages on stderr: the tool's errors, and the progress bars of long runs,
// which share one line that an error message first ends.

#include <cstdarg>
#include <cstdio>

#include "render_tool.h"

// A bar is on the line of stderr, not yet ended by a newline.
static int BarOpen;
// What the bar shows ("GIF", "clock") and its last percentage, so that the
// line is rewritten only when the figure changes.
static const char* BarWhat;
static int BarPercent = -1;

void ToolError(const char* format, ...) {
    ToolProgressBreak();
    va_list args;
    va_start(args, format);
    fputs("moiray-render: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
}

void ToolProgress(const char* what, long long done, long long total, const char* unit) {
    if (total <= 0) return;
    if (done > total) done = total;
    int percent = (int)(100 * done / total);
    if (what == BarWhat && percent == BarPercent) return;
    BarWhat = what;
    BarPercent = percent;
    enum { BarWidth = 40 };
    char bar[BarWidth + 1];
    int filled = percent * BarWidth / 100;
    for (int i = 0; i < BarWidth; i++) bar[i] = i < filled ? '#' : '.';
    bar[BarWidth] = 0;
    fprintf(stderr, "\rmoiray-render: %s [%s] %3d%% %lld/%lld %s", what, bar, percent, done, total, unit);
    BarOpen = 1;
    if (done == total) ToolProgressBreak();
    fflush(stderr);
}

void ToolProgressBreak() {
    if (!BarOpen) return;
    fputc('\n', stderr);
    fflush(stderr);
    BarOpen = 0;
}

int ToolProgressShown() { return BarOpen; }
