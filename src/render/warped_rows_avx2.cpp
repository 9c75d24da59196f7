// Image kinds, the warped rows of the wave kinds 6, 7 and 8 with AVX2.
//
// P depends on the warped column only (the row waves come from the unwarped
// row), and so do the band and the column the mirror choice takes. So a
// warped row first computes, for every column c of the screen, what a pixel
// warped to column c would use: P's index (band 0), the band, and the
// column entry the band chooses, as an unwarped row computes P. Then every
// pixel reads the record of its warped column and the pair of row entries
// of its warped row (filled once per image), and the record tells which of
// the two its band takes: no index is computed between the two reads. The
// entries are read one by one into the lanes (the processor's gather
// instruction is slower than that on the machines measured), sixteen pixels
// a step, the sums packed into 16-bit lanes for the remainder by 235. The
// coordinates come from the warp a whole row at a time.
#include "render/render_internal.h"

namespace {

// Per column, kinds 7 and 8: the chosen column entry (high 16 bits); in the
// low 16 bits the shift (0 or 16) that brings the row entry its band takes
// from the row's pair (see WarpedRowPairs) into the high half (bits 0 to
// 4), whether the band keeps P (bit 5), and P's index (bits 8 to 15). Kind 6
// uses P's index alone.
int32_t WarpedColumnRecords[WarpedColumnsMax + 32];
BYTE WarpedColumnIndices[WarpedColumnsMax + 32];
// Per row w of the image, the two row entries that a pixel warped to row w
// can take: kind 7 rowSums[maxY - w] (low 16 bits, bands 1 and 2) and
// rowSums[w] (high, band 3); kind 8 rowSums[maxY - w] (low, band 1) and
// rowSums[(2 w) mod maxY] (high, band 2). A cache of the image kept outside
// RenderCaches: filled once per image, at the first warped row that needs
// it, and valid while the caches' fill it was made under (cacheSerial) is
// the current one and the kind is the one it was filled for.
int32_t WarpedRowPairs[WarpedColumnsMax + 32];
int32_t rowPairsKind = -1;
uint32_t rowPairsSerial = 0; // 0: never filled (no fill of the caches has the number 0)

int RowPairsReady(int32_t kind) {
    return RenderCaches.cachedImage && rowPairsSerial == RenderCaches.cacheSerial && rowPairsKind == kind;
}

void FillWarpedRowPairs(int32_t kind) {
    const RenderStateRecord& rs = RenderState;
    const int32_t maxY = rs.maxY;
    for (int32_t w = 0; w <= maxY; w++) {
        const int32_t high = kind == 7 ? rs.rowSums[w] : rs.rowSums[WrapIndex(2 * w, maxY)];
        WarpedRowPairs[w] = (int32_t)((uint32_t)(uint16_t)rs.rowSums[maxY - w] | ((uint32_t)(uint16_t)high << 16));
    }
    rowPairsKind = kind;
    rowPairsSerial = RenderCaches.cacheSerial;
}

AVX2_INLINE __m256i Splat32(int32_t v) { return _mm256_set1_epi32(v); }

// Eight values below 256 stored as bytes.
AVX2_INLINE void StoreBytesAvx2(BYTE* out, __m256i v) {
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64((__m128i*)(void*)out, _mm_packus_epi16(words, words));
}

// The column records of the row: P from the column wave tables as an
// unwarped row computes it, then the band and the entries it chooses.
template <int Kind> AVX2_INLINE void WarpedColumns(const RowTables& t, const RowValues& r, const int32_t* rowWaves) {
    enum { Strip = 512 };
    int32_t total[Strip];
    uint16_t p[Strip];
    const int32_t shift = r.shift;
    const uint16_t magic = (uint16_t)r.bandMagic;
    const int32_t post = r.bandPost;
    for (int32_t first = 0; first <= r.maxX; first += Strip) {
        int32_t count = r.maxX + 1 - first;
        if (count > Strip) {
            count = Strip;
        }
        WaveTerms(t, r, rowWaves, first, count, total, p);
        int32_t j = 0;
        const __m128i shiftCount = _mm_cvtsi32_si128(shift);
        const __m128i postCount = _mm_cvtsi32_si128(post);
        const __m256i magicLanes = Splat16(magic);
        for (; j + 32 <= count; j += 32) {
            __m256i index[2];
            for (int32_t h = 0; h < 2; h++) {
                const int32_t at = first + j + 16 * h;
                const __m256i f = _mm256_loadu_si256((const __m256i*)(const void*)(p + j + 16 * h));
                index[h] = IndexAvx2(_mm256_srl_epi16(f, shiftCount));
                if constexpr (Kind != 6) {
                    const __m256i band = QuotientAvx2(f, magicLanes, postCount);
                    __m256i q, chosen, low;
                    if constexpr (Kind == 7) {
                        q = _mm256_and_si256(band, Splat16(3));
                        const __m256i odd = _mm256_cmpeq_epi16(_mm256_and_si256(q, Splat16(1)), Splat16(1));
                        chosen = _mm256_blendv_epi8(Load16(t.columns + at), Load16(t.mirrored + at), odd);
                        // bands 1 and 2 take the pair's low half
                        const __m256i one = Splat16(1);
                        const __m256i mirrorRow = _mm256_cmpeq_epi16(
                            _mm256_and_si256(_mm256_xor_si256(q, _mm256_srli_epi16(q, 1)), one), one);
                        low = _mm256_and_si256(mirrorRow, Splat16(16));
                    } else {
                        const __m256i third = _mm256_srli_epi16(_mm256_mulhi_epu16(band, Splat16(43691)), 1);
                        q = _mm256_sub_epi16(band, _mm256_mullo_epi16(third, Splat16(3)));
                        const __m256i first = _mm256_cmpeq_epi16(q, Splat16(1));
                        chosen = _mm256_blendv_epi8(Load16(t.doubled + at), Load16(t.mirrored + at), first);
                        low = _mm256_and_si256(first, Splat16(16)); // band 1 takes the low half
                    }
                    const __m256i keeps = _mm256_and_si256(_mm256_cmpeq_epi16(q, _mm256_setzero_si256()), Splat16(32));
                    low = _mm256_or_si256(_mm256_or_si256(low, keeps), _mm256_slli_epi16(index[h], 8));
                    const __m256i low4 = _mm256_unpacklo_epi16(low, chosen);  // columns 0-3 and 8-11
                    const __m256i high4 = _mm256_unpackhi_epi16(low, chosen); // columns 4-7 and 12-15
                    _mm256_storeu_si256((__m256i*)(void*)(WarpedColumnRecords + at),
                                        _mm256_permute2x128_si256(low4, high4, 0x20));
                    _mm256_storeu_si256((__m256i*)(void*)(WarpedColumnRecords + at + 8),
                                        _mm256_permute2x128_si256(low4, high4, 0x31));
                }
            }
            if constexpr (Kind == 6) {
                StoreAvx2(WarpedColumnIndices + first + j, index[0], index[1]);
            }
        }
        if constexpr (Kind == 6) {
            BYTE* __restrict indices = WarpedColumnIndices + first;
            for (; j < count; j++) {
                indices[j] = (BYTE)((uint16_t)(p[j] >> shift) % 235u);
            }
        } else {
            const int16_t* __restrict columns = t.columns + first;
            const int16_t* __restrict mirrored = t.mirrored + first;
            const int16_t* __restrict doubled = Kind == 8 ? t.doubled + first : t.columns + first;
            int32_t* __restrict records = WarpedColumnRecords + first;
            for (; j < count; j++) {
                const uint16_t f = p[j];
                const uint16_t band = (uint16_t)((uint16_t)(((uint32_t)f * magic) >> 16) >> post);
                uint16_t q;
                int16_t chosen;
                uint32_t select;
                if constexpr (Kind == 7) {
                    q = band & 3;
                    chosen = (q & 1) ? mirrored[j] : columns[j];
                    select = (q == 1 || q == 2) ? 16u : 0u;
                } else {
                    q = band % 3;
                    chosen = q == 1 ? mirrored[j] : doubled[j];
                    select = q == 1 ? 16u : 0u;
                }
                const uint32_t keep = (uint16_t)(f >> shift) % 235u;
                records[j] = (int32_t)(((uint32_t)(uint16_t)chosen << 16) | select | (q == 0 ? 32u : 0u) | (keep << 8));
            }
        }
    }
}

// Eight table entries at the given positions, by plain loads.
AVX2_INLINE __m256i Entries32(const int32_t* table, const int32_t* at) {
    return _mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]], table[at[5]],
                             table[at[6]], table[at[7]]);
}

