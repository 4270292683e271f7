/*
 * Pins down how a property block stores values: one record per property, holding name, shape and
 * offset, and one shared float array that the offsets point into. The Add calls append without
 * looking for an existing record, while the Set calls overwrite the first record of that name or
 * append one, and refuse a different shape. Colours are converted on the way in and out according
 * to the active colour space, and texture identifiers travel as raw bits in the float array. The
 * two conversion curves are checked first, since the colour expectations rest on them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

namespace
{
// Searched for as a substring of the logged errors, so rewording the engine's message means
// changing this text too.
const char kShapeMismatch[] = "The material property is different from already stored property.";

// Records are keyed by this index and not by the string, so equal names give equal keys.
int BlockName(const char* name) { return FastPropertyName(name).index; }

// The test framework builds a new fixture for each test, so every test starts with an empty block.
class MaterialPropertyBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { materialtest::EnsureMaterialRuntime(); }
    MaterialPropertyBlock block;
};

// A plain TEST without the fixture: the curves are called directly with numbers and need no block.
TEST(ColorSpaceCurvesTest, GammaAndLinearCurvesGiveTheKnownValues)
{
    struct Case
    {
        float in;
        float toLinear;
        float toGamma;
    };
    // The inputs sit on both sides of each curve's change of formula. A negative value stays on
    // the straight segment going to linear (-0.5 / 12.92) but gives 0 going to gamma. 0.5 takes
    // the power segment with the 0.055 offset: ((0.5 + 0.055) / 1.055) to the power 2.4 is
    // 0.21404. Above 1 the offset is gone: 2 to the power 2.4 is 5.278.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-0.5f, -0.5f / 12.92f, 0.0f},
        {0.002f, 0.002f / 12.92f, 0.002f * 12.92f},
        {0.0031308f, 0.0031308f / 12.92f, 0.0404500f},
        {0.04045f, 0.0031308f, 0.2222114f},
        {0.5f, 0.2140411f, 0.7353606f},
        {1.0f, 1.0f, 1.0f},
        {2.0f, 5.2780316f, 1.3348337f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(GammaToLinearSpace(c.in), c.toLinear, 2e-6f);
        EXPECT_NEAR(LinearToGammaSpace(c.in), c.toGamma, 2e-6f);
    }
    // Back and forth: 0.5 comes back as 0.500006 (the exponent 0.41666), 2.0 as 1.999978.
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.5f)), 0.500006f, 2e-6f);
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(2.0f)), 1.999978f, 2e-6f);
}

TEST_F(MaterialPropertyBlockTest, SetFloatAppendsOneRecordThenOverwritesIt)
{
    const int cutoff = BlockName("_Cutoff");
    block.SetPropertyFloat(cutoff, 0.5f);
    ASSERT_EQ(block.properties.size(), 1u);
    // This refers into the record array, so it is read only before the next call that could grow
    // that array.
    const MaterialPropertyBlock::Property& record = block.properties[0];
    EXPECT_EQ(record.nameIndex, cutoff);
    EXPECT_EQ(record.rows, 1);
    EXPECT_EQ(record.cols, 1);
    EXPECT_EQ(record.texDim, 0);
    EXPECT_EQ(record.arraySize, 1);
    EXPECT_EQ(record.offset, 0);
    ASSERT_EQ(block.values.size(), 1u);
    EXPECT_EQ(block.values[0], 0.5f);

    // Same name and same shape: the value is replaced at the record's offset, so both arrays keep
    // their length of 1.
    block.SetPropertyFloat(cutoff, 0.25f);
    EXPECT_EQ(block.properties.size(), 1u);
    ASSERT_EQ(block.values.size(), 1u);
    EXPECT_EQ(*block.FindFloat(cutoff), 0.25f);
}

// Each case stores a value of one shape and then sets the same name with another. Rows, columns,
// array size and being a texture all belong to the shape.
TEST_F(MaterialPropertyBlockTest, SettersOnAnotherShapeReportOnceAndChangeNothing)
{
    const int name = BlockName("_BlockShaped");
    const float vector[4] = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        std::function<void(MaterialPropertyBlock&)> store;
        std::function<void(MaterialPropertyBlock&)> set;
    };
    const Case cases[] = {
        {"vector over a float", [&](MaterialPropertyBlock& b) { b.AddPropertyFloat(name, 7); },
         [&](MaterialPropertyBlock& b) { b.SetPropertyVector(name, vector); }},
        {"float over a vector", [&](MaterialPropertyBlock& b) { b.AddPropertyVector(name, vector); },
         [&](MaterialPropertyBlock& b) { b.SetPropertyFloat(name, 7); }},
        {"three columns over a vector", [&](MaterialPropertyBlock& b) { b.AddPropertyVector(name, vector); },
         [&](MaterialPropertyBlock& b) { b.SetPropertyComponent(name, 7, 3, 1); }},
        {"texture over a matrix", [&](MaterialPropertyBlock& b) { b.AddPropertyMatrix(name, Matrix4x4f()); },
         [&](MaterialPropertyBlock& b) { b.SetPropertyTexture(name, 2, 5); }},
        {"colour component over a float", [&](MaterialPropertyBlock& b) { b.AddPropertyFloat(name, 7); },
         [&](MaterialPropertyBlock& b) { b.SetPropertyColorComponent(name, 0.5f, 4, 0); }},
        {"array of two over a float", [&](MaterialPropertyBlock& b) {
             // One row and one column like a plain float, so only the array size of 2 tells the
             // two apart.
             const float two[2] = {1, 2};
             b.AddProperty(name, two, 1, 1, 2);
         },
         [&](MaterialPropertyBlock& b) { b.SetPropertyFloat(name, 7); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialPropertyBlock shaped;
        c.store(shaped);
        // A full copy taken before the refused call, so a partial write would show up in the
        // comparison.
        const dynamic_array<float> before = shaped.values;
        // Capturing starts after the store, so the count of 1 belongs to the setter alone.
        LogCapture log;
        c.set(shaped);
        EXPECT_EQ(materialtest::CountErrorsContaining(log, kShapeMismatch), 1);
        EXPECT_EQ(shaped.properties.size(), 1u);
        ASSERT_EQ(shaped.values.size(), before.size());
        // Bytes are compared and not floats, and only after the sizes were found equal, so the
        // read stays inside both arrays.
        EXPECT_EQ(std::memcmp(shaped.values.data(), before.data(), before.size() * sizeof(float)), 0);
    }
}

TEST_F(MaterialPropertyBlockTest, SetComponentAppendsAVectorWithTheOtherElementsZero)
{
    const int name = BlockName("_BlockComponent");
    // Nothing is stored under the name yet, so four floats are appended: 0, 0, 0.7, 0. The later
    // write to index 0 finds that record and leaves 0.7 where it is.
    block.SetPropertyComponent(name, 0.7f, 4, 2);
    ASSERT_EQ(block.properties.size(), 1u);
    EXPECT_EQ(block.properties[0].cols, 4);
    const float* value = block.FindVector(name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value[0], 0.0f);
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_EQ(value[2], 0.7f);
    EXPECT_EQ(value[3], 0.0f);
    block.SetPropertyComponent(name, 0.1f, 4, 0);
    EXPECT_EQ(block.FindVector(name)[0], 0.1f);
    EXPECT_EQ(block.FindVector(name)[2], 0.7f);
    // An index the caller should not pass writes nothing.
    block.SetPropertyComponent(name, 9.0f, 4, 4);
    // Index 4 is one past a width of 4. The array still holds 4 floats, so the call neither wrote
    // past the vector nor appended another.
    EXPECT_EQ(block.values.size(), 4u);
}

TEST_F(MaterialPropertyBlockTest, ColoursGoLinearAndComeBackInLinearSpace)
{
    const int name = BlockName("_BlockTint");
    // One channel for each part of the curve: 0.5 on the power segment, 2.0 above 1, 0.02 below
    // 0.04045 on the straight one. Alpha is 0.5 so that a conversion would change it.
    const ColorRGBAf tint(0.5f, 2.0f, 0.02f, 0.5f);
    {
        // Linear space lasts until the closing brace; the second half of the test depends on it
        // having ended there.
        materialtest::LinearColorSpace linear;
        block.AddPropertyColor(name, tint);
        const float* stored = block.FindVector(name);
        ASSERT_NE(stored, nullptr);
        EXPECT_NEAR(stored[0], 0.214041f, 1e-6f);
        EXPECT_NEAR(stored[1], 5.278032f, 1e-5f);
        EXPECT_NEAR(stored[2], 0.02f / 12.92f, 1e-7f);
        EXPECT_EQ(stored[3], 0.5f) << "alpha is never converted";
        // Filled with 9 so that a channel GetColor failed to write could not pass by chance.
        ColorRGBAf out(9, 9, 9, 9);
        ASSERT_TRUE(block.GetColor(name, out));
        EXPECT_NEAR(out.r, 0.5f, 1e-5f);
        EXPECT_NEAR(out.g, 2.0f, 1e-4f);
        EXPECT_NEAR(out.b, 0.02f, 1e-6f);
        EXPECT_EQ(out.a, 0.5f);

        // A colour component converts whatever its index, alpha included.
        const int component = BlockName("_BlockTintComponent");
        block.SetPropertyColorComponent(component, 0.5f, 4, 3);
        EXPECT_NEAR(block.FindVector(component)[3], 0.214041f, 1e-6f);
    }
    // Gamma space: stored and read as given.
    MaterialPropertyBlock gamma;
    gamma.AddPropertyColor(name, tint);
    EXPECT_EQ(gamma.FindVector(name)[0], 0.5f);
    ColorRGBAf out;
    ASSERT_TRUE(gamma.GetColor(name, out));
    EXPECT_EQ(out, tint);
    ColorRGBAf untouched(1, 2, 3, 4);
    // A name without a record gives false and leaves the caller's colour as it was, so a default
    // can be put there beforehand.
    EXPECT_FALSE(gamma.GetColor(BlockName("_BlockNoSuchColor"), untouched));
    EXPECT_EQ(untouched, ColorRGBAf(1, 2, 3, 4));
}

TEST_F(MaterialPropertyBlockTest, MatricesTakeSixteenValuesAndTexturesKeepTheirBits)
{
    const int matrix = BlockName("_BlockMatrix");
    const int texture = BlockName("_BlockTexture");
    // A float goes in first so that the matrix gets offset 1 instead of 0: 1 + 16 makes 17 values.
    block.AddPropertyFloat(BlockName("_BlockFirst"), 1.0f);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    block.AddPropertyMatrix(matrix, m);
    EXPECT_EQ(block.values.size(), 17u);
    EXPECT_EQ(block.properties[1].rows, 4);
    EXPECT_EQ(block.properties[1].cols, 4);
    EXPECT_EQ(block.properties[1].offset, 1);
    EXPECT_EQ(block.Find(matrix, 4, 4)[15], 15.0f);

    // Identifiers whose bits are no ordinary float (a NaN pattern, a negative one) survive.
    const TextureID ids[] = {0x7FC00001, -5, 0x7F800000};
    for (TextureID id : ids)
    {
        MaterialPropertyBlock textures;
        textures.AddPropertyTexture(texture, 2, id);
        ASSERT_EQ(textures.properties.size(), 1u);
        EXPECT_EQ(textures.properties[0].texDim, 2);
        EXPECT_EQ(textures.FindTexture(texture), id);
        // The dimension changes from 2 to 4 in the same record, so it is no part of the shape test
        // between textures. Adding 1 to 0x7F800000, the pattern of infinity, gives a NaN pattern
        // that must also come back bit for bit.
        textures.SetPropertyTexture(texture, 4, id + 1);
        EXPECT_EQ(textures.properties.size(), 1u);
        EXPECT_EQ(textures.properties[0].texDim, 4);
        EXPECT_EQ(textures.FindTexture(texture), id + 1);
    }
    // This block has no record for the texture yet, so the setter appends one, which is why the
    // last record is inspected.
    block.SetPropertyTexture(texture, 3, 12);
    EXPECT_EQ(block.properties.back().texDim, 3);
    EXPECT_EQ(block.FindTexture(texture), 12);
}

TEST_F(MaterialPropertyBlockTest, DuplicateNamesKeepBothRecordsAndTheFirstAnswers)
{
    const int name = BlockName("_BlockTwice");
    const float vector[4] = {5, 6, 7, 8};
    block.AddPropertyFloat(name, 1.0f);
    block.AddPropertyFloat(name, 2.0f);
    block.AddPropertyVector(name, vector);
    EXPECT_EQ(block.properties.size(), 3u);
    EXPECT_EQ(*block.FindFloat(name), 1.0f);
    // The finder compares shapes: the vector is found behind the floats.
    ASSERT_NE(block.FindVector(name), nullptr);
    EXPECT_EQ(block.FindVector(name)[0], 5.0f);
    // The values are now 1, 2, 5, 6, 7, 8. Only the first matching record is overwritten, giving
    // 3, 2 and so on, and the second float stays hidden behind it.
    block.SetPropertyFloat(name, 3.0f);
    EXPECT_EQ(block.values[0], 3.0f);
    EXPECT_EQ(block.values[1], 2.0f);
    EXPECT_EQ(block.FindFloat(BlockName("_BlockAbsent")), nullptr);
}

TEST_F(MaterialPropertyBlockTest, RecordsDoubleAndValuesGrowToTheSizeNeeded)
{
    const float vector[4] = {1, 2, 3, 4};
    size_t recordCapacities[5];
    size_t valueCapacities[5];
    for (int i = 0; i < 5; ++i)
    {
        // The same name every time: Add does not search, so each call brings a new record and four
        // more floats.
        block.AddPropertyVector(BlockName("_BlockGrow"), vector);
        recordCapacities[i] = block.properties.capacity();
        valueCapacities[i] = block.values.capacity();
    }
    // Records double when full, while the values grow to exactly 4, 8, 12, 16 and 20. Capacity is
    // noted after each add because later growth would hide the steps.
    const size_t expectedRecords[5] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(recordCapacities[i], expectedRecords[i]) << i;
        EXPECT_EQ(valueCapacities[i], size_t(4 * (i + 1))) << i;
    }
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_TRUE(block.values.empty());
}
} // namespace
