// The one ExtractState of the process and its start values. The record is
// constant-initialised (all zero, in the uninitialised data): the stub has no
// runtime that could run a constructor, and the build fails when the linked
// stub holds one.
#include "state.h"

static_assert(__is_trivially_constructible(ExtractState),
              "ExtractState must need no constructor: the stub runs none");

void SetStateStartValues() {
    State.CurrentDisk = 1;
}
