// Image kinds, the AVX2 row loops of unwarped rows: the kinds whose loops the
// compiler leaves in wider lanes than their values need (the band,
// candidate, three-sum and XOR kinds, and the bands of the wave kinds 7 and
// 8), written out sixteen 16-bit lanes at a time, 32 pixels a step. Every
// lane does what the portable loop (render_internal.h) does for its pixel;
// the pixels left at the end of the row go through that loop. Used only
// when the processor has AVX2 and RenderAllowAvx2 is 1.
#include "render/render_internal.h"

namespace {

// Mirror16 in each lane for bands 0 ... 3: bands 1 and 2 take the mirrored
// row, bands 1 and 3 the mirrored column.
AVX2_INLINE __m256i MirrorAvx2(__m256i q, __m256i rowHere, __m256i rowMirror, __m256i here, __m256i mirrored) {
    const __m256i one = Splat16(1);
    const __m256i mirrorColumn = _mm256_cmpeq_epi16(_mm256_and_si256(q, one), one);
    const __m256i mirrorRow =
        _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_xor_si256(q, _mm256_srli_epi16(q, 1)), one), one);
    const __m256i row = _mm256_blendv_epi8(rowHere, rowMirror, mirrorRow);
    const __m256i column = _mm256_blendv_epi8(here, mirrored, mirrorColumn);
    return _mm256_add_epi16(row, column);
}

// What a 16-bit row loop's lanes share.
struct LanesAvx2 {
    __m256i rowHere, rowMirror, rowDoubled, magic, alt, rowTerm, xorMagic;
    __m128i shift, post;
    int xorDirect; // a divisor of 1: the quotient is the term itself
};

// v mod 20 for a 16-bit v: v / 20 = (v >> 2) / 5, and with 52429 =
// ceil(2^18 / 5), whose fivefold exceeds 2^18 by 1, (u 52429) >> 18 is u / 5
// for every u below 2^18.
AVX2_INLINE __m256i Remainder20Avx2(__m256i v) {
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi16(v, 2), Splat16(52429)), 2);
    return _mm256_sub_epi16(v, _mm256_mullo_epi16(q, Splat16(20)));
}

template <int Kind> AVX2_INLINE __m256i PixelsAvx2(const LanesAvx2& l, __m256i here, __m256i mirrored, __m256i terms) {
    const __m256i s = _mm256_add_epi16(l.rowHere, here);
    if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
        // colTerm XOR rowTerm, 0 ... 255
        const __m256i term = _mm256_xor_si256(terms, l.rowTerm);
        if constexpr (Kind == 17) {
            return _mm256_blendv_epi8(term, _mm256_srl_epi16(s, l.shift), l.alt); // s >= 0 (sums in range)
        } else {
            const __m256i base = Kind == 2 ? s : _mm256_abs_epi16(s); // kind 2: s >= 0 (sums in range)
            // XorQuotient: (t M) >> 16, M below 2^16 for divisors from 2 up
            const __m256i quotient = l.xorDirect ? term : _mm256_mulhi_epu16(term, l.xorMagic);
            return _mm256_add_epi16(Remainder20Avx2(_mm256_srl_epi16(base, l.shift)), quotient);
        }
    } else if constexpr (Kind == 1) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(s, l.magic, l.post), Splat16(3));
        return _mm256_sra_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored), l.shift);
    } else if constexpr (Kind == 4) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(_mm256_abs_epi16(s), l.magic, l.post), Splat16(3));
        return _mm256_srl_epi16(_mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored)), l.shift);
    } else if constexpr (Kind == 15) {
        const __m256i sm = _mm256_add_epi16(l.rowMirror, mirrored);
        const __m256i f = _mm256_blendv_epi8(_mm256_abs_epi16(sm), _mm256_abs_epi16(s), l.alt);
        const __m256i q = _mm256_and_si256(QuotientAvx2(f, l.magic, l.post), Splat16(3));
        const __m256i mirror = _mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored));
        const __m256i keep = _mm256_cmpeq_epi16(q, _mm256_setzero_si256());
        return _mm256_srl_epi16(_mm256_blendv_epi8(mirror, f, keep), l.shift);
    } else { // 19
        const __m256i sm = _mm256_add_epi16(l.rowMirror, mirrored);
        const __m256i a = _mm256_srl_epi16(_mm256_abs_epi16(s), l.shift);
        const __m256i b = _mm256_srl_epi16(_mm256_abs_epi16(sm), l.shift);
        const __m256i c1 = _mm256_srl_epi16(_mm256_abs_epi16(_mm256_add_epi16(l.rowMirror, here)), l.shift);
        const __m256i c0 = _mm256_srl_epi16(_mm256_abs_epi16(_mm256_add_epi16(l.rowHere, mirrored)), l.shift);
        const __m256i c = _mm256_blendv_epi8(c0, c1, l.alt);
        const __m256i seven = Splat16(7);
        const __m256i first = _mm256_blendv_epi8(b, a, l.alt);
        const __m256i second = _mm256_and_si256(_mm256_blendv_epi8(c, b, l.alt), seven);
        const __m256i third = _mm256_and_si256(_mm256_blendv_epi8(a, c, l.alt), seven);
        return _mm256_add_epi16(_mm256_add_epi16(first, second), third);
    }
}

