// Image kinds, the portable row loops of unwarped rows: one function per
// kind over the whole row, with the kind's loop from render_internal.h. The
// build targets plain x86-64; target_clones adds an AVX2 copy of each
// kind's function, chosen at run time.
#include "render/render_internal.h"

namespace {

// Kinds 6, 7 and 8: the wave term P summed wave by wave over a strip of
// columns, from the per-image column wave values.
template <int Kind>
__attribute__((always_inline)) inline void WaveRow(const RowTables& t, const RowValues& r, const int32_t* rowWaves) {
    enum { Strip = 512 };
    int32_t total[Strip];
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        uint16_t p[Strip];
        WaveTerms(t, r, rowWaves, first, count, total, p);
        WaveStripOut<Kind>(p, t.columns + first, t.mirrored + first, t.doubled + first, t.out + first, count, r);
    }
}

// One function per kind, each with its own AVX2 copy: compiled apart, every
// loop keeps the narrowest lanes its own values allow (inside one big
// function the compiler widened some of them). Clang (the fuzz targets'
// build) refuses noinline there and never inlines such a function anyway.
#if defined(__clang__)
#define ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ROW_CLONES __attribute__((target_clones("avx2", "default"), noinline))
#endif
#define ROW_FUNCTION(name, body)                                                                                       \
    ROW_CLONES void name(const RowTables& t, const RowValues& r, const int32_t* rowWaves) {                            \
        (void)rowWaves;                                                                                                \
        body;                                                                                                          \
    }
#define TABLE_ROW(kind)                                                                                                \
    ROW_FUNCTION(Row##kind, RowLoop<kind>(t.columns, t.mirrored, t.waves[0], t.waves[1], t.terms, t.out, r))
#define TABLE_ROW16(kind) ROW_FUNCTION(Row##kind, RowLoop16<kind>(t.columns, t.mirrored, t.out, r))
#define WAVE_ROW(kind) ROW_FUNCTION(Row##kind, WaveRow<kind>(t, r, rowWaves))

TABLE_ROW(0)
TABLE_ROW16(1)
TABLE_ROW(2)
TABLE_ROW(3)
TABLE_ROW16(4)
TABLE_ROW(5)
WAVE_ROW(6)
WAVE_ROW(7)
WAVE_ROW(8)
TABLE_ROW16(9)
TABLE_ROW(10)
TABLE_ROW(11)
TABLE_ROW(12)
TABLE_ROW(13)
ROW_FUNCTION(Row14, RowLoop14(t.columns, t.extended, t.out, r))
TABLE_ROW16(15)
TABLE_ROW(16)
TABLE_ROW(17)
TABLE_ROW(18)
TABLE_ROW16(19)
TABLE_ROW(20)

#undef WAVE_ROW
#undef TABLE_ROW16
#undef TABLE_ROW
#undef ROW_FUNCTION
#undef ROW_CLONES

} // namespace

const RowFunction PortableRowLoops[21] = {Row0,  Row1,  Row2,  Row3,  Row4,  Row5,  Row6,  Row7,  Row8,  Row9, Row10,
                                          Row11, Row12, Row13, Row14, Row15, Row16, Row17, Row18, Row19, Row20};
