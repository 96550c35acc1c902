// One extraction run and the extraction of one member.
#pragma once
#include "types.h"

// 0 the walk reached its end, 1 cancelled at the overwrite question, 2 failed.
int ExtractAll();
void ExtractMember();