LanesAvx2 __attribute__((target("avx2"))) LanesOf(const RowValues& r) {
    LanesAvx2 l;
    l.rowHere = Splat16(r.rowHere);
    l.rowMirror = Splat16(r.rowMirror);
    l.rowDoubled = Splat16(r.rowDoubled);
    l.magic = Splat16(r.bandMagic);
    l.shift = _mm_cvtsi32_si128(r.shift);
    l.post = _mm_cvtsi32_si128(r.bandPost);
    l.rowTerm = Splat16(r.rowTerm);
    l.xorDirect = r.xorMagic > 0xFFFF;
    l.xorMagic = Splat16(l.xorDirect ? 0 : r.xorMagic);
    // Lane j holds an even column when it is even, since every step starts
    // at a multiple of 32: `alternate` there is (start XOR (maxX & 1)) XOR (j & 1).
    const short even = (short)((r.start ^ r.maxX) & 1);
    const short odd = (short)(even ^ 1);
    const __m256i parity =
        _mm256_setr_epi16(even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd);
    l.alt = _mm256_cmpeq_epi16(parity, Splat16(1));
    return l;
}

template <int Kind>
__attribute__((target("avx2"), noinline)) void RowAvx2(const RowTables& t, const RowValues& r, const int32_t*) {
    const LanesAvx2 l = LanesOf(r);
    int32_t x = 0;
    for (; x + 32 <= r.maxX + 1; x += 32) {
        __m256i terms[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
            terms[0] = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(const void*)(t.terms + x)));
            terms[1] = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(const void*)(t.terms + x + 16)));
        }
        const __m256i low = PixelsAvx2<Kind>(l, Load16(t.columns + x), Load16(t.mirrored + x), terms[0]);
        const __m256i high = PixelsAvx2<Kind>(l, Load16(t.columns + x + 16), Load16(t.mirrored + x + 16), terms[1]);
        StoreAvx2(t.out + x, IndexAvx2(low), IndexAvx2(high));
    }
    if constexpr (Kind == 2 || Kind == 5 || Kind == 17) {
        RowLoop<Kind>(t.columns, t.mirrored, t.waves[0], t.waves[1], t.terms, t.out, r, x);
    } else {
        RowLoop16<Kind>(t.columns, t.mirrored, t.out, r, x);
    }
}

AVX2_INLINE __m256i Candidates14(const RowValues& r, const int16_t* extended, __m256i m) {
    __m256i chosen = _mm256_add_epi16(Splat16(r.candidates[0]), Load16(extended));
    for (int32_t c = 1; c < 8; c++) {
        const __m256i value = _mm256_add_epi16(Splat16(r.candidates[c]), Load16(extended + 100 * c));
        chosen = _mm256_blendv_epi8(chosen, value, _mm256_cmpeq_epi16(m, Splat16(c)));
    }
    return chosen;
}

__attribute__((target("avx2"), noinline)) void Row14Avx2(const RowTables& t, const RowValues& r, const int32_t*) {
    const __m256i rowHere = Splat16(r.rowHere);
    const __m128i shift = _mm_cvtsi32_si128(r.shift);
    const __m128i choiceShift = _mm_cvtsi32_si128(r.shift + 6);
    int32_t x = 0;
    for (; x + 32 <= r.maxX + 1; x += 32) {
        __m256i v[2];
        for (int32_t h = 0; h < 2; h++) {
            const int32_t at = x + 16 * h;
            const __m256i m = _mm256_sra_epi16(_mm256_add_epi16(rowHere, Load16(t.columns + at)), choiceShift);
            v[h] = IndexAvx2(_mm256_srl_epi16(_mm256_abs_epi16(Candidates14(r, t.extended + at, m)), shift));
        }
        StoreAvx2(t.out + x, v[0], v[1]);
    }
    RowLoop14(t.columns, t.extended, t.out, r, x);
}

