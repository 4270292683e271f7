// Serialized forms of the math values: curves, gradients, matrices, colours,
// layer masks (stream bytes and type-tree nodes).
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{
// Wraps a packed colour in a struct with its own Transfer, so the last test sends it through the
// stream as a named field.
struct One32
{
    template<class TF> void Transfer(TF& t) { t.Transfer(value, "value"); }
    ColorRGBA32 value;
};

// "depth type name size version flags" per node, depth first.
void Flatten(const TypeTree& node, int depth, std::vector<std::string>& out)
{
    char line[256];
    std::snprintf(line, sizeof(line), "%d %s %s %d v%d 0x%x", depth, node.m_Type.c_str(), node.m_Name.c_str(),
                  (int)node.m_ByteSize, (int)node.m_Version, (unsigned)node.m_MetaFlag);
    out.push_back(line);
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, out);
}

// Builds the tree with value as a root field called f and flattens it, so index i in the returned
// list is the i-th node in depth-first order. The tests below index by that position.
template<class T>
std::vector<std::string> Nodes(T& value, TypeTree* keep = nullptr)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0, &value, sizeof(T));
    builder.Transfer(value, "f", 0);
    std::vector<std::string> out;
    Flatten(tree, 0, out);
    // The tree is local, so a caller that needs data Flatten doesn't print, such as m_ByteOffset,
    // has to ask for a copy.
    if (keep != nullptr)
        *keep = tree;
    return out;
}
}

TEST(MathTransfer, CurveRoundTripsAndEmptiesItsCaches)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));
    curve.m_PreInfinity = kCurveWrapRepeat;
    dynamic_array<UInt8> bytes = WriteToBytes(curve);
    // The key count takes 4 bytes, two keys of four floats take 32, and the two wrap modes take 8,
    // which makes 44.
    ASSERT_EQ(bytes.size(), 4u + 32u + 8u);
    SInt32 words[3];
    std::memcpy(&words[0], bytes.data(), 4);
    // Offset 36 is just past the count and the keys (4 + 32). One copy of 8 bytes fills words[1]
    // and words[2].
    std::memcpy(&words[1], bytes.data() + 36, 8);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], kCurveWrapRepeat);
    EXPECT_EQ(words[2], kCurveWrapClamp);

    AnimationCurve read;
    // The target starts with a key of its own and has been evaluated, so the load has to replace
    // old keys and drop cached state rather than fill an empty curve.
    read.AddKey(Keyframe(9.0f, 9.0f));
    read.Evaluate(9.0f);
    EXPECT_EQ(ReadFromBytes(bytes, read, 6), bytes.size());
    ASSERT_EQ(read.GetKeyCount(), 2);
    EXPECT_EQ(read.GetKey(1).value, 1.0f);
    EXPECT_EQ(read.m_PreInfinity, kCurveWrapRepeat);
    // An infinite cached time marks an empty cache. This has to be checked before the next
    // Evaluate, which may fill it again.
    EXPECT_TRUE(std::isinf(read.GetCache().time));
    EXPECT_FLOAT_EQ(read.Evaluate(0.5f), 0.5f);
}

TEST(MathTransfer, CurveTypeTree)
{
    AnimationCurve curve;
    EXPECT_EQ(Nodes(curve), (std::vector<std::string>{
                                 "0 AnimationCurve f -1 v2 0x0",
                                 "1 vector m_Curve -1 v1 0x1",
                                 "2 Array Array -1 v1 0x1",
                                 "3 int size 4 v1 0x1",
                                 "3 Keyframe data 16 v1 0x1",
                                 "4 float time 4 v1 0x1",
                                 "4 float value 4 v1 0x1",
                                 "4 float inSlope 4 v1 0x1",
                                 "4 float outSlope 4 v1 0x1",
                                 "1 int m_PreInfinity 4 v1 0x1",
                                 "1 int m_PostInfinity 4 v1 0x1",
                             }));
    AnimationCurveVec3 positions;
    std::vector<std::string> nodes = Nodes(positions);
    // Guards the fixed indexes below. Root, vector, Array, size and data take 0 to 4, so the key's
    // time is at 5 and its value at 6.
    ASSERT_GT(nodes.size(), 6u);
    EXPECT_EQ(nodes[5], "4 float time 4 v1 0x1");
    EXPECT_EQ(nodes[6], "4 Vector3f value 12 v1 0x1");
}

