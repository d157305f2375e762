// Test BMP files built byte by byte, for the loader's tests and the scenario runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixture {

// What a test BMP holds. Defaults: a 2 x 2, 4-bit, uncompressed file with a full colour table.
struct Bmp {
    uint16_t bfType = 0x4D42;  // "BM"
    int64_t iOffBits = -1;     // -1: where the pixels really start
    uint32_t biWidth = 2;
    uint32_t biHeight = 2;
    uint16_t biBitCount = 4;
    uint32_t biCompression = 0;
    uint32_t biClrUsed = 0;
    size_t iTamCabecalho = 54;  // bytes of the header actually written
    size_t iTamPaleta = 64;     // bytes of colour table actually written
    std::vector<uint8_t> vtcPixels{0x12, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00};
};

inline void Poe16(std::vector<uint8_t>& v, size_t ix, uint32_t i) {
    v[ix] = static_cast<uint8_t>(i);
    v[ix + 1] = static_cast<uint8_t>(i >> 8);
}
inline void Poe32(std::vector<uint8_t>& v, size_t ix, uint32_t i) {
    Poe16(v, ix, i & 0xFFFF);
    Poe16(v, ix + 2, i >> 16);
}

inline std::vector<uint8_t> Monta(const Bmp& b) {
    std::vector<uint8_t> v(54, 0);
    const size_t iTotal = 54 + b.iTamPaleta + b.vtcPixels.size();
    Poe16(v, 0, b.bfType);
    Poe32(v, 2, static_cast<uint32_t>(iTotal));
    Poe32(v, 10, static_cast<uint32_t>(b.iOffBits < 0 ? 54 + b.iTamPaleta : b.iOffBits));
    Poe32(v, 14, 40);
    Poe32(v, 18, b.biWidth);
    Poe32(v, 22, b.biHeight);
    Poe16(v, 26, 1);
    Poe16(v, 28, b.biBitCount);
    Poe32(v, 30, b.biCompression);
    Poe32(v, 46, b.biClrUsed);
    v.resize(b.iTamCabecalho);
    // Palette bytes that no pixel check expects, so a palette taken for pixels shows.
    v.insert(v.end(), b.iTamPaleta, 0xEE);
    v.insert(v.end(), b.vtcPixels.begin(), b.vtcPixels.end());
    return v;
}

}  // namespace fixture
