// Store helpers. Every formula is evaluated in double from the stored values and brought to
// its field's width only here, so the precision rules of the whole program live in one place.
#pragma once

#include <cmath>
#include <cstdint>

// Low 16 bits, read as signed: a 16-bit field wraps, it never saturates.
constexpr int16_t NUM_I16(int64_t l) {
    return static_cast<int16_t>(static_cast<uint16_t>(l));
}

// Truncation toward zero, then the low 16 bits. A real value beyond every integer range (or NaN)
// has no meaningful low bits; it stores as 0 instead of being undefined behaviour.
inline int16_t NUM_TruncI16(double d) {
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return NUM_I16(static_cast<int64_t>(d));
}

// Truncation toward zero into a 32-bit field, wrapping likewise.
inline int32_t NUM_TruncI32(double d) {
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

// A float field rounds once, from the double result. The sign of zero is kept.
constexpr float NUM_F(double d) {
    return static_cast<float>(d);
}
