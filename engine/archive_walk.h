// The walk over the appended archive, record by record in file order.
#pragma once
#include "types.h"

int WalkArchive();
void ProcessLocalHeader();
void SkipCentralHeader();
int ReadEndRecord();
