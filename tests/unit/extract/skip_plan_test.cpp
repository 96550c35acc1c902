// The relative seeks by which the archive walk steps over a count of bytes.
#include <gtest/gtest.h>
#include <vector>

#include "engine/archive_walk.h"

namespace {

TEST(SkipPlan, ForwardStepsOfAtMostTheLargestDistance) {
    struct {
        uint32 count;
        std::vector<int32> steps;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {0x7FFFFFFF, {0x7FFFFFFF}},
        {0x80000000, {0x7FFFFFFF, 1}},
        {0xFFFFFFFE, {0x7FFFFFFF, 0x7FFFFFFF}},
        {0xFFFFFFFF, {0x7FFFFFFF, 0x7FFFFFFF, 1}},  // two steps would end on -2^31
    };
    for (auto& c : cases) {
        int32 steps[MaxSkipSteps];
        uint32 made = PlanSkip(c.count, steps);
        EXPECT_EQ(std::vector<int32>(steps, steps + made), c.steps) << std::hex << c.count;
    }
}

}  // namespace
