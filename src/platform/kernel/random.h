// The program's one random generator: state = state * 214013 + 2531011
// (32-bit, wrapping); a draw is bits 16 to 30 of the new state (0 to 32767).
#pragma once

#include "platform/win16.h"

void RandomSeed(WORD seed);
INT RandomDraw();
DWORD RandomState(); // for tests
