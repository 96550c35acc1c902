// Input source of the benchmark's NextInputByte.
#pragma once
#include <cstddef>

#include "engine/types.h"

void BeginBenchInput(const uint8* stream, size_t size);
