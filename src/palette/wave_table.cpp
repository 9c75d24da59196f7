// The working wave table and its random variants: a copy of the sine, a
// triangle or a smoothed staircase, the first two optionally with bumps.
#include "palette/palette.h"
#include "platform/kernel/random.h"

int16_t* WaveTable = 0;
HLOCAL waveTableBlock = 0;

// One pass of the three-point average over entries 1 .. 2046, in place and
// ascending, so entry j-1 already holds its new value when entry j is
// computed. The ends are never touched.
static void WaveTableSmooth(int16_t* table) {
    int32_t previous = table[0];
    int32_t current = table[1];
    for (int j = 1; j <= WaveTableLength - 2; j++) {
        int32_t next = table[j + 1];
        int32_t value = (previous + current + next) / 3;
        table[j] = (int16_t)value;
        previous = value;
        current = next;
    }
}

// A group of passes with the same result as that many calls of
// WaveTableSmooth, run as a pipeline: each pass reads the stream of values
// the pass before it produces, entry after entry, and only the last pass
// writes the table. Pass k receives entry m of its input when pass 0 reads
// entry m + k of the table; holding its own output at m-2 and its input at
// m-1, it then produces its output at m-1. The passes' chains of divisions
// thus overlap instead of running one after another.
enum { SmoothGroup = 4 };

struct SmoothPipeline {
    int32_t previous[SmoothGroup]; // pass k: its output at entry m-2
    int32_t current[SmoothGroup];  // pass k: its input at entry m-1
};

// One position n of the pipeline while it fills or drains: some passes have
// not started or are already done.
static void SmoothEdge(SmoothPipeline* p, int16_t* table, int n) {
    const int length = WaveTableLength;
    const int32_t end = table[length - 1]; // no pass changes it
    int32_t input = n < length ? table[n] : end;
    for (int k = 0; k < SmoothGroup; k++) {
        int m = n - k;     // the entry pass k receives now
        if (m < 1) return; // this pass and the later ones have not started
        if (m == 1) {
            p->current[k] = input; // the first input; nothing to produce yet
            return;
        }
        if (m > length - 1) {
            input = end; // this pass is done: the later ones get the end entry
            continue;
        }
        int32_t value = (p->previous[k] + p->current[k] + input) / 3;
        p->previous[k] = value;
        p->current[k] = input;
        if (k == SmoothGroup - 1) table[m - 1] = (int16_t)value;
        input = value;
    }
}

static void WaveTableSmoothGroup(int16_t* table) {
    const int length = WaveTableLength;
    SmoothPipeline p;
    for (int k = 0; k < SmoothGroup; k++) {
        p.previous[k] = table[0];
        p.current[k] = 0;
    }
    int n = 1;
    for (; n <= SmoothGroup; n++) SmoothEdge(&p, table, n);
    // Every pass busy: pass k at entry n - k, 2 <= n - k <= length - 1.
    int32_t previous0 = p.previous[0], previous1 = p.previous[1], previous2 = p.previous[2], previous3 = p.previous[3];
    int32_t current0 = p.current[0], current1 = p.current[1], current2 = p.current[2], current3 = p.current[3];
    static_assert(SmoothGroup == 4, "the busy loop runs four passes");
    for (; n <= length - 1; n++) {
        int32_t input = table[n];
        int32_t value0 = (previous0 + current0 + input) / 3;
        current0 = input;
        previous0 = value0;
        int32_t value1 = (previous1 + current1 + value0) / 3;
        current1 = value0;
        previous1 = value1;
        int32_t value2 = (previous2 + current2 + value1) / 3;
        current2 = value1;
        previous2 = value2;
        int32_t value3 = (previous3 + current3 + value2) / 3;
        current3 = value2;
        previous3 = value3;
        table[n - 4] = (int16_t)value3;
    }
    p.previous[0] = previous0;
    p.previous[1] = previous1;
    p.previous[2] = previous2;
    p.previous[3] = previous3;
    p.current[0] = current0;
    p.current[1] = current1;
    p.current[2] = current2;
    p.current[3] = current3;
    for (; n <= length - 1 + SmoothGroup - 1; n++) SmoothEdge(&p, table, n);
}

static void WaveTableSmoothPasses(int16_t* table, int32_t passes) {
    for (; passes >= SmoothGroup; passes -= SmoothGroup) WaveTableSmoothGroup(table);
    for (; passes > 0; passes--) WaveTableSmooth(table);
}

static void WaveTableTriangle(int16_t* table) {
    int32_t value = 0;
    int32_t step = 31;
    for (int i = 0; i < WaveTableLength; i++) {
        table[i] = (int16_t)value;
        value += step;
        if (value >= 16383) {
            value = 16383;
            step = -step;
        } else if (value <= -16383) {
            value = -16383;
            step = -step;
        }
    }
}

static void WaveTableStaircase(int16_t* table) {
    int32_t level = 0;
    for (int i = 0; i < WaveTableLength; i++) {
        if (i % 60 == 0) {
            int32_t sign = (RandomDraw() % 2 == 0) ? 1 : -1;
            int32_t magnitude = RandomDraw() % 16383;
            level = sign * magnitude;
        }
        table[i] = (int16_t)level;
    }
    table[0] = table[WaveTableLength - 1];
    WaveTableSmoothPasses(table, 110);
}

static void WaveTableBumps(int16_t* table) {
    int32_t bumps = RandomDraw() % 85 + 32;
    int32_t passes = RandomDraw() % 48 + 48;
    for (int32_t b = 0; b < bumps; b++) {
        int32_t p = RandomDraw() % 2040 + 4;
        int16_t v = (int16_t)(RandomDraw() % 16383);
        table[p - 1] = v;
        table[p] = v;
        table[p + 1] = v;
    }
    WaveTableSmoothPasses(table, passes);
}

void WaveTableGenerate(int16_t coarse) {
    int16_t* table = WaveTable;
    if (!table) return; // no table before PaletteCreate: nothing to rebuild
    int variant = RandomDraw() % 5;
    if (variant == 1) {
        WaveTableStaircase(table);
        return; // the staircase never gets bumps
    }
    if (variant == 0)
        WaveTableTriangle(table);
    else
        for (int i = 0; i < WaveTableLength; i++) table[i] = SineTable[i];
    if (coarse) WaveTableBumps(table);
}
