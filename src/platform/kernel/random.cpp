// The program's one random generator (a linear congruential generator).
#include "platform/kernel/random.h"

static DWORD g_state = 0;

void RandomSeed(WORD seed) { g_state = seed; }

INT RandomDraw() {
    g_state = g_state * 214013u + 2531011u;
    return (INT)((g_state >> 16) & 0x7FFF);
}

DWORD RandomState() { return g_state; }
