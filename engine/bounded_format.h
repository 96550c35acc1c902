// A printf-style formatter that never writes past its buffer: the texts of
// the message table are formatted with it wherever an argument (a path, a
// member name) could make the result longer than the buffer. It knows what
// the texts use: %s, %d, %u, %c, %x and %lx with an optional zero-padded
// width ("%08lx"), and %%. A text that does not fit is cut; the buffer always
// ends with a NUL.
#pragma once
#include "types.h"

// Returns the characters written, the NUL not counted.
int FormatText(char* buffer, uint32 size, const char* format, ...);
int FormatTextList(char* buffer, uint32 size, const char* format, __builtin_va_list arguments);