// A warped row of kind 6, 7 or 8; 0 (nothing drawn) when the warp cannot
// give the row whole. The warp keeps every coordinate on the screen, so
// the positions index the column records and the row pairs directly, as
// the direct way indexes the sums.
template <int Kind>
__attribute__((target("avx2"), noinline)) int WarpedWaveRowAvx2(const RowTables& t, const RowValues& r,
                                                                const int32_t* rowWaves, const DirectRow& direct) {
    const int32_t* xs;
    const int32_t* ys;
    if (!WarpWholeRow(r.y, &xs, &ys)) {
        return 0;
    }
    WarpedColumns<Kind>(t, r, rowWaves);
    if (Kind != 6 && !RowPairsReady(Kind)) {
        FillWarpedRowPairs(Kind);
    }
    const __m128i shift = _mm_cvtsi32_si128(r.shift);
    const int32_t count = r.maxX + 1;
    BYTE* out = t.out;
    int32_t j = 0;
    if constexpr (Kind == 6) {
        const BYTE* indices = WarpedColumnIndices;
        for (; j + 8 <= count; j += 8) {
            const int32_t* at = xs + j;
            StoreBytesAvx2(out + j, _mm256_setr_epi32(indices[at[0]], indices[at[1]], indices[at[2]], indices[at[3]],
                                                      indices[at[4]], indices[at[5]], indices[at[6]], indices[at[7]]));
        }
    } else {
        // Sixteen pixels a step: the sums of two groups of eight packed into
        // 16-bit lanes (they are 16-bit sums), the rest as IndexAvx2.
        for (; j + 16 <= count; j += 16) {
            __m256i sums[2], metas[2];
            for (int32_t h = 0; h < 2; h++) {
                const int32_t at = j + 8 * h;
                const __m256i record = Entries32(WarpedColumnRecords, xs + at);
                const __m256i pair = Entries32(WarpedRowPairs, ys + at);
                // the band's row entry into the high half, beside the column entry
                const __m256i row = _mm256_and_si256(_mm256_sllv_epi32(pair, _mm256_and_si256(record, Splat32(31))),
                                                     Splat32((int32_t)0xFFFF0000u));
                sums[h] = _mm256_srai_epi32(_mm256_add_epi32(record, row), 16);
                metas[h] = _mm256_and_si256(record, Splat32(0xFFFF));
            }
            // lanes in the order 0-3, 8-11, 4-7, 12-15 of the step
            const __m256i sum = _mm256_packs_epi32(sums[0], sums[1]);
            const __m256i meta = _mm256_packus_epi32(metas[0], metas[1]);
            const __m256i index = IndexAvx2(_mm256_srl_epi16(_mm256_abs_epi16(sum), shift));
            const __m256i keep = _mm256_srli_epi16(meta, 8);
            const __m256i keeps = _mm256_cmpeq_epi16(_mm256_and_si256(meta, Splat16(32)), Splat16(32));
            const __m256i chosen = _mm256_permute4x64_epi64(_mm256_blendv_epi8(index, keep, keeps), 0xD8);
            const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(chosen), _mm256_extracti128_si256(chosen, 1));
            _mm_storeu_si128((__m128i*)(void*)(out + j), bytes);
        }
    }
    if (j < count) {
        DirectPixelsOfKind(direct, Kind, j, count - 1, xs + j, ys + j);
    }
    return 1;
}

} // namespace

int WarpedWaveRow(int32_t kind, const RowTables& t, const RowValues& r, const int32_t* rowWaves,
                  const DirectRow& direct) {
    switch (kind) {
    case 6: return WarpedWaveRowAvx2<6>(t, r, rowWaves, direct);
    case 7: return WarpedWaveRowAvx2<7>(t, r, rowWaves, direct);
    default: return WarpedWaveRowAvx2<8>(t, r, rowWaves, direct);
    }
}
