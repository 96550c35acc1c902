// Traditional PKWARE decryption: the three keys and their two operations.
#pragma once
#include "types.h"

extern uint32 CryptKeys[3];

// Keys set to their start values, then updated with each password byte.
void InitKeys(const char* password);
// Advances the keys with one plaintext byte.
void UpdateKeys(uint32 b);
// The next keystream byte; the keys do not change.
uint32 DecryptByte();
