// Texture sheet animation: sheet positions over the whole sheet and over one
// row, the clamps after reading, and tile counts at the int limit.
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Tests/SeededParticles.h"

using namespace particletest;

namespace
{
// The curve runs from 0 to 1 over the life, so before cycles and rows are applied the frame equals
// the normalized age. CheckConsistency comes last because it clamps the values set above; a test
// that later stores values out of range has to call it again.
UVModule MakeSheet(int tilesX, int tilesY, float cycles, int type = kUVAnimationWholeSheet)
{
    UVModule module;
    module.tilesX = tilesX;
    module.tilesY = tilesY;
    module.cycles = cycles;
    module.animationType = type;
    module.frameOverTime = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    module.CheckConsistency();
    return module;
}

// The age is a fraction of the life. A new particle set on each call makes the result depend on
// the module, age and seed alone. The frame starts at -1, outside the valid range [0, 1), so a
// skipped write shows up.
float FrameAt(const UVModule& module, float age, UInt32 seed = 7)
{
    ParticleSystemParticles ps;
    AddParticle(ps, age, 0.0f, seed);
    float frame = -1.0f;
    module.Update(ps, &frame, 0, 1);
    return frame;
}

// Also serves for rows, with the row count as tiles. A frame of 0.65 on 4 gives floor(2.6) = 2,
// while a frame of exactly 1 would give 4, one past the last index.
int TileOf(float frame, int tiles) { return int(std::floor(frame * float(tiles))); }
} // namespace

// The frames start at -1, so the zeros must have been written by Update and not merely left there.
TEST(UVModule, DefaultsWriteZeroForEveryParticle)
{
    UVModule module;
    module.CheckConsistency();
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 40, 4);
    std::vector<float> frames(40, -1.0f);
    module.Update(ps, frames.data(), 0, frames.size());
    EXPECT_EQ(frames, std::vector<float>(40, 0.0f));
}

// For k = 5 the age is 5.5 / 8 = 0.6875; two cycles make it 1.375, the fraction is 0.375, and
// 0.375 * 4 = 1.5 lies in tile 1. Sampling mid-tile keeps rounding from tipping a value over an
// edge.
TEST(UVModule, LinearCurveOverTwoCyclesShowsEveryTileTwice)
{
    const UVModule module = MakeSheet(4, 1, 2.0f);
    // Ages at the middle of each eighth of the life.
    const int expected[] = {0, 1, 2, 3, 0, 1, 2, 3};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(TileOf(FrameAt(module, (k + 0.5f) / 8.0f), 4), expected[k]) << k;
}

// Compares Update with a separate evaluation of the same curves, bit for bit. Any shortcut inside
// Update must therefore round exactly like the general formula.
TEST(UVModule, WholeSheetEqualsTheFractionOfTheGeneralEvaluation)
{
    UVModule module = MakeSheet(3, 2, 3.0f);
    module.frameOverTime = MakeCurve(kMinMaxCurveRandomBetweenCurves, 1.0f, LinearCurve({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}}),
                                     LinearCurve({{0, 0}, {1, 1}}));
    module.CheckConsistency();
    ParticleSystemParticles ps;
    FillSeededParticles(ps, 200, 5);
    std::vector<float> frames(200);
    module.Update(ps, frames.data(), 0, frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // The same seed and offset reproduce the blend weight between the two curves; another
        // offset would give an unrelated draw.
        const float r = ParticleRandom01(ps.randomSeed[i], kParticleRandomOffsetSheetFrame);
        const float x = 3.0f * module.frameOverTime.Evaluate(NormalizedAgeOf(ps, i), r);
        // 0x1.fffffep-1f is the largest float below 1, the cap that keeps a fraction rounded up to
        // 1 on the sheet.
        EXPECT_EQ(frames[i], std::min(x - std::floor(x), 0x1.fffffep-1f)) << i;
    }
}

