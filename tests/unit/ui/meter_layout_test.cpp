// The meter's text placement: a quarter of the free height, rounded down, so
// the text climbs above the top edge when it is taller than the control.
#include <gtest/gtest.h>

#include "ui/meter.h"

TEST(MeterTextTop, IsAQuarterOfTheFreeHeightRoundedDown) {
    struct Case {
        int height, textHeight, top;
    };
    const Case cases[] = {
        {20, 13, 1},  {23, 8, 3},   {20, 20, 0},  {0, 0, 0},  // room to spare or none
        {19, 20, -1}, {17, 20, -1}, {16, 20, -1},            // -1 to -4: one row above
        {15, 20, -2}, {13, 20, -2}, {12, 20, -2},            // -5 to -8: two rows above
        {0, 13, -4},  {5, 13, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeterTextTop(c.height, c.textHeight), c.top) << c.height << " high, text " << c.textHeight;
}
