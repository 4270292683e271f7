#include <gtest/gtest.h>

#include <cstdint>

#include "GuiKit/Render/dfChecksum.h"

namespace checksum_tests {

using GuiKit::dfChecksum;

uint32_t Fold(std::initializer_list<int32_t> values)
{
    uint32_t checksum = dfChecksum::InitialValue;
    for (int32_t value : values)
        checksum = dfChecksum::Update(checksum, value);
    return checksum;
}

// Four zero bytes still take four table steps; the step is the reflected CRC-32's, so inverted it gives the
// well-known check value of the bytes "1234" (folded lowest byte first).
TEST(Checksum, ValuesOfTheTableStep)
{
    EXPECT_EQ(dfChecksum::InitialValue, 0xFFFFFFFFu);
    EXPECT_EQ(dfChecksum::Update(0xFFFFFFFFu, 0), 0xDEBB20E3u);
    EXPECT_EQ(~Fold({0x34333231}), 0x9BE3E0A3u);
    EXPECT_EQ(~Fold({-1}), 0xFFFFFFFFu);
}

// The chain's order counts, and so does every value: the same values in another order, or one value changed,
// give another checksum.
TEST(Checksum, OrderAndValueSensitive)
{
    const uint32_t chain = Fold({3, 1, 2});
    EXPECT_NE(chain, Fold({1, 3, 2}));
    EXPECT_NE(chain, Fold({3, 2, 1}));
    EXPECT_NE(chain, Fold({3, 1, 3}));
    EXPECT_NE(chain, Fold({3, 1}));
    EXPECT_NE(Fold({0}), Fold({0, 0}));
    EXPECT_EQ(chain, Fold({3, 1, 2}));
}

} // namespace checksum_tests