// The row depends on the seed alone, so it must not change as the particle ages. The first age
// fixes the expected row and the later ages are held against it.
TEST(UVModule, RandomRowIsFixedPerParticleAndSpreadBySeed)
{
    const UVModule module = MakeSheet(4, 4, 1.0f, kUVAnimationSingleRow);
    ASSERT_TRUE(module.randomRow);
    std::set<int> rows;
    for (UInt32 seed = 1; seed <= 64; ++seed)
    {
        const int row = TileOf(FrameAt(module, 0.05f, seed), 4);
        for (float age : {0.3f, 0.6f, 0.95f})
        {
            const float frame = FrameAt(module, age, seed);
            EXPECT_EQ(TileOf(frame, 4), row) << seed; // a row is a quarter of the sheet
            EXPECT_GE(frame, 0.0f);
            EXPECT_LT(frame, 1.0f);
        }
        rows.insert(row);
    }
    // 64 seeds have to reach all four rows; a draw stuck on some of them would leave the set
    // smaller.
    EXPECT_EQ(rows.size(), 4u);
}

// For k = 2 the age is 0.625, so the frame is (1 + 0.625) / 3 = 0.5417, and times 12 that is 6.5:
// tile 6.
TEST(UVModule, FixedRowRunsAcrossThatRow)
{
    UVModule module = MakeSheet(4, 3, 1.0f, kUVAnimationSingleRow);
    module.randomRow = false;
    module.rowIndex = 1;
    // Row 1 of three is [1/3, 2/3) of the sheet: its four tiles are 4..7 of the twelve.
    const int expected[] = {4, 5, 6, 7};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(int(std::floor(FrameAt(module, (k + 0.5f) / 4.0f) * 12.0f)), expected[k]) << k;
}

// Cycles become a whole number of at least 1, so 0.5 and -3 both end as 1. The row is limited by
// the clamped row count, and 1e30 cycles must survive although no int can hold them.
TEST(UVModule, StoredValuesReadBackClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int tilesX, tilesY, type, rowIndex;
        float cycles, scalar;
        int expectTilesX, expectTilesY, expectType, expectRow;
        float expectCycles, expectScalar;
    };
    const Case cases[] = {
        {1, 3, 1, 5, 2.7f, 1.0f, 1, 3, 1, 2, 2.0f, 1.0f},          // row 5 of 3 -> 2; 2.7 cycles -> 2
        {0, -4, 7, -2, 0.5f, 3.0f, 1, 1, 1, 0, 1.0f, 1.0f},        // tiles below 2 -> 1; type into 0..1
        {5, 2, -1, 1, -3.0f, -0.5f, 5, 2, 0, 1, 1.0f, 0.0f},       // scalar into 0..1
        {2, 2, 0, 0, nan, nan, 2, 2, 0, 0, 1.0f, 1.0f},            // non-finite -> defaults
        {INT_MAX, INT_MAX, 1, INT_MAX, 1e30f, 0.5f, INT_MAX, INT_MAX, 1, INT_MAX - 1, 1e30f, 0.5f},
    };
    for (const Case& c : cases)
    {
        UVModule module;
        module.tilesX = c.tilesX;
        module.tilesY = c.tilesY;
        module.animationType = c.type;
        module.rowIndex = c.rowIndex;
        module.cycles = c.cycles;
        module.frameOverTime.scalar = c.scalar;
        module.CheckConsistency();
        EXPECT_EQ(module.tilesX, c.expectTilesX);
        EXPECT_EQ(module.tilesY, c.expectTilesY);
        EXPECT_EQ(module.animationType, c.expectType);
        EXPECT_EQ(module.rowIndex, c.expectRow);
        EXPECT_EQ(module.cycles, c.expectCycles);
        EXPECT_EQ(module.frameOverTime.scalar, c.expectScalar);
        // GetNumTiles must report the clamped counts for both animation types, even though a
        // single row shows only part of the sheet.
        int x = 0, y = 0;
        module.GetNumTiles(x, y);
        EXPECT_EQ(x, c.expectTilesX);
        EXPECT_EQ(y, c.expectTilesY);
    }
}

