// The walk over the appended archive, record by record in file order.
#pragma once
#include "types.h"

int WalkArchive();
void ProcessLocalHeader();
void SkipCentralHeader();
int ReadEndRecord();

// The relative seeks that step over count bytes: forward only, each at most
// the largest positive 32-bit distance, so that no step reads as a move
// backwards. Fills steps and returns how many there are (none for 0).
const uint32 MaxSkipSteps = 3;
inline uint32 PlanSkip(uint32 count, int32 steps[MaxSkipSteps]) {
    const uint32 LongestStep = 0x7FFFFFFF;
    uint32 made = 0;
    while (count) {
        uint32 step = count > LongestStep ? LongestStep : count;
        steps[made++] = static_cast<int32>(step);
        count -= step;
    }
    return made;
}
