/*
 * Checks that CRC-32 of "123456789" is 0xCBF43926, whole or split 4 + 5, and that empty input
 * gives 0.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities/CRC32.h"

TEST(CRC32, MatchesTheStandardCheckValueAndRunsOverPieces)
{
    const char text[] = "123456789";
    EXPECT_EQ(0xCBF43926u, CRC32Final(ComputeCRC32(CRC32Init, text, 9)));
    EXPECT_EQ(0xCBF43926u, CRC32Final(ComputeCRC32(ComputeCRC32(CRC32Init, text, 4), text + 4, 5)));
    EXPECT_EQ(0u, CRC32Final(ComputeCRC32(CRC32Init, nullptr, 0)));
}
