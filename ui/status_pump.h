// The status line and the message pump of a run.
#pragma once
#include "engine/types.h"

int FormatUnzippingText(char* buffer);
void ShowUnzippingStatus();
bool32 PumpMessages();  // true when the user answered Yes to the abort question
