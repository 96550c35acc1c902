// Fixed-width aliases shared by every file of the stub and by the native
// builds of its pure parts. Nothing here depends on the Windows headers, so
// the decoder, the CRC and the text and path rules compile on any host.
#pragma once

typedef unsigned char uint8;
typedef unsigned short uint16;
typedef unsigned int uint32;
typedef int int32;
typedef unsigned long long uint64;

// A 32-bit word holding 0 or 1.
typedef int bool32;

// Windows handles (instance, cursor, font, window, module) as opaque words;
// the Win32 files cast them to their real types.
typedef void* OpaqueHandle;

// Integer file handle of the _lopen family; 0 means no file is open.
typedef int FileHandle;

static_assert(sizeof(uint16) == 2 && sizeof(uint32) == 4 && sizeof(uint64) == 8,
              "fixed-width aliases");
