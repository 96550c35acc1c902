// The "Meter" progress control and its four messages.
#pragma once
#include "engine/types.h"

const uint32 MeterSetRange = 0x400;
const uint32 MeterGetRange = 0x401;
const uint32 MeterSetPosition = 0x402;
const uint32 MeterGetPosition = 0x403;

uint16 RegisterMeterClass(OpaqueHandle instance);

// The top of the meter's text: a quarter of the height left free by the text
// (height less textHeight), rounded down, so negative when the text is taller
// than the control. An arithmetic shift rounds toward minus infinity, where a
// division by 4 would round toward zero.
inline int MeterTextTop(int height, int textHeight) {
    return (height - textHeight) >> 2;
}
