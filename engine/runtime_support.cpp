// What GCC may call behind the code's back in a program without a C runtime:
// memcpy and memset for struct copies and zeroing, strlen for counting loops.
#include "engine/win32.h"
#include "byte_helpers.h"

extern "C" void* memcpy(void* dest, const void* source, size_t count) {
    return CopyBytes(dest, source, static_cast<uint32>(count));
}

extern "C" void* memset(void* dest, int value, size_t count) {
    return FillBytes(dest, static_cast<uint32>(value), static_cast<uint32>(count));
}

// GCC recognises a counting loop over a text as strlen.
extern "C" size_t strlen(const char* text) {
    const volatile char* p = text;  // volatile: keep this loop from becoming strlen itself
    while (*p) p++;
    return static_cast<size_t>(p - text);
}
