// The ErrorEscape: one non-local return point through which fatal errors and
// cancels come back to whoever armed it last, the main function or the
// extraction run, with a code (2 fatal or aborted, 1 cancelled).
//
// Arm it with ArmErrorEscape() in the landing function itself: it yields 0 when
// armed and the code when a return through the escape lands there. A landing
// function that hands the escape back saves the buffer first (SaveErrorEscape)
// and restores it on every path (RestoreErrorEscape).
#pragma once
#include "types.h"

struct ErrorEscapeRecord {
    void* JumpBuffer[5];  // __builtin_setjmp's buffer of the current owner
    int Code;             // the code carried to the landing place
};

extern ErrorEscapeRecord ErrorEscape;

#define ArmErrorEscape() (__builtin_setjmp(ErrorEscape.JumpBuffer) ? ErrorEscape.Code : 0)

// Returns through the escape with code; never comes back.
[[noreturn]] void TakeErrorEscape(int code);

void SaveErrorEscape(void* saved[5]);
void RestoreErrorEscape(void* const saved[5]);
