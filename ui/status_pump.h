// The status line and the message pump of a run.
#pragma once
#include "engine/types.h"

// Writes message 34 with the name part of OutputPath into buffer, cut to fit
// its size; returns the characters written.
int FormatUnzippingText(char* buffer, uint32 size);
void ShowUnzippingStatus();
bool32 PumpMessages();  // true when the user answered Yes to the abort question
