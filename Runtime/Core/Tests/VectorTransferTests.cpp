// Vectors through the binary streams: counts, blocks, element-wise matrices,
// exact sizing, keys left in a resource image, damaged counts.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"

namespace
{
// Gives a bare value the Transfer member that the streams call, so the bytes written are those of
// the value alone and their sizes can be checked exactly.
template<class T>
struct One
{
    template<class TF> void Transfer(TF& t) { t.Transfer(value, "value"); }
    T value{};
};

typedef std::vector<TempString, stl_allocator<TempString, kMemTempAlloc>> TempStringVector;

// Reads the bytes after the first `from` as floats, where 4 skips a vector's count. The division
// drops a remainder of fewer than four bytes. `from` must not exceed the size, because the
// unsigned subtraction would wrap.
template<class T>
std::vector<float> Floats(const dynamic_array<UInt8>& bytes, size_t from)
{
    std::vector<float> out((bytes.size() - from) / 4);
    std::memcpy(out.data(), bytes.data() + from, out.size() * 4);
    return out;
}
}

// The fixed-size element types move as one block; matrices, strings and
// engine classes do not.
static_assert(TransferAsBlock<Vector2f>::value && TransferAsBlock<Vector3f>::value && TransferAsBlock<Vector4f>::value);
static_assert(TransferAsBlock<Quaternionf>::value && TransferAsBlock<Rectf>::value && TransferAsBlock<AABB>::value);
static_assert(TransferAsBlock<ColorRGBAf>::value && TransferAsBlock<ColorRGBA32>::value && TransferAsBlock<BitField>::value);
static_assert(TransferAsBlock<Keyframe>::value && TransferAsBlock<double>::value && TransferAsBlock<UInt8>::value);
static_assert(!TransferAsBlock<Matrix4x4f>::value && !TransferAsBlock<TempString>::value && !TransferAsBlock<AnimationCurve>::value);
// A block transfer copies the elements as they lie in memory, so padding inside a type would end
// up in the stream. These sizes leave no room for any: AABB is six floats, Rectf four.
static_assert(sizeof(AABB) == 24 && sizeof(Rectf) == 16 && sizeof(BitField) == 4);
// The least number of bytes one element can take, which bounds how many elements the rest of a
// stream can hold: 3 x 4 for the vector, 16 x 4 for the matrix.
static_assert(TransferMinimumStreamSize<Vector3f>::Get() == 12 && TransferMinimumStreamSize<Matrix4x4f>::Get() == 64);

TEST(VectorTransfer, SizesOfTheStreamForm)
{
    One<dynamic_array<Vector3f>> empty;
    dynamic_array<UInt8> emptyBytes = WriteToBytes(empty);
    EXPECT_EQ(emptyBytes.size(), 4u);
    One<dynamic_array<Vector3f>> emptyOut;
    // Without an element to lose, the read could leave the vector untouched and still pass. A
    // count of zero has to clear it.
    emptyOut.value.push_back(Vector3f(1, 2, 3));
    EXPECT_EQ(ReadFromBytes(emptyBytes, emptyOut), 4u);
    EXPECT_TRUE(emptyOut.value.empty());

    One<TempStringVector> strings;
    strings.value = {TempString("a"), TempString("bc"), TempString()};
    dynamic_array<UInt8> stringBytes = WriteToBytes(strings);
    EXPECT_EQ(stringBytes.size(), 24u); // 4 + (4 + 1 + 3) + (4 + 2 + 2) + 4
    One<TempStringVector> stringsOut;
    EXPECT_EQ(ReadFromBytes(stringBytes, stringsOut, 5), 24u);
    EXPECT_EQ(stringsOut.value, strings.value);

    One<dynamic_array<Vector3f>> points;
    points.value = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    dynamic_array<UInt8> pointBytes = WriteToBytes(points);
    ASSERT_EQ(pointBytes.size(), 28u);
    // The 28 bytes are the count and two vectors of 12 bytes. Past the count the floats follow one
    // another with no gap between the vectors.
    EXPECT_EQ(Floats<float>(pointBytes, 4), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    One<dynamic_array<Vector3f>> pointsOut;
    EXPECT_EQ(ReadFromBytes(pointBytes, pointsOut, 7), 28u);
    ASSERT_EQ(pointsOut.value.size(), 2u);
    EXPECT_EQ(pointsOut.value[1], Vector3f(4, 5, 6));
}

// The linear index of a matrix runs down its columns, while the stream holds rows, so a plain
// memory copy would give the wrong order.
TEST(VectorTransfer, MatricesGoRowByRowElementByElement)
{
    One<std::vector<Matrix4x4f>> matrices;
    matrices.value.resize(2);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            matrices.value[m][i] = (float)(m * 16 + i);
    dynamic_array<UInt8> bytes = WriteToBytes(matrices);
    ASSERT_EQ(bytes.size(), 4u + 128u);
    std::vector<float> expected;
    // A step of 4 in the linear index moves one column to the right. The second matrix starts at
    // 16, so its first row in the stream is 16, 20, 24, 28.
    for (int m = 0; m < 2; ++m)
        for (int i : {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})
            expected.push_back((float)(m * 16 + i));
    EXPECT_EQ(Floats<float>(bytes, 4), expected);

    One<std::vector<Matrix4x4f>> out;
    ReadFromBytes(bytes, out, 12);
    ASSERT_EQ(out.value.size(), 2u);
    // Each element must be back at its own linear index, which proves that the reader undoes the
    // row order of the writer.
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out.value[m][i], (float)(m * 16 + i));
}

