// The password question that the Unzip command asks before a run.
#pragma once
#include "engine/types.h"

// True to go on with the run, false when the user cancelled.
bool32 AskPassword(OpaqueHandle owner);