TEST(MathTransfer, GradientRoundTripAndCountRepair)
{
    Gradient gradient;
    GradientColorKey colors[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    gradient.SetColorKeys(colors, 3);
    dynamic_array<UInt8> bytes = WriteToBytes(gradient);
    ASSERT_EQ(bytes.size(), 68u); // 32 + 16 + 16 + 2, aligned
    EXPECT_EQ(bytes[4], 0u);      // key1 r
    EXPECT_EQ(bytes[5], 255u);    // key1 g
    EXPECT_EQ(bytes[64], 3u);     // m_NumColorKeys
    // No alpha keys were set, so this is the count a new gradient starts with.
    EXPECT_EQ(bytes[65], 2u);

    Gradient read;
    EXPECT_EQ(ReadFromBytes(bytes, read), 68u);
    // Compares the whole object, so the slots beyond the three colour keys must survive the trip
    // too.
    EXPECT_EQ(std::memcmp(&read, &gradient, sizeof(Gradient)), 0);

    struct Case { UInt8 colorCount, alphaCount, expectedColor, expectedAlpha; };
    // Both counts are forced into the range 2 to 8, each on its own: 0 and 1 become 2, 9 and 200
    // become 8, and 5 stays.
    for (const Case& c : {Case{0, 1, 2, 2}, Case{1, 9, 2, 8}, Case{200, 5, 8, 5}})
    {
        // Each case damages a new copy, so no change carries over to the next one.
        dynamic_array<UInt8> damaged = bytes;
        damaged[0] = 10; // slot 0 red
        damaged[3] = 20; // slot 0 alpha
        damaged[64] = c.colorCount;
        damaged[65] = c.alphaCount;
        Gradient repaired;
        ReadFromBytes(damaged, repaired);
        EXPECT_EQ(repaired.m_NumColorKeys, c.expectedColor);
        EXPECT_EQ(repaired.m_NumAlphaKeys, c.expectedAlpha);
        if (c.colorCount < 2)
        {
            // With fewer than two colour keys, slot 0 is repeated in slot 1 at the largest UInt16
            // time. The stream had red 0 in slot 1, so 10 can only come from slot 0.
            EXPECT_EQ(repaired.m_Keys[1].r, 10u);
            EXPECT_EQ(repaired.m_ColorTimes[1], 65535u);
        }
        // Alpha is repaired apart from colour: the case {1, 9} copies the colour only, while {0,
        // 1} copies both.
        if (c.alphaCount < 2)
            EXPECT_EQ(repaired.m_Keys[1].a, 20u);
    }
}

TEST(MathTransfer, GradientTypeTree)
{
    Gradient gradient;
    std::vector<std::string> nodes = Nodes(gradient);
    // One root, eight keys of two nodes each, sixteen times and two counts give 35. Key n is
    // therefore at 1 + 2n, which puts key7 at 15, and the times start at 17.
    ASSERT_EQ(nodes.size(), 1u + 16u + 16u + 2u);
    // The node size is the 66 bytes of data; the two bytes that align the stream to 68 are not
    // counted.
    EXPECT_EQ(nodes[0], "0 GradientNEW f 66 v1 0x8000");
    EXPECT_EQ(nodes[1], "1 ColorRGBA key0 4 v2 0x1");
    EXPECT_EQ(nodes[2], "2 unsigned int rgba 4 v1 0x1");
    EXPECT_EQ(nodes[15], "1 ColorRGBA key7 4 v2 0x1");
    EXPECT_EQ(nodes[17], "1 UInt16 ctime0 2 v1 0x1");
    EXPECT_EQ(nodes[25], "1 UInt16 atime0 2 v1 0x1");
    EXPECT_EQ(nodes[33], "1 UInt8 m_NumColorKeys 1 v1 0x1");
    EXPECT_EQ(nodes[34], "1 UInt8 m_NumAlphaKeys 1 v1 0x4001");
}

TEST(MathTransfer, MatrixNamesGoRowByRowOverColumnMajorMemory)
{
    Matrix4x4f matrix;
    TypeTree tree;
    std::vector<std::string> nodes = Nodes(matrix, &tree);
    ASSERT_EQ(nodes.size(), 17u);
    EXPECT_EQ(nodes[0], "0 Matrix4x4f f 64 v1 0x0");
    EXPECT_EQ(nodes[2], "1 float e01 4 v1 0x0");
    EXPECT_EQ(nodes[16], "1 float e33 4 v1 0x0");
    // e01 is row 0, column 1: memory element 4.
    EXPECT_EQ(TypeTree::FindByPath(tree, "e01")->m_ByteOffset, 16);
    // Row 1, column 0 is memory element 1, so 4 bytes in. The offsets follow memory while the node
    // order follows the names.
    EXPECT_EQ(TypeTree::FindByPath(tree, "e10")->m_ByteOffset, 4);
}

TEST(MathTransfer, ColourAndMaskNodes)
{
    ColorRGBAf color(1, 2, 3, 4);
    // The float colour and the packed colour below share the type name ColorRGBA; size and version
    // tell them apart.
    EXPECT_EQ(Nodes(color), (std::vector<std::string>{"0 ColorRGBA f 16 v1 0x0", "1 float r 4 v1 0x1", "1 float g 4 v1 0x1",
                                                      "1 float b 4 v1 0x1", "1 float a 4 v1 0x1"}));
    ColorRGBA32 color32(1, 2, 3, 4);
    EXPECT_EQ(Nodes(color32), (std::vector<std::string>{"0 ColorRGBA f 4 v2 0x0", "1 unsigned int rgba 4 v1 0x1"}));
    BitField mask(5);
    EXPECT_EQ(Nodes(mask), (std::vector<std::string>{"0 BitField f 4 v2 0x0", "1 unsigned int m_Bits 4 v1 0x400001"}));

    One32 holder{color32};
    dynamic_array<UInt8> bytes = WriteToBytes(holder);
    // A struct around the colour adds no bytes of its own: red comes first and alpha last.
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 1u);
    EXPECT_EQ(bytes[3], 4u);
    One32 read;
    ReadFromBytes(bytes, read);
    EXPECT_EQ(read.value, color32);
}
