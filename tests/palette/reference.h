// Independent helpers for the palette tests: the program's random generator
// re-computed from its formula, so tests can predict every draw.
#pragma once

#include <cstdint>

struct Lcg {
    uint32_t state;
    int Draw() {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7FFF);
    }
    // The state after n more draws, without changing this one.
    uint32_t After(int n) const {
        Lcg copy = *this;
        for (int i = 0; i < n; i++) copy.Draw();
        return copy.state;
    }
};

// The first 16-bit seed whose first draw modulo `modulus` is `wanted`.
inline uint16_t SeedWithFirstDraw(int modulus, int wanted) {
    for (uint32_t seed = 0; seed < 65536; seed++) {
        Lcg lcg{seed};
        if (lcg.Draw() % modulus == wanted) return (uint16_t)seed;
    }
    return 0;
}
