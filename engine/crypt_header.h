// The check of an encrypted member's 12-byte encryption header.
#pragma once
#include "types.h"

// 1 when the header fits the password; 0 when no password is set or it does
// not fit. On 1 the archive stands behind the header.
int ReadCryptHeader();
