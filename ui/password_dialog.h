// The password question that the Unzip command asks before a run.
#pragma once
#include "engine/types.h"

// With PasswordNeeded set, asks for the password over the owner window and
// stores it in Password. True to go on with the run, false when the user
// cancelled (or the dialog's template block could not be had).
bool32 AskPassword(OpaqueHandle owner);
