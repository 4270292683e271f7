// The GUI style records: defaults, the exact stream form, the type tree and
// the order in which the references are remapped.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// Expected stream bytes, appended value by value.
struct Bytes
{
    std::vector<UInt8> data;
    // Appends the value's bytes as they lie in memory, so the argument's type sets the width:
    // Put('a') adds one byte and Put(0.5f) four. Integers therefore name their type at the call.
    template<class T> Bytes& Put(T value)
    {
        const UInt8* p = reinterpret_cast<const UInt8*>(&value);
        data.insert(data.end(), p, p + sizeof(T));
        return *this;
    }
    Bytes& Align()
    {
        // Pads with zeros to the next multiple of four, counted from the start of the data: a
        // length and "ab" make 6 bytes and become 8. Aligned data gets nothing.
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
};

// Runs the value's own Transfer with a writer, the same method that Read runs with a reader.
// Finish comes before the copy, so the bytes are taken only once the writer is done.
template<class T>
std::vector<UInt8> Write(T& value)
{
    dynamic_array<UInt8> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink);
    value.Transfer(writer);
    writer.Finish();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Returns where the reader ended, which callers compare with the size to see that the whole stream
// was consumed. Fields that Transfer doesn't visit keep the value they had.
template<class T>
size_t Read(const std::vector<UInt8>& data, T& value)
{
    dynamic_array<UInt8> bytes;
    bytes.assign(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    value.Transfer(reader);
    return reader.End();
}

// The eight states get the reference ids 11 to 18 and the font 19, so nine consecutive numbers
// give away any change of order. The other values are mostly non-default and set on one side only,
// which shows up swapped fields.
GUIStyle SampleStyle()
{
    GUIStyle style;
    style.m_Name = "ab";
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        style.GetState(i).m_Background.SetInstanceID(11 + i);
        // The state's index in alpha makes each colour different; the stream is expected to carry
        // it unclamped.
        style.GetState(i).m_TextColor = ColorRGBAf(0.5f, 0.25f, 0.0f, (float)i);
    }
    style.m_Margin.m_Right = 7;
    style.m_Overflow.m_Bottom = -3;
    style.m_Font.SetInstanceID(19);
    style.m_FontSize = 12;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(1.5f, -2.0f);
    style.m_FixedHeight = 20.0f;
    style.m_StretchHeight = true;
    return style;
}

// Notes every reference it is asked about and answers with the id plus 100, so that a reference
// that was written back can be told from one that was only visited.
struct RecordingFunctor : GenerateIDFunctor
{
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 fieldFlags) override
    {
        calls.push_back({oldInstanceID, fieldFlags});
        return oldInstanceID + 100;
    }
    std::vector<std::pair<SInt32, UInt32>> calls;
};
}

TEST(GUIStyle, DefaultsAndCopy)
{
    GUIStyle style;
    EXPECT_TRUE(style.m_Name.empty());
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_TRUE(style.GetState(i).m_Background.IsNull());
        EXPECT_EQ(style.GetState(i).m_TextColor, ColorRGBAf(0, 0, 0, 1));
    }
    EXPECT_EQ(style.m_Padding, RectOffset());
    EXPECT_TRUE(style.m_Font.IsNull());
    EXPECT_TRUE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_FALSE(style.m_StretchHeight);
    EXPECT_EQ(style.m_FixedWidth, 0.0f);

    GUIStyle sample = SampleStyle();
    GUIStyle copy = sample;
    EXPECT_EQ(copy.m_Name, "ab");
    // The last of the eight states: 11 + 7.
    EXPECT_EQ(copy.m_OnFocused.m_Background.GetInstanceID(), 18);
    // Equal streams mean equal serialized fields, without comparing them one at a time.
    EXPECT_EQ(Write(copy), Write(sample));
}

TEST(GUIStyle, StreamFormIsByteExact)
{
    GUIStyle style = SampleStyle();
    Bytes expected;
    // The string is its length, its characters and padding: 4 + 2 + 2 = 8 bytes.
    expected.Put<SInt32>(2).Put('a').Put('b').Align();
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        expected.Put<SInt32>(11 + i).Put<SInt32>(0).Put(0.5f).Put(0.25f).Put(0.0f).Put((float)i);
    // Border, margin, padding and overflow, each as left, right, top, bottom. Index 5 is therefore
    // the margin's right side, and index 15 the overflow's bottom.
    for (SInt32 word : {0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3})
        expected.Put(word);
    expected.Put<SInt32>(19).Put<SInt32>(0);
    expected.Put<SInt32>(12).Put<SInt32>(0).Put<SInt32>(4);
    // Word wrap and rich text share one aligned group: two bytes of values and two of padding.
    expected.Put<UInt8>(1).Put<UInt8>(1).Align();
    expected.Put<SInt32>(0).Put<SInt32>(2);
    expected.Put(1.5f).Put(-2.0f).Put(0.0f).Put(20.0f);
    expected.Put<UInt8>(1).Put<UInt8>(1).Align();
    // Name 8, states 8 * 24 = 192, offsets 64, font 8, three ints 12, two bools 4, two ints 8,
    // four floats 16, two bools 4. This checks the expectation itself before it is used.
    ASSERT_EQ(expected.data.size(), 316u);
    std::vector<UInt8> written = Write(style);
    EXPECT_EQ(written, expected.data);

    GUIStyle read;
    read.m_ClipOffset = Vector2f(3, 3); // not serialized: kept
    EXPECT_EQ(Read(written, read), 316u);
    // Writing the style again covers all the serialized fields of the read at once.
    EXPECT_EQ(Write(read), written);
    EXPECT_EQ(read.m_ClipOffset, Vector2f(3, 3));

    RectOffset offset;
    offset.m_Left = 1;
    offset.m_Bottom = -4;
    EXPECT_EQ(Write(offset), (Bytes().Put<SInt32>(1).Put<SInt32>(0).Put<SInt32>(0).Put<SInt32>(-4).data));
}