// As vector elements the strings are padded to four bytes each, as the 24 bytes in
// SizesOfTheStreamForm show. Called directly, the string transfers add no padding, so the second
// length starts at the odd offset 7.
TEST(VectorTransfer, TempStringsCarryNoAlignmentOfTheirOwn)
{
    TempString text("abc");
    dynamic_array<UInt8> bytes;
    {
        // Writer and sink live in an inner scope, so both are gone before the size of bytes is
        // checked.
        MemoryCacheWriter sink(bytes);
        BinaryStreamWriter writer(0, sink);
        writer.TransferTempString(text);
        writer.TransferString(EngineString("de"));
        writer.Finish();
    }
    ASSERT_EQ(bytes.size(), 13u); // 4 + 3, then 4 + 2, no padding
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    TempString first;
    EngineString second;
    reader.TransferTempString(first);
    reader.TransferString(second);
    EXPECT_EQ(reader.End(), 13u);
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(second, "de");
}

// A read leaves capacity equal to size, whether the vector held more elements before, had spare
// room or fitted already. The cases below take these in turn.
TEST(VectorTransfer, ReadVectorsHoldExactlyTheirElements)
{
    One<dynamic_array<SInt32>> two;
    two.value = {7, 8};
    dynamic_array<UInt8> twoBytes = WriteToBytes(two);

    One<dynamic_array<SInt32>> shrink;
    shrink.value = {1, 2, 3, 4, 5};
    ReadFromBytes(twoBytes, shrink);
    EXPECT_EQ(shrink.value.size(), 2u);
    EXPECT_EQ(shrink.value.capacity(), 2u);
    EXPECT_EQ(shrink.value[1], 8);

    One<dynamic_array<SInt32>> grow; // size 1, capacity 4: a new block of exactly 2
    grow.value.reserve(4);
    grow.value.push_back(1);
    ReadFromBytes(twoBytes, grow);
    EXPECT_EQ(grow.value.size(), 2u);
    EXPECT_EQ(grow.value.capacity(), 2u);

    One<dynamic_array<SInt32>> inPlace; // capacity already 2: grown where it is
    inPlace.value.reserve(2);
    inPlace.value.push_back(1);
    // An unchanged data pointer shows that no new block was allocated. The old element 1 is
    // overwritten by 7, not kept in front of the new ones.
    const SInt32* before = inPlace.value.data();
    ReadFromBytes(twoBytes, inPlace);
    EXPECT_EQ(inPlace.value.data(), before);
    EXPECT_EQ(inPlace.value[0], 7);

    // The same rule holds for a std::vector whose elements own memory: five strings shrink to two,
    // and the capacity follows.
    One<TempStringVector> strings;
    strings.value = {TempString("a"), TempString("b"), TempString("c"), TempString("d"), TempString("e")};
    One<TempStringVector> twoStrings;
    twoStrings.value = {TempString("x"), TempString("y")};
    ReadFromBytes(WriteToBytes(twoStrings), strings);
    EXPECT_EQ(strings.value.size(), 2u);
    EXPECT_EQ(strings.value.capacity(), 2u);
    EXPECT_EQ(strings.value[1], "y");
}

