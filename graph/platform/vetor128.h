// The few 128-bit integer vector operations the drawing and the console use, on x86's SSE2 and
// on WebAssembly's SIMD128 alike: one body of code for both, and each operation gives the same
// lanes on both (the page's pixels equal the program's). PLT_VETOR128 is 1 where either is
// compiled in; elsewhere the callers take their plain loops.
// Lane numbers count from the lowest address, as a load from memory puts them.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#define PLT_VETOR128 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PLT_VETOR128 1
#else
#define PLT_VETOR128 0
#endif

#if PLT_VETOR128
#include <cstdint>

#if defined(__SSE2__)
using V128 = __m128i;
inline V128 V128_Le(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void V128_Grava(void* p, V128 v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline V128 V128_Zero() {
    return _mm_setzero_si128();
}
inline V128 V128_Todos8(int8_t i) {
    return _mm_set1_epi8(i);
}
inline V128 V128_Todos16(int16_t i) {
    return _mm_set1_epi16(i);
}
inline V128 V128_Todos32(int32_t i) {
    return _mm_set1_epi32(i);
}
inline V128 V128_E(V128 a, V128 b) {
    return _mm_and_si128(a, b);
}
inline V128 V128_Ou(V128 a, V128 b) {
    return _mm_or_si128(a, b);
}
// b and not a (the operand order of SSE2's andnot).
inline V128 V128_NaoAE(V128 a, V128 b) {
    return _mm_andnot_si128(a, b);
}
inline V128 V128_Igual8(V128 a, V128 b) {
    return _mm_cmpeq_epi8(a, b);
}
inline V128 V128_Maior8(V128 a, V128 b) {
    return _mm_cmpgt_epi8(a, b);
}
inline V128 V128_Igual16(V128 a, V128 b) {
    return _mm_cmpeq_epi16(a, b);
}
inline V128 V128_Igual32(V128 a, V128 b) {
    return _mm_cmpeq_epi32(a, b);
}
inline V128 V128_Min16(V128 a, V128 b) {
    return _mm_min_epi16(a, b);
}
inline V128 V128_Max16(V128 a, V128 b) {
    return _mm_max_epi16(a, b);
}
// Signed 32-bit lanes of a then b into 16-bit lanes, saturated.
inline V128 V128_Estreita32(V128 a, V128 b) {
    return _mm_packs_epi32(a, b);
}
// Signed 16-bit lanes of a then b into 8-bit lanes, saturated.
inline V128 V128_Estreita16(V128 a, V128 b) {
    return _mm_packs_epi16(a, b);
}
// Bit k: the top bit of byte lane k.
inline uint32_t V128_Mascara8(V128 v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
}
// Interleaved: the low halves of a and b (a0 b0 a1 b1 ...) in lanes of 8, 16, 32 and 64 bits,
// and the high halves.
inline V128 V128_Baixos8(V128 a, V128 b) {
    return _mm_unpacklo_epi8(a, b);
}
inline V128 V128_Altos8(V128 a, V128 b) {
    return _mm_unpackhi_epi8(a, b);
}
inline V128 V128_Baixos16(V128 a, V128 b) {
    return _mm_unpacklo_epi16(a, b);
}
inline V128 V128_Altos16(V128 a, V128 b) {
    return _mm_unpackhi_epi16(a, b);
}
inline V128 V128_Baixos32(V128 a, V128 b) {
    return _mm_unpacklo_epi32(a, b);
}
inline V128 V128_Altos32(V128 a, V128 b) {
    return _mm_unpackhi_epi32(a, b);
}
inline V128 V128_Baixos64(V128 a, V128 b) {
    return _mm_unpacklo_epi64(a, b);
}
inline V128 V128_Altos64(V128 a, V128 b) {
    return _mm_unpackhi_epi64(a, b);
}
#else
using V128 = v128_t;
inline V128 V128_Le(const void* p) {
    return wasm_v128_load(p);
}
inline void V128_Grava(void* p, V128 v) {
    wasm_v128_store(p, v);
}
inline V128 V128_Zero() {
    return wasm_i32x4_const(0, 0, 0, 0);
}
inline V128 V128_Todos8(int8_t i) {
    return wasm_i8x16_splat(i);
}
inline V128 V128_Todos16(int16_t i) {
    return wasm_i16x8_splat(i);
}
inline V128 V128_Todos32(int32_t i) {
    return wasm_i32x4_splat(i);
}
inline V128 V128_E(V128 a, V128 b) {
    return wasm_v128_and(a, b);
}
inline V128 V128_Ou(V128 a, V128 b) {
    return wasm_v128_or(a, b);
}
// b and not a (WebAssembly's andnot takes them the other way round).
inline V128 V128_NaoAE(V128 a, V128 b) {
    return wasm_v128_andnot(b, a);
}
inline V128 V128_Igual8(V128 a, V128 b) {
    return wasm_i8x16_eq(a, b);
}
inline V128 V128_Maior8(V128 a, V128 b) {
    return wasm_i8x16_gt(a, b);
}
inline V128 V128_Igual16(V128 a, V128 b) {
    return wasm_i16x8_eq(a, b);
}
inline V128 V128_Igual32(V128 a, V128 b) {
    return wasm_i32x4_eq(a, b);
}
inline V128 V128_Min16(V128 a, V128 b) {
    return wasm_i16x8_min(a, b);
}
inline V128 V128_Max16(V128 a, V128 b) {
    return wasm_i16x8_max(a, b);
}
inline V128 V128_Estreita32(V128 a, V128 b) {
    return wasm_i16x8_narrow_i32x4(a, b);
}
inline V128 V128_Estreita16(V128 a, V128 b) {
    return wasm_i8x16_narrow_i16x8(a, b);
}
inline uint32_t V128_Mascara8(V128 v) {
    return wasm_i8x16_bitmask(v);
}
inline V128 V128_Baixos8(V128 a, V128 b) {
    return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline V128 V128_Altos8(V128 a, V128 b) {
    return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
inline V128 V128_Baixos16(V128 a, V128 b) {
    return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
inline V128 V128_Altos16(V128 a, V128 b) {
    return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
inline V128 V128_Baixos32(V128 a, V128 b) {
    return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5);
}
inline V128 V128_Altos32(V128 a, V128 b) {
    return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
}
inline V128 V128_Baixos64(V128 a, V128 b) {
    return wasm_i64x2_shuffle(a, b, 0, 2);
}
inline V128 V128_Altos64(V128 a, V128 b) {
    return wasm_i64x2_shuffle(a, b, 1, 3);
}
#endif
#endif
