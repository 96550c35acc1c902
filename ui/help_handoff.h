// The Help text and the hand-off to the archiver application: commands 104
// and 113 of the main dialog.
#pragma once
#include "engine/types.h"

// Shows the help text naming the self-extractor file; returns the box's result.
int ShowHelp();
// Starts the registered archiver on the self-extractor file; true when it
// started. Shift held down, or no usable registration: the archiver text.
bool32 OpenInArchiver();
uint32 RunCommand(const char* commandLine);
