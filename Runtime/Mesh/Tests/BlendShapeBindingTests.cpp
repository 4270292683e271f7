/*
 * Tests the binding that lets animation curves drive blend shape weights. Curve attributes of the
 * form "blendShape.<name>" are parsed into a hash, the hash is resolved against the channels of
 * the renderer's mesh, and the resulting channel index then serves for reading and writing the
 * weight. The tests follow that order through GenerateBinding, GetValueTypeID and SetFloatValue or
 * GetFloatValue, and also convert between serialized property paths and curve attributes. Meshes,
 * renderers and the captured error log come from the shared skinned renderer fixture.
 */
#include <gtest/gtest.h>
#include "Runtime/Mesh/BlendShapeBinding.h"
#include "Runtime/Mesh/Tests/SkinnedRendererTestSupport.h"

namespace
{
class BlendShapeBindingTest : public skinnedtest::SkinnedRendererTest
{
protected:
    const BlendshapePropertyBinding& Binding()
    {
        // Checked with EXPECT_NE because gtest's ASSERT macros return void and cannot be used in a
        // function that returns a reference.
        BlendshapePropertyBinding* binding = GetBlendShapeAnimationBinding();
        EXPECT_NE(binding, nullptr);
        return *binding;
    }
};

TEST_F(BlendShapeBindingTest, AttributesParseToTheChannelNameHash)
{
    struct Row
    {
        const char* attribute;
        bool pptr;
        bool parsed;
        const char* name; // hashed into the attribute word
    };
    // The prefix match is case-sensitive and the rest of the string is the name, dots included, so
    // "blendShape.a.b" hashes "a.b". A reference curve is refused even with a valid attribute,
    // since weights are floats.
    const Row rows[] = {
        {"blendShape.Smile", false, true, "Smile"},
        {"blendShape.", false, true, ""},
        {"blendShape.a.b", false, true, "a.b"},
        {"BlendShape.Smile", false, false, nullptr},
        {"blendshape.Smile", false, false, nullptr},
        {"blendShape.Smile", true, false, nullptr},
        {"m_BlendShapeWeights.Array.data[0]", false, false, nullptr},
        {"", false, false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.attribute);
        GenericBinding binding;
        // A recognisable value put in beforehand: rows that fail to parse must leave the attribute
        // word as it was.
        binding.attribute = 0x12345678u;
        EXPECT_EQ(Binding().GenerateBinding(EngineString(row.attribute), row.pptr, binding), row.parsed);
        if (row.parsed)
            EXPECT_EQ(binding.attribute, skinnedtest::NameHash(row.name));
        else
            EXPECT_EQ(binding.attribute, 0x12345678u);
    }
    // The empty name hashes to 0, so "blendShape." still parses and yields attribute word 0;
    // finding no such channel is left to GetValueTypeID.
    EXPECT_EQ(skinnedtest::NameHash(""), 0u);
}

TEST_F(BlendShapeBindingTest, BindingResolvesTheChannelAndReadsAndWritesItsWeight)
{
    Mesh& mesh = MakeStripMesh();
    AddBlendShapeChannels(mesh, {"Blink", "Smile", "Frown"});
    SkinnedMeshRenderer& renderer = MakeSkinnedRenderer(&mesh);
    // A renderer without a mesh has no channels to match, so even a well-formed attribute stays
    // unbound on it.
    SkinnedMeshRenderer& bare = MakeSkinnedRenderer(nullptr);

    struct Row
    {
        const char* attribute;
        SkinnedMeshRenderer* target;
        int kind;
        UInt32 index;
    };
    // Indices follow the order the channels were added: Blink 0, Smile 1, Frown 2. Names match by
    // case, so "smile" finds nothing.
    const Row rows[] = {
        {"blendShape.Smile", &renderer, kAnimationValueFloat, 1},
        {"blendShape.Frown", &renderer, kAnimationValueFloat, 2},
        {"blendShape.smile", &renderer, kAnimationBindingUnbound, 0},
        {"blendShape.", &renderer, kAnimationBindingUnbound, 0},
        {"blendShape.Smile", &bare, kAnimationBindingUnbound, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.attribute);
        GenericBinding binding;
        ASSERT_TRUE(Binding().GenerateBinding(EngineString(row.attribute), false, binding));
        BoundProperty bound;
        bound.targetObject = row.target;
        EXPECT_EQ(Binding().GetValueTypeID(*row.target, binding, bound), row.kind);
        // Unbound rows expect index 0 too, which is also Blink's index; the returned kind has to
        // be checked before the index is used.
        EXPECT_EQ(bound.target, row.index);
    }

    BoundProperty smile;
    smile.targetObject = &renderer;
    smile.target = 1;
    Binding().SetFloatValue(smile, 42.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(1), 42.0f);
    EXPECT_EQ(Binding().GetFloatValue(smile), 42.0f);
    EXPECT_TRUE(Errors().empty());

    // A stale index: the renderer's error, nothing written, reads 0.
    BoundProperty stale = smile;
    stale.target = 5;
    Binding().SetFloatValue(stale, 1.0f);
    EXPECT_EQ(Binding().GetFloatValue(stale), 0.0f);
    // A write and a read both used index 5 but a single error is expected, so one of the two calls
    // stays silent.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Array index (5) is out of bounds (size=3)");
    // Weights are floats, so the reference getter gives instance ID 0 even for a valid binding.
    EXPECT_EQ(Binding().GetPPtrValue(smile), 0);
}

TEST_F(BlendShapeBindingTest, PropertyPathsAndAttributesConvert)
{
    Mesh& three = MakeStripMesh();
    AddBlendShapeChannels(three, {"A", "B", "C"});
    Mesh& two = MakeStripMesh();
    AddBlendShapeChannels(two, {"A", "B"});
    SkinnedMeshRenderer& withThree = MakeSkinnedRenderer(&three);
    SkinnedMeshRenderer& withTwo = MakeSkinnedRenderer(&two);
    SkinnedMeshRenderer& bare = MakeSkinnedRenderer(nullptr);
    Mesh& notARenderer = MakeMesh();

    struct Row
    {
        Object* target;
        const char* path;
        const char* attribute;
    };
    // The index in the path is looked up in the target's own mesh: data[2] is "C" with three
    // channels but empty with two. Negative numbers and ones too large for 64 bits give an empty
    // attribute, while in "1x" the digits before the x count, giving channel 1, "B". Targets
    // without a mesh or of another class also give an empty attribute.
    const Row rows[] = {
        {&withThree, "m_BlendShapeWeights.Array.data[2]", "blendShape.C"},
        {&withThree, "m_BlendShapeWeights.Array.data[0]", "blendShape.A"},
        {&withTwo, "m_BlendShapeWeights.Array.data[2]", ""},
        {&withThree, "m_BlendShapeWeights.Array.data[-1]", ""},
        {&withThree, "m_BlendShapeWeights.Array.data[99999999999999999999]", ""},
        {&withThree, "m_BlendShapeWeights.Array.data[1x]", "blendShape.B"},
        {&withThree, "m_BlendShapeWeights.Array.size", ""},
        {&withThree, "m_Materials.Array.data[0]", ""},
        {&bare, "m_BlendShapeWeights.Array.data[0]", ""},
        {&notARenderer, "m_BlendShapeWeights.Array.data[0]", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Binding().SerializedPropertyPathToCurveAttribute(*row.target, row.path), row.attribute);
    }

    // The way back needs just the index: no target object is set, and 7 is written into the path
    // without a range check.
    BoundProperty bound;
    bound.target = 7;
    EXPECT_EQ(Binding().CurveAttributeToSerializedPath(bound), "m_BlendShapeWeights.Array.data[7]");
}

TEST_F(BlendShapeBindingTest, TheRendererClassRegistersTheBinding)
{
    // Made at class initialisation, type 20 for class 137.
    EXPECT_NE(GetBlendShapeAnimationBinding(), nullptr);
}
} // namespace