TEST(VectorTransfer, BadCountsReadEmptyWithOneMessageAndThePastEndFlag)
{
    for (SInt32 count : {-1, -0x7FFFFFFF, 3, 0x7FFFFFFF}) // 3 elements need more than the 16 bytes left
    {
        SCOPED_TRACE(count);
        // Four bytes for the count and 16 zero bytes behind it. Three vectors would need 36 bytes
        // and three matrices 192, so the count of 3 is too large for both.
        dynamic_array<UInt8> bytes(20, 0);
        std::memcpy(bytes.data(), &count, 4);

        // Takes the holder by auto so that one body serves all three element types. It drives the
        // reader itself because the past-end flag has to be read from that reader before End.
        auto check = [&](auto& holder) {
            LogCapture log;
            MemoryCacheReader source(bytes);
            BinaryStreamReader reader(0, source, 0, bytes.size());
            holder.Transfer(reader);
            EXPECT_TRUE(holder.value.empty());
            EXPECT_TRUE(reader.GetCachedReader().IsPastEnd());
            // End comes before the messages are counted, so a second message from it would fail
            // the test as well.
            reader.End();
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_TRUE(log.Contains("is corrupted!"));
        };
        One<dynamic_array<Vector3f>> points;
        // The vector starts with an element so that the check for empty proves the refused read
        // cleared it.
        points.value = {Vector3f(1, 1, 1)};
        check(points);
        One<std::vector<Matrix4x4f>> matrices;
        check(matrices);
        One<TempStringVector> strings;
        strings.value = {TempString("kept?")};
        // Only the count of 3 is skipped here: three empty strings take 3 x 4 = 12 bytes, which
        // the 16 zero bytes can supply. The negative counts and the largest one are still checked.
        if (count > 0 && count <= 4)
            continue; // four or fewer strings may fit in 16 bytes
        check(strings);
    }
}

namespace
{
// The process id keeps test runs going on at the same time from sharing a file. The test adds
// ".res" to this base path.
EngineString ImagePath()
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "/tmp/velmo-vectortransfer-%d.assets", (int)getpid());
    return buffer;
}

// A curve whose keys are read from the resident image.
struct CurveFromImage
{
    template<class TF> void Transfer(TF& t)
    {
        // The image has to be active before m_Curve is read. The stream then supplies a count and
        // an offset in place of the keys, while the two modes still come from the stream itself.
        t.SetActiveResourceImage(kResourceImageResident);
        t.Transfer(curve.m_Curve, "m_Curve");
        t.Transfer(curve.m_PreInfinity, "m_PreInfinity");
        t.Transfer(curve.m_PostInfinity, "m_PostInfinity");
    }
    AnimationCurve curve;
};
}