TEST(GUIStyle, TypeTree)
{
    GUIStyle style;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The 0x800 given to the root turns up again in the flags expected of the fields below it, as
    // in 0x200800 for a text colour.
    builder.Transfer(style, "m_Style", 0x800);
    EXPECT_EQ(tree.m_Type, "GUIStyle");
    std::vector<std::string> top;
    for (const TypeTree& child : tree.m_Children)
        top.push_back(std::string(child.m_Type.c_str()) + " " + child.m_Name.c_str());
    // The children have to stand in the order of the stream, so moving a field in Transfer breaks
    // this list as well as the byte test. m_ClipOffset is absent because it isn't serialized.
    EXPECT_EQ(top, (std::vector<std::string>{
                       "string m_Name", "GUIStyleState m_Normal", "GUIStyleState m_Hover", "GUIStyleState m_Active",
                       "GUIStyleState m_Focused", "GUIStyleState m_OnNormal", "GUIStyleState m_OnHover",
                       "GUIStyleState m_OnActive", "GUIStyleState m_OnFocused", "RectOffset m_Border",
                       "RectOffset m_Margin", "RectOffset m_Padding", "RectOffset m_Overflow", "PPtr<Font> m_Font",
                       "int m_FontSize", "int m_FontStyle", "int m_Alignment", "bool m_WordWrap", "bool m_RichText",
                       "int m_TextClipping", "int m_ImagePosition", "Vector2f m_ContentOffset", "float m_FixedWidth",
                       "float m_FixedHeight", "bool m_StretchWidth", "bool m_StretchHeight"}));
    const TypeTree* name = TypeTree::FindByPath(tree, "m_Name");
    EXPECT_EQ(name->m_MetaFlag & kFieldFlagAlignAfter, (UInt32)kFieldFlagAlignAfter);
    EXPECT_EQ(name->m_Children.front().m_MetaFlag, 0x801u | kFieldFlagAlignAfter);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Normal.m_Background")->m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Normal.m_Background.m_PathID")->m_MetaFlag, 0x801u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Hover.m_TextColor")->m_MetaFlag, 0x200800u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Hover.m_TextColor.a")->m_MetaFlag, 0x200801u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_ContentOffset")->m_MetaFlag, 0x200800u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Margin.m_Bottom")->m_Type, "int");
    // The alignment flag sits on the second bool of each pair, where the stream has its padding.
    EXPECT_NE(TypeTree::FindByPath(tree, "m_RichText")->m_MetaFlag & kFieldFlagAlignAfter, 0u);
    EXPECT_NE(TypeTree::FindByPath(tree, "m_StretchHeight")->m_MetaFlag & kFieldFlagAlignAfter, 0u);
}

TEST(GUIStyle, RemapVisitsTheNineReferencesInStateOrderThenTheFont)
{
    // Both modes must visit the same references with the same flags; they differ only in whether
    // the functor's answer is stored.
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        GUIStyle style = SampleStyle();
        RecordingFunctor functor;
        ReferenceRemapper remapper(0, writeBack);
        remapper.SetFunctor(&functor);
        // The pushed flags are what the functor receives with each reference. The pop after the
        // call balances them.
        remapper.PushFieldFlags(0x800);
        style.RemapReferences(remapper);
        remapper.PopFieldFlags();
        ASSERT_EQ(functor.calls.size(), 9u);
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(functor.calls[i].first, 11 + i);
            EXPECT_EQ(functor.calls[i].second, 0x800u);
        }
        // With write-back 12 becomes 112 and the font's 19 becomes 119; without it both stay.
        EXPECT_EQ(style.m_Hover.m_Background.GetInstanceID(), writeBack ? 112 : 12);
        EXPECT_EQ(style.m_Font.GetInstanceID(), writeBack ? 119 : 19);
    }
}

namespace
{
// Gives the two containers a Transfer so that Write and Read accept them. It can't be declared
// inside the test, because a local class may not have member templates.
struct StyleVectors
{
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(styles, "styles");
        t.Transfer(offsets, "offsets");
    }
    std::vector<GUIStyle> styles;
    dynamic_array<RectOffset> offsets;
};
}

TEST(GUIStyle, VectorsOfStylesAndOffsets)
{
    StyleVectors in;
    in.styles = {SampleStyle(), GUIStyle()};
    in.offsets.resize(2);
    in.offsets[1].m_Top = 5;
    std::vector<UInt8> bytes = Write(in);
    // Two counts of 4, the sample style with 316, a default one with 312 as its empty name takes 4
    // bytes and not 8, and two offsets of 16.
    EXPECT_EQ(bytes.size(), 4u + 316u + 312u + 4u + 32u);
    StyleVectors out;
    EXPECT_EQ(Read(bytes, out), bytes.size());
    ASSERT_EQ(out.styles.size(), 2u);
    EXPECT_EQ(out.styles[0].m_Name, "ab");
    EXPECT_EQ(out.offsets[1].m_Top, 5);

    // Two styles need at least 624 bytes.
    std::vector<UInt8> shortBytes = Bytes().Put<SInt32>(2).data;
    // The count promises two styles but only 400 bytes follow, fewer than the 2 * 312 that even
    // empty names need.
    shortBytes.resize(4 + 400, 0);
    StyleVectors refused;
    // Starts with one element, so that an empty result shows the read cleared the vector and
    // didn't merely leave it alone.
    refused.styles.resize(1);
    Read(shortBytes, refused);
    EXPECT_TRUE(refused.styles.empty());
}
