// CopyBytes, BytesDiffer, FillBytes and WipeBytes. Compiled into the stub
// and natively. The stub has no C runtime; the compiler's own memcpy/memset
// calls are served by runtime_support.cpp on top of these.
#include "byte_helpers.h"

// A 32-bit word that may stand at any address: FillBytes stores through it.
typedef uint32 __attribute__((aligned(1), may_alias)) UnalignedWord;

void* CopyBytes(void* dest, const void* source, uint32 count) {
    volatile uint8* to = static_cast<uint8*>(dest);  // volatile: keep GCC from
    const uint8* from = static_cast<const uint8*>(source);  // turning this into memcpy
    while (count--) *to++ = *from++;
    return dest;
}

int BytesDiffer(const void* first, const void* second, uint32 count) {
    const uint8* a = static_cast<const uint8*>(first);
    const uint8* b = static_cast<const uint8*>(second);
    for (uint32 i = 0; i < count; i++)
        if (a[i] != b[i]) return 1;
    return 0;
}

uint32 TextLength(const char* text) {
    uint32 length = 0;
    while (text[length]) length++;
    return length;
}

void* FillBytes(void* dest, uint32 value, uint32 count) {
    volatile uint8* to = static_cast<uint8*>(dest);
    uint32 byte = value & 0xFF;
    uint32 word = byte * 0x01010101u;
    while (count >= 4) {
        *reinterpret_cast<volatile UnalignedWord*>(const_cast<uint8*>(to)) = word;
        to += 4;
        count -= 4;
    }
    while (count--) *to++ = static_cast<uint8>(byte);
    return dest;
}

void* WipeBytes(void* dest, uint32 count) {
    volatile uint8* to = static_cast<uint8*>(dest);
    while (count--) *to++ = 0;
    return dest;
}
