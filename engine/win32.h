// The one door to the Windows headers. A source file that includes this
// header (or <windows.h>) is built into the stub only; every other file is a
// pure part that the host build compiles too.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
