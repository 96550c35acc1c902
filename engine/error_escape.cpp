// The escape's record and its jump. Pure: the native tests arm and take it
// exactly as the stub does.
#include "error_escape.h"

ErrorEscapeRecord ErrorEscape;

void TakeErrorEscape(int code) {
    ErrorEscape.Code = code;
    __builtin_longjmp(ErrorEscape.JumpBuffer, 1);
}

void SaveErrorEscape(void* saved[5]) {
    for (int i = 0; i < 5; i++) saved[i] = ErrorEscape.JumpBuffer[i];
}

void RestoreErrorEscape(void* const saved[5]) {
    for (int i = 0; i < 5; i++) ErrorEscape.JumpBuffer[i] = saved[i];
}
