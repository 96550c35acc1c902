// Traditional PKWARE decryption: the three keys, their two operations and the
// check of a member's 12-byte encryption header.
#pragma once
#include "types.h"

const uint32 CryptHeaderSize = 12;

extern uint32 CryptKeys[3];

// Keys set to their start values, then updated with each password byte.
void InitKeys(const char* password);
// Advances the keys with one plaintext byte.
void UpdateKeys(uint32 b);
// The next keystream byte; the keys do not change.
uint32 DecryptByte();

// Sets the keys up from Password (which must be set) and decrypts a copy of
// the 12 header bytes as read: 0 when the last plaintext byte is the current
// member's check byte, -1 otherwise. The keys are left where the member's
// data goes on.
int CheckCryptHeader(const uint8* header);