// As floats INT_MAX and INT_MAX - 1 both round to 2^31, so the last row divided by the row count
// is exactly 1. The frame must still stay below 1, for a drawn row and for a fixed one.
TEST(UVModule, TilesAtTheIntLimitStayInsideTheSheet)
{
    for (bool randomRow : {true, false})
    {
        UVModule module = MakeSheet(INT_MAX, INT_MAX, 1.0f, kUVAnimationSingleRow);
        module.randomRow = randomRow;
        module.rowIndex = INT_MAX;
        // Needed again after the row is set: it brings INT_MAX down to INT_MAX - 1, the last valid
        // row.
        module.CheckConsistency();
        ParticleSystemParticles ps;
        FillSeededParticles(ps, 100, 6);
        std::vector<float> frames(100, -1.0f);
        module.Update(ps, frames.data(), 0, frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_TRUE(std::isfinite(frames[i])) << i;
            EXPECT_GE(frames[i], 0.0f) << i;
            EXPECT_LT(frames[i], 1.0f) << i;
        }
    }
}

// The row weight can reach 1.0 itself, and 1.0 * 4 is row 4 of a sheet whose last row is 3. The
// draw has to be limited to row 3; at age 0.5 the frame is then 3.5 / 4 = 0.875.
TEST(UVModule, RowDrawOfExactlyOneStaysOnTheLastRow)
{
    // A seed whose row draw has all low 23 bits set gives the weight 1.0.
    UInt32 seed = 0;
    // About one draw in 2^23 (8388608) has the wanted bits, so 50 million tries expect around six
    // hits. Without a hit the seed stays 0 and the assertion after the loop decides.
    for (UInt32 s = 0; s < 50000000u; ++s)
    {
        RandomGenerator generator(s + kParticleRandomOffsetSheetRow);
        if ((generator.Get() & 0x7FFFFFu) == 0x7FFFFFu)
        {
            seed = s;
            break;
        }
    }
    ASSERT_EQ(ParticleRandom01(seed, kParticleRandomOffsetSheetRow), 1.0f);
    const UVModule module = MakeSheet(2, 4, 1.0f, kUVAnimationSingleRow);
    const float frame = FrameAt(module, 0.5f, seed);
    EXPECT_EQ(TileOf(frame, 4), 3);
    EXPECT_LT(frame, 1.0f);
}

// The last row's end (rowHeight + start) rounds above 1 for some row counts, and the fraction of a
// tiny negative value rounds to 1: positions still stay below 1, so every tile index is on the sheet.
TEST(UVModule, PositionsNearTheEndOfTheSheetStayBelowOne)
{
    for (int rows : {3, 6, 7, 10, 12})
        for (bool randomRow : {true, false})
        {
            UVModule module = MakeSheet(1, rows, 1.0f, kUVAnimationSingleRow);
            module.randomRow = randomRow;
            module.rowIndex = rows - 1;
            for (UInt32 seed = 1; seed <= 16; ++seed)
                for (int k = 1; k <= 8; ++k)
                {
                    // Floats just below 1 are about 6e-8 apart, so k steps down through roughly
                    // the last eight ages before the end of life.
                    const float frame = FrameAt(module, 1.0f - float(k) * 6e-8f, seed);
                    EXPECT_LT(frame, 1.0f) << rows << " rows, k " << k;
                    // Checked apart from the frame, because the multiplication by the row count
                    // rounds once more.
                    EXPECT_LT(TileOf(frame, rows), rows) << rows << " rows, k " << k;
                }
        }
    UVModule whole = MakeSheet(4, 4, 1.0f);
    // The fraction of -1e-9 is 1 - 1e-9, closer to 1 than to the float below it, so without a cap
    // the frame would be 1.
    whole.frameOverTime = MakeCurve(kMinMaxCurveCurve, 1.0f, LinearCurve({{0.0f, -1e-9f}, {1.0f, -1e-9f}}));
    EXPECT_LT(FrameAt(whole, 0.5f), 1.0f);
}
