// FormatText: bounded formatting for the stub and the native tests alike.
#include "bounded_format.h"

namespace {

struct Output {
    char* buffer;
    uint32 size;  // bytes of the buffer, the NUL included
    uint32 used;  // characters written so far
};

// Out of line: the compiler would copy it into each of its ten callers.
__attribute__((noinline)) void Put(Output& out, char c) {
    if (out.used + 1 < out.size) out.buffer[out.used++] = c;
}

void PutNumber(Output& out, uint32 value, uint32 base, bool negative, uint32 width, char pad) {
    char digits[12];
    uint32 count = 0;
    do {
        uint32 digit = value % base;
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value);
    if (negative) {
        if (pad == '0') Put(out, '-');
        width = width ? width - 1 : 0;
    }
    for (uint32 i = count; i < width; i++) Put(out, pad);
    if (negative && pad != '0') Put(out, '-');
    while (count) Put(out, digits[--count]);
}

}  // namespace

int FormatTextList(char* buffer, uint32 size, const char* format, __builtin_va_list arguments) {
    if (size == 0) return 0;
    Output out = {buffer, size, 0};
    for (const char* p = format; *p; p++) {
        if (*p != '%') {
            Put(out, *p);
            continue;
        }
        p++;
        char pad = ' ';
        if (*p == '0') {
            pad = '0';
            p++;
        }
        uint32 width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<uint32>(*p++ - '0');
        if (*p == 'l') p++;
        switch (*p) {
        case 's': {
            const char* text = __builtin_va_arg(arguments, const char*);
            if (!text) text = "";
            while (*text) Put(out, *text++);
            break;
        }
        case 'd': {
            int32 value = __builtin_va_arg(arguments, int32);
            uint32 magnitude = value < 0 ? 0u - static_cast<uint32>(value) : static_cast<uint32>(value);
            PutNumber(out, magnitude, 10, value < 0, width, pad);
            break;
        }
        case 'u':
            PutNumber(out, __builtin_va_arg(arguments, uint32), 10, false, width, pad);
            break;
        case 'x':
            PutNumber(out, __builtin_va_arg(arguments, uint32), 16, false, width, pad);
            break;
        case 'c':
            Put(out, static_cast<char>(__builtin_va_arg(arguments, int)));
            break;
        case '%':
            Put(out, '%');
            break;
        case 0:
            p--;  // a lone % at the end: stop at the terminator
            break;
        default:
            Put(out, '%');
            Put(out, *p);
        }
    }
    out.buffer[out.used] = 0;
    return static_cast<int>(out.used);
}

int FormatText(char* buffer, uint32 size, const char* format, ...) {
    __builtin_va_list arguments;
    __builtin_va_start(arguments, format);
    int written = FormatTextList(buffer, size, format, arguments);
    __builtin_va_end(arguments);
    return written;
}
