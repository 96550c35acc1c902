// The ConfigStrings block that the builder writes behind the stub: five
// NUL-terminated strings, each within the limit of the field the stub loads
// it into, the whole block within ConfigStringsLimit.
#pragma once
#include <optional>

#include "refusal.h"

const int ConfigEntryCount = 5;

// Entry i, or none when it was not given; the block is written when any is.
struct ConfigTexts {
    std::optional<std::string> entry[ConfigEntryCount];
};

bool AnyConfigGiven(const ConfigTexts& texts);

// The block's bytes; refuses a string over its limit or a block over 1,256 bytes.
Bytes BuildConfigStrings(const ConfigTexts& texts);
