#include "analise/utf8.h"

namespace {

// The length of the well-formed sequence at s[i], or 0.
size_t Sequencia(const std::string& s, size_t i) {
    const auto u = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = u(i);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char uMin = 0x80, uMax = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) uMin = 0xA0;  // no overlong form
        if (c == 0xED) uMax = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) uMin = 0x90;  // no overlong form
        if (c == 0xF4) uMax = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (u(i + 1) < uMin || u(i + 1) > uMax) return 0;
    for (size_t k = 2; k < n; ++k) {
        if (u(i + k) < 0x80 || u(i + k) > 0xBF) return 0;
    }
    return n;
}

}  // namespace

std::string TXT_Utf8(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t n = Sequencia(s, i);
        if (n == 0) {
            r += "\xEF\xBF\xBD";
            ++i;
        } else {
            r.append(s, i, n);
            i += n;
        }
    }
    return r;
}