TEST(VectorTransfer, CurveKeysFromAResourceImageAreNotOwnedUntilChanged)
{
    const EngineString base = ImagePath();
    const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(2.0f, 3.0f)};
    // The file holds the bare keys with no count in front, so offset 0 in the header points at the
    // first key.
    WriteBytesToFile(keys, sizeof(keys), base + ".res");
    ResourceImageGroup group;
    group.OpenForSerializedFile(base);
    ASSERT_NE(group.resourceImages[kResourceImageResident], nullptr);
    const UInt8* image = group.resourceImages[kResourceImageResident]->GetData();

    dynamic_array<UInt8> bytes(16, 0);
    const UInt32 header[4] = {2, 0, kCurveWrapRepeat, kCurveWrapPingPong}; // count, offset, the two modes
    std::memcpy(bytes.data(), header, 16);
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    // The group must be attached before the transfer, which selects an image by its index in the
    // group.
    reader.GetCachedReader().SetResourceImageGroup(group);
    CurveFromImage read;
    read.curve.AddKey(Keyframe(5.0f, 5.0f)); // owned storage, released by the read
    read.Transfer(reader);
    // Sixteen bytes are the header alone, so no key bytes were taken from the stream.
    EXPECT_EQ(reader.End(), 16u);
    EXPECT_FALSE(reader.GetCachedReader().HasActiveResourceImage());

    AnimationCurve& curve = read.curve;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FALSE(curve.m_Curve.owns_data());
    // Equal addresses show that the curve points into the image and has not copied the keys.
    EXPECT_EQ(reinterpret_cast<const UInt8*>(curve.m_Curve.data()), image);
    EXPECT_EQ(curve.m_PreInfinity, kCurveWrapRepeat);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);

    AnimationCurve copy = curve; // a copy owns its keys
    EXPECT_TRUE(copy.m_Curve.owns_data());

    curve.ScaleTime(2.0f); // a change copies the keys out first
    EXPECT_TRUE(curve.m_Curve.owns_data());
    EXPECT_EQ(curve.GetKey(1).time, 4.0f);
    // Scaling turned the time of 2 into 4 in the curve. The image must still hold 2, or the change
    // was written through to the shared data.
    Keyframe inImage[2];
    std::memcpy(inImage, image, sizeof(inImage));
    EXPECT_EQ(inImage[1].time, 2.0f);

    // Both curves own their keys by now, so neither points into the image when the group lets go
    // of it.
    group.Release();
    DeleteFileOrDirectory(base + ".res");
}

namespace
{
// Two vectors in a row, so a wrong length in the first would shift the reading of the second.
struct CurveAndGradientVectors
{
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(curves, "curves");
        t.Transfer(gradients, "gradients");
    }
    std::vector<AnimationCurve> curves;
    dynamic_array<Gradient> gradients;
};
}

TEST(VectorTransfer, CurvesAndGradientsGoElementByElement)
{
    CurveAndGradientVectors in;
    in.curves.resize(2);
    in.curves[1].AddKey(Keyframe(1.0f, 2.0f));
    in.gradients.resize(3);
    // Half alpha at both ends stays half in between. The 128 expected below is 0.5 x 255 = 127.5
    // rounded up.
    GradientAlphaKey half[2] = {{0.5f, 0.0f}, {0.5f, 1.0f}};
    in.gradients[2].SetAlphaKeys(half, 2);
    dynamic_array<UInt8> bytes = WriteToBytes(in);
    // A count, an empty curve of 12 bytes (key count and two modes), a curve with one key of 16
    // bytes, a second count and three gradients of 68 bytes: 252 in all.
    EXPECT_EQ(bytes.size(), 4u + 12u + (12u + 16u) + 4u + 3u * 68u);

    CurveAndGradientVectors out;
    // Five curves are present before the read, so it has to drop three and give up their room.
    out.curves.resize(5);
    EXPECT_EQ(ReadFromBytes(bytes, out, 9), bytes.size());
    ASSERT_EQ(out.curves.size(), 2u);
    EXPECT_EQ(out.curves.capacity(), 2u);
    EXPECT_EQ(out.curves[0].GetKeyCount(), 0);
    EXPECT_EQ(out.curves[1].GetKey(0).value, 2.0f);
    ASSERT_EQ(out.gradients.size(), 3u);
    EXPECT_EQ(out.gradients[2].Evaluate(0.5f).a, 128u);

    // Three gradients need at least 3 x 68 bytes: a count of 3 over 200 bytes is refused.
    dynamic_array<UInt8> shortBytes(4 + 200, 0);
    const SInt32 three = 3;
    std::memcpy(shortBytes.data(), &three, 4);
    // The capture has to exist before the read for the message about the refused count to land in
    // it.
    LogCapture log;
    One<dynamic_array<Gradient>> refused;
    ReadFromBytes(shortBytes, refused);
    EXPECT_TRUE(refused.value.empty());
    EXPECT_EQ(log.Count(), 1u);
}
