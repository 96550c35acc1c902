// The Unzip command of the main dialog and the timer that delays the meter.
#pragma once
#include "engine/win32.h"

const UINT_PTR MeterTimerId = 69;
const UINT MeterTimerPeriod = 500;  // ms

// Runs the command; the value is what MainDialogProc returns for it.
INT_PTR UnzipCommand(HWND dialog);
void MeterTimerTick(HWND dialog, WPARAM id);
