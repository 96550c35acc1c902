// The start values of the one ExtractState, which state.h defines. The record
// is constant-initialised (all zero, in the zero-filled data): the stub has no
// runtime that could run a constructor, and the build fails when the linked
// stub holds one.
#include "state.h"

static_assert(__is_trivially_constructible(ExtractState),
              "ExtractState must need no constructor: the stub runs none");
// In the 32-bit stub; a 64-bit host build has longer words.
static_assert(sizeof(void*) != 4 || __builtin_offsetof(ExtractState, OwnPath) <= 256,
              "the words and the short fields lie within the base register's one-byte reach");

void SetStateStartValues() {
    State.CurrentDisk = 1;
}
