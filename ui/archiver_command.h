// The command line that hands the self-extractor file to the registered
// archiver: the program part of the registered open command, a blank and
// the quoted own path.
#pragma once
#include "engine/types.h"

// Longest registered value and longest own path, in characters.
const uint32 RegisteredCommandLimit = 260;
const uint32 OwnPathLimit = 260;
// The program part (up to 260 characters and a blank), two quotes, the own
// path and the terminator: every command the registry can give fits.
const uint32 ArchiverCommandSize = RegisteredCommandLimit + 1 + 2 + OwnPathLimit + 1;

// command holds the registered value (at most RegisteredCommandLimit
// characters) in a buffer of ArchiverCommandSize bytes; ownPath has at most
// OwnPathLimit characters. The program part is the value up to and including
// its first blank, or the whole value and a blank when it has none; a value
// that begins with a double quote runs to its closing quote instead, then a
// blank. Behind it goes ownPath between double quotes, its last three
// characters made "zip" when zipName is set. False, command then unusable,
// for an opening quote without a closing one.
bool32 FormArchiverCommand(char* command, const char* ownPath, bool32 zipName);
