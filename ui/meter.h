// The "Meter" progress control and its four messages.
#pragma once
#include "engine/types.h"

const uint32 MeterSetRange = 0x400;
const uint32 MeterGetRange = 0x401;
const uint32 MeterSetPosition = 0x402;
const uint32 MeterGetPosition = 0x403;

uint16 RegisterMeterClass(OpaqueHandle instance);
