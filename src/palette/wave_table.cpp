// The working wave table and its random variants: a copy of the sine, a
// triangle or a smoothed staircase, the first two optionally with bumps.
#include "palette/palette.h"
#include "platform/kernel/random.h"

int16_t* WaveTable = 0;
HLOCAL waveTableBlock = 0;

// One pass of the three-point average over entries 1 .. 2046, in place and
// ascending, so entry j-1 already holds its new value when entry j is
// computed. The ends are never touched.
static void WaveTableSmooth(int16_t* table)
{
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

static void WaveTableTriangle(int16_t* table)
{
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

static void WaveTableStaircase(int16_t* table)
{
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
    for (int pass = 0; pass < 110; pass++)
        WaveTableSmooth(table);
}

static void WaveTableBumps(int16_t* table)
{
    int32_t bumps = RandomDraw() % 85 + 32;
    int32_t passes = RandomDraw() % 48 + 48;
    for (int32_t b = 0; b < bumps; b++) {
        int32_t p = RandomDraw() % 2040 + 4;
        int16_t v = (int16_t)(RandomDraw() % 16383);
        table[p - 1] = v;
        table[p] = v;
        table[p + 1] = v;
    }
    for (int32_t pass = 0; pass < passes; pass++)
        WaveTableSmooth(table);
}

void WaveTableGenerate(int16_t coarse)
{
    int16_t* table = WaveTable;
    if (!table)
        return; // no table before PaletteCreate: nothing to rebuild
    int variant = RandomDraw() % 5;
    if (variant == 1) {
        WaveTableStaircase(table);
        return; // the staircase never gets bumps
    }
    if (variant == 0)
        WaveTableTriangle(table);
    else
        for (int i = 0; i < WaveTableLength; i++)
            table[i] = SineTable[i];
    if (coarse)
        WaveTableBumps(table);
}
