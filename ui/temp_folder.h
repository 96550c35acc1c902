// The default temporary folder that the main dialog proposes when neither
// the configuration nor the command line names a folder, and the test that
// refuses folder texts the program cannot take apart safely.
#pragma once
#include "engine/types.h"

// True when the text holds a double-byte character of the ANSI code page
// one of whose two bytes is a slash or a backslash; false for no text, an
// empty text and every text in a single-byte code page.
bool32 HasUnsupportedChars(const char* text);

uint32 ReadEnvironmentVariable(const char* name, char* buffer, uint32 size);
// A variable that is set, not empty, fits 260 characters and passes
// HasUnsupportedChars; whether the folder exists is not looked at.
bool32 FolderFromEnvironment(const char* name, char* buffer);
// Appends a separator and "TEMP" to the path in place; true when that names
// a folder now, found or made.
bool32 EnsureTempSubfolder(char* path);
// The Windows folder's TEMP subfolder, made when missing; buffer of 255 bytes.
bool32 WindowsTempFolder(char* buffer);
// TMP, else TEMP, else the Windows folder's TEMP subfolder, into destination
// (261 bytes) without a trailing separator; false leaves destination alone.
bool32 ChooseTempFolder(char* destination);
