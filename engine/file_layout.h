// Pure rules of the self-extractor file's layout: the HeaderBlock marker in
// the stub's bytes, the start of the section table, and the split of the
// ConfigStrings block into its five strings.
#pragma once
#include "types.h"

const uint32 NoMarker = 0xFFFFFFFF;

// Offset of the first copy of the 8-byte marker in data, or NoMarker.
uint32 FindMarker(const uint8* data, uint32 length, const uint8* marker);

// The five ConfigStrings entries: default folder, unused text, start-up
// message, title, information text.
enum ConfigEntry { ConfigFolder, ConfigUnused, ConfigStartup, ConfigTitle, ConfigInfo, ConfigEntries };

// Points entries[] at the five strings of block. 0 when the block holds fewer
// than five NULs or a string that goes to a field is longer than the field's
// limit (the title counts only when withTitle); 1 otherwise.
int SplitConfigStrings(const char* block, uint32 length, bool32 withTitle,
                       const char* entries[ConfigEntries]);
