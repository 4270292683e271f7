/*
 * Checks the packing of rotation curves into bit vectors and their expansion back into keys. A
 * curve goes through CompressQuatCurve into separate vectors for times, values and slopes, whose
 * item counts and bit widths are checked, and DecompressQuatCurve then rebuilds the keys. Times
 * lose what is finer than a hundredth, and values and slopes are quantised, so the expected
 * results are either worked out from the stored steps or given a tolerance. The damaged forms at
 * the end must be refused as a whole.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Geometry/CompressedRotationCurve.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace
{
// The constructor sets only time and value here, so both slopes are assigned afterwards.
KeyframeTpl<Quaternionf> RotationKey(float time, Quaternionf value, Quaternionf in, Quaternionf out)
{
    KeyframeTpl<Quaternionf> key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

// The numbers are picked for the checks below. The times are whole hundredths, so they survive
// exactly. The slope components span -1 to 1, which gives a start of -1 and a range of 2. In and
// out slopes are equal at each key, so the out slopes need no storage.
QuaternionCurve ThreeKeys()
{
    QuaternionCurve curve;
    curve.path = "Hips/Spine";
    curve.curve.m_Curve.push_back(RotationKey(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0.1f, 0, 0, 0), Quaternionf(0.1f, 0, 0, 0)));
    curve.curve.m_Curve.push_back(RotationKey(0.5f, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0, 1, 0, -0.5f), Quaternionf(0, 1, 0, -0.5f)));
    curve.curve.m_Curve.push_back(RotationKey(1.25f, Quaternionf(0, 1, 0, 0), Quaternionf(0, 0.5f, 0, -1), Quaternionf(0, 0.5f, 0, -1)));
    curve.curve.m_PreInfinity = 1;
    curve.curve.m_PostInfinity = 2;
    return curve;
}

// The buffer is sized from the vector's own item count, because UnpackInts writes one value per
// item and is not given the buffer's length.
std::vector<UInt32> Unpacked(const PackedBitVector& vector)
{
    std::vector<UInt32> values(vector.m_NumItems);
    EXPECT_TRUE(UnpackInts(vector, values.data()));
    return values;
}

// Compares bytes, not floats: 0.0 and -0.0 count as different here, though == would call them
// equal.
bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    return std::memcmp(&a, &b, sizeof(Quaternionf)) == 0;
}
} // namespace

TEST(CompressedRotationCurve, NoKeysGiveEmptyVectorsAndKeepModesAndPath)
{
    QuaternionCurve curve;
    curve.path = "Root";
    curve.curve.m_PreInfinity = 2;
    curve.curve.m_PostInfinity = 4;
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, curve);
    EXPECT_EQ(0u, compressed.m_Times.m_NumItems);
    EXPECT_EQ(0u, compressed.m_Values.m_NumItems);
    EXPECT_EQ(0u, compressed.m_Slopes.m_NumItems);
    EXPECT_TRUE(compressed.m_Times.m_Data.empty());
    EXPECT_TRUE(compressed.m_Values.m_Data.empty());
    EXPECT_TRUE(compressed.m_Slopes.m_Data.empty());

    QuaternionCurve back;
    // A key left over from before: decompressing an empty curve must remove it, not just add
    // nothing.
    back.curve.m_Curve.push_back(RotationKey(3.0f, Quaternionf(), Quaternionf(), Quaternionf()));
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, back));
    EXPECT_EQ(0, back.curve.GetKeyCount());
    EXPECT_EQ("Root", back.path);
    EXPECT_EQ(2, back.curve.m_PreInfinity);
    EXPECT_EQ(4, back.curve.m_PostInfinity);
}

// Each item is the step from the key before it: 0, 0.5 and 1.25 are 0, 50 and 125 hundredths,
// stored as 0, 50 and 75. The largest step sets the width, and 75 needs 7 bits.
TEST(CompressedRotationCurve, TimesAreDeltaCodedHundredths)
{
    const QuaternionCurve curve = ThreeKeys();
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, curve);
    EXPECT_EQ((std::vector<UInt32>{0, 50, 75}), Unpacked(compressed.m_Times));
    EXPECT_EQ(7, compressed.m_Times.m_BitSize);

    QuaternionCurve back;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, back));
    ASSERT_EQ(3, back.curve.GetKeyCount());
    EXPECT_EQ(0.0f, back.curve.GetKey(0).time);
    EXPECT_EQ(0.5f, back.curve.GetKey(1).time);
    EXPECT_EQ(1.25f, back.curve.GetKey(2).time);
    EXPECT_EQ("Hips/Spine", back.path);
    EXPECT_EQ(1, back.curve.m_PreInfinity);
    EXPECT_EQ(2, back.curve.m_PostInfinity);
}

TEST(CompressedRotationCurve, NegativeTimesShiftToZero)
{
    QuaternionCurve curve;
    curve.curve.m_Curve.push_back(RotationKey(-0.5f, Quaternionf(), Quaternionf(), Quaternionf()));
    curve.curve.m_Curve.push_back(RotationKey(0.25f, Quaternionf(), Quaternionf(), Quaternionf()));
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressTimes(compressed, curve.curve);
    EXPECT_EQ((std::vector<UInt32>{0, 75}), Unpacked(compressed.m_Times));
    AnimationCurveQuat back;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressTimes(compressed, back));
    ASSERT_EQ(2, back.GetKeyCount());
    EXPECT_EQ(0.0f, back.GetKey(0).time);
    EXPECT_EQ(0.75f, back.GetKey(1).time);
}

// "Bit exact" is measured against the separately unpacked vectors, not against the source curve.
// The source is only matched within 0.003, as quantisation has already changed it.
TEST(CompressedRotationCurve, ValuesAndSlopesComeBackBitExact)
{
    const QuaternionCurve curve = ThreeKeys();
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, curve);

    // What the packed forms give on their own is exactly what the curve gets.
    std::vector<Quaternionf> values(3);
    ASSERT_TRUE(UnpackQuaternions(compressed.m_Values, values.data()));
    // Three keys with four components each; equal in and out slopes are stored once.
    ASSERT_EQ(12u, compressed.m_Slopes.m_NumItems);
    EXPECT_EQ(6, compressed.m_Slopes.m_BitSize);
    EXPECT_EQ(-1.0f, compressed.m_Slopes.m_Start);
    EXPECT_EQ(2.0f, compressed.m_Slopes.m_Range);
    std::vector<float> slopes(12);
    // One float per vertex at a stride of 4 bytes reads the slopes as a flat list, so key i owns
    // the floats 4 * i to 4 * i + 3.
    ASSERT_TRUE(UnpackFloats(compressed.m_Slopes, slopes.data(), 1, 4));

    QuaternionCurve back;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, back));
    ASSERT_EQ(3, back.curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        const auto& key = back.curve.GetKey(i);
        EXPECT_TRUE(SameBits(values[i], key.value)) << i;
        const Quaternionf in(slopes[4 * i], slopes[4 * i + 1], slopes[4 * i + 2], slopes[4 * i + 3]);
        EXPECT_TRUE(SameBits(in, key.inSlope)) << i;
        // With no out slopes stored, the out slope must be filled from the in slope.
        EXPECT_TRUE(SameBits(in, key.outSlope)) << i;
        EXPECT_NEAR(curve.curve.GetKey(i).value.y, key.value.y, 0.003f);
        EXPECT_NEAR(curve.curve.GetKey(i).value.w, key.value.w, 0.003f);
    }
    // Slope -1 is the start, 1 the top of the 6-bit range, 0.1 is 34 / 63 of it (34.65 truncated).
    EXPECT_EQ(-1.0f, back.curve.GetKey(2).inSlope.w);
    EXPECT_EQ(1.0f, back.curve.GetKey(1).inSlope.y);
    EXPECT_EQ(34.0f / (63.0f * (1.0f / 2.0f)) - 1.0f, back.curve.GetKey(0).inSlope.x);
}

// Out slopes double the items from 12 to 24, for all keys together, as soon as one key needs them.
// The last key does not count: nothing follows it, so its out slope is dropped when it is the only
// one that differs.
TEST(CompressedRotationCurve, OutSlopesStoredOnlyWhenOneDiffers)
{
    struct Case
    {
        int differingKey; // -1: none
        UInt32 slopeCount;
    };
    const Case cases[] = {{-1, 12}, {0, 24}, {1, 24}, {2, 12}};
    for (const Case& c : cases)
    {
        QuaternionCurve curve = ThreeKeys();
        if (c.differingKey >= 0)
            curve.curve.m_Curve[c.differingKey].outSlope = Quaternionf(0.25f, 0.25f, 0, 0);
        CompressedAnimationCurve compressed;
        CompressedAnimationCurve::CompressQuatCurve(compressed, curve);
        EXPECT_EQ(c.slopeCount, compressed.m_Slopes.m_NumItems) << "differing key " << c.differingKey;

        QuaternionCurve back;
        ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, back));
        for (int i = 0; i < 3; ++i)
        {
            const auto& key = back.curve.GetKey(i);
            // Without stored out slopes even the changed key gets its in slope back. With them,
            // the untouched keys still match exactly, since equal floats quantise to equal steps.
            if (c.slopeCount == 12 || i != c.differingKey)
                EXPECT_TRUE(SameBits(key.inSlope, key.outSlope)) << c.differingKey << " key " << i;
            else
                EXPECT_NEAR(0.25f, key.outSlope.x, 2.0f / 63.0f);
        }
    }
}

// The choice to store out slopes is made on the source floats, before quantisation. With start -1,
// range 2 and 63 steps, 0.50 gives 47.25 and 0.51 gives 47.565. Both truncate to 47, so 24 items
// are stored and the two slopes still come back equal.
TEST(CompressedRotationCurve, CloseSlopesMayComeBackEqual)
{
    QuaternionCurve curve = ThreeKeys();
    curve.curve.m_Curve[0].inSlope = Quaternionf(0.50f, 0, 0, 0);
    curve.curve.m_Curve[0].outSlope = Quaternionf(0.51f, 0, 0, 0);
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, curve);
    ASSERT_EQ(24u, compressed.m_Slopes.m_NumItems);
    QuaternionCurve back;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, back));
    EXPECT_EQ(back.curve.GetKey(0).inSlope.x, back.curve.GetKey(0).outSlope.x);
}

// Each copy breaks one rule: two values against three times, ten slope items where three keys need
// 12 or 24, eight bytes for three 4-byte rotations, and items wider than 32 bits.
TEST(CompressedRotationCurve, DisagreeingVectorsAreRefused)
{
    const QuaternionCurve curve = ThreeKeys();
    CompressedAnimationCurve good;
    CompressedAnimationCurve::CompressQuatCurve(good, curve);

    CompressedAnimationCurve fewerValues = good;
    fewerValues.m_Values.m_NumItems = 2;
    CompressedAnimationCurve oddSlopes = good;
    oddSlopes.m_Slopes.m_NumItems = 10;
    CompressedAnimationCurve shortData = good;
    shortData.m_Values.m_Data.resize(8);
    CompressedAnimationCurve wideTimes = good;
    wideTimes.m_Times.m_BitSize = 33;
    for (const CompressedAnimationCurve* bad : {&fewerValues, &oddSlopes, &shortData, &wideTimes})
    {
        LogCapture log;
        // Starts with three keys, so the count of 0 shows that a refusal empties the curve instead
        // of leaving old keys behind.
        QuaternionCurve back = ThreeKeys();
        EXPECT_FALSE(CompressedAnimationCurve::DecompressQuatCurve(*bad, back));
        EXPECT_EQ(0, back.curve.GetKeyCount());
        EXPECT_TRUE(log.Contains("Compressed rotation curve is corrupt"));
    }
}

// Pins the byte layout, so a change in the order of the fields shows up here even if writing and
// reading still agree with each other.
TEST(CompressedRotationCurve, TransfersInFieldOrder)
{
    const QuaternionCurve curve = ThreeKeys();
    CompressedAnimationCurve compressed;
    CompressedAnimationCurve::CompressQuatCurve(compressed, curve);
    dynamic_array<UInt8> bytes = WriteToBytes(compressed);
    // path "Hips/Spine" (4 + 10, aligned to 16), then the times' item count.
    UInt32 timeItems = 0;
    std::memcpy(&timeItems, &bytes[16], 4);
    EXPECT_EQ(3u, timeItems);

    CompressedAnimationCurve read;
    // The reader must use up every byte written; a smaller count would mean that a field was
    // skipped.
    EXPECT_EQ(bytes.size(), ReadFromBytes(bytes, read));
    QuaternionCurve back;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(read, back));
    QuaternionCurve direct;
    ASSERT_TRUE(CompressedAnimationCurve::DecompressQuatCurve(compressed, direct));
    ASSERT_EQ(3, back.curve.GetKeyCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(&back.curve.GetKey(i), &direct.curve.GetKey(i), sizeof(KeyframeTpl<Quaternionf>)));
    // Writing the read copy again must give the same bytes, which also covers fields that the
    // decompressed keys do not show.
    const dynamic_array<UInt8> again = WriteToBytes(read);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.end()), std::vector<UInt8>(again.begin(), again.end()));
}
