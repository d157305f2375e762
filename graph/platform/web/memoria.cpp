// memcmp for the page's module. The WebAssembly C library compares a byte at a time; the
// program compares its sprites' bytes every frame (the sprite blocks' cache), which then costs a
// tenth of a headless frame. Eight bytes at a time here, the differing byte found as before.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" __attribute__((no_builtin("memcmp", "memcpy"))) int memcmp(const void* pA,
                                                                      const void* pB, size_t n) {
    const unsigned char* a = static_cast<const unsigned char*>(pA);
    const unsigned char* b = static_cast<const unsigned char*>(pB);
    while (n >= 8) {
        uint64_t uA, uB;
        __builtin_memcpy(&uA, a, 8);  // one unaligned load each: WebAssembly allows them
        __builtin_memcpy(&uB, b, 8);
        if (uA != uB) break;
        a += 8;
        b += 8;
        n -= 8;
    }
    for (; n; --n, ++a, ++b) {
        if (*a != *b) return *a - *b;
    }
    return 0;
}