// WaveStripOut of kinds 7 and 8 for a strip that starts at a column of the
// row that is a multiple of 32 (the strips are 512 wide).
template <int Kind>
AVX2_INLINE __m256i WavePixelsAvx2(const LanesAvx2& l, __m256i f, __m256i here, __m256i mirrored, __m256i doubled) {
    if constexpr (Kind == 7) {
        const __m256i q = _mm256_and_si256(QuotientAvx2(f, l.magic, l.post), Splat16(3));
        const __m256i mirror = _mm256_abs_epi16(MirrorAvx2(q, l.rowHere, l.rowMirror, here, mirrored));
        const __m256i keep = _mm256_cmpeq_epi16(q, _mm256_setzero_si256());
        return _mm256_srl_epi16(_mm256_blendv_epi8(mirror, f, keep), l.shift);
    } else {
        // the band modulo 3: with 43691 = ceil(2^17 / 3), whose triple
        // exceeds 2^17 by 1, (b 43691) >> 17 is b / 3 for every 16-bit b
        const __m256i band = QuotientAvx2(f, l.magic, l.post);
        const __m256i third = _mm256_srli_epi16(_mm256_mulhi_epu16(band, Splat16(43691)), 1);
        const __m256i q = _mm256_sub_epi16(band, _mm256_mullo_epi16(third, Splat16(3)));
        const __m256i mirrorValue = _mm256_abs_epi16(_mm256_add_epi16(l.rowMirror, mirrored));
        const __m256i doubledValue = _mm256_abs_epi16(_mm256_add_epi16(l.rowDoubled, doubled));
        __m256i v = _mm256_blendv_epi8(f, doubledValue, _mm256_cmpeq_epi16(q, Splat16(2)));
        v = _mm256_blendv_epi8(v, mirrorValue, _mm256_cmpeq_epi16(q, Splat16(1)));
        return _mm256_srl_epi16(v, l.shift);
    }
}

template <int Kind>
AVX2_INLINE void WaveStripOutAvx2(const LanesAvx2& l, const uint16_t* __restrict p, const int16_t* __restrict columns,
                                  const int16_t* __restrict mirroredColumns, const int16_t* __restrict doubled,
                                  BYTE* __restrict out, int32_t count, const RowValues& r) {
    int32_t j = 0;
    for (; j + 32 <= count; j += 32) {
        __m256i v[2];
        for (int32_t h = 0; h < 2; h++) {
            const int32_t at = j + 16 * h;
            const __m256i f = _mm256_loadu_si256((const __m256i*)(const void*)(p + at));
            const __m256i d = Kind == 8 ? Load16(doubled + at) : _mm256_setzero_si256();
            v[h] = IndexAvx2(WavePixelsAvx2<Kind>(l, f, Load16(columns + at), Load16(mirroredColumns + at), d));
        }
        StoreAvx2(out + j, v[0], v[1]);
    }
    WaveStripOut<Kind>(p + j, columns + j, mirroredColumns + j, Kind == 8 ? doubled + j : doubled, out + j, count - j,
                       r);
}

template <int Kind>
__attribute__((target("avx2"), noinline)) void WaveRowAvx2(const RowTables& t, const RowValues& r,
                                                           const int32_t* rowWaves) {
    const LanesAvx2 l = LanesOf(r);
    enum { Strip = 512 };
    int32_t total[Strip];
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        uint16_t p[Strip];
        WaveTerms(t, r, rowWaves, first, count, total, p);
        WaveStripOutAvx2<Kind>(l, p, t.columns + first, t.mirrored + first, Kind == 8 ? t.doubled + first : 0,
                               t.out + first, count, r);
    }
}

} // namespace

// Entry k for kind k; 0 for the kinds whose portable loop, in its AVX2 copy,
// already keeps lanes as narrow as their values.
const RowFunction Avx2RowLoops[21] = {
    0,              // 0
    RowAvx2<1>,     // 1
    RowAvx2<2>,     // 2
    0,              // 3
    RowAvx2<4>,     // 4
    RowAvx2<5>,     // 5
    0,              // 6
    WaveRowAvx2<7>, // 7
    WaveRowAvx2<8>, // 8
    0,              // 9
    0,              // 10
    0,              // 11
    0,              // 12
    0,              // 13
    Row14Avx2,      // 14
    RowAvx2<15>,    // 15
    0,              // 16
    RowAvx2<17>,    // 17
    0,              // 18
    RowAvx2<19>,    // 19
    0,              // 20
};
