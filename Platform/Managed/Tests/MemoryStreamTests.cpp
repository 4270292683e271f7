/*
 * Tests the managed in-memory byte stream: writing and growth, reading, and the exceptions raised
 * for bad arguments. Reads and writes share one position, so the tests set it between steps and
 * the order of the calls decides each expected result. Contents copies out the stored bytes, and
 * RaisedName turns a raised exception into a class name that can be compared.
 */
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {
using testsupport::RaisedName;

// Copies the managed array into a std::vector so that the bytes can be compared with a literal
// list.
std::vector<uint8_t> Contents(const MemoryStream& stream)
{
    Ref<Array<uint8_t>> bytes = stream.ToArray();
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}
} // namespace

TEST(ManagedMemoryStream, WritesAtThePositionAndGrows)
{
    Ref<MemoryStream> stream = New<MemoryStream>(1024);
    EXPECT_GE(stream->get_Capacity(), 1024);
    EXPECT_EQ(stream->get_Length(), 0);
    // Offset 1 and count 3 pick the source bytes 2, 3 and 4. The position is then 3, so the 9
    // lands right behind them.
    stream->Write(Array<uint8_t>::Create({1, 2, 3, 4, 5}), 1, 3);
    stream->WriteByte(9);
    EXPECT_EQ(Contents(*stream), (std::vector<uint8_t>{2, 3, 4, 9}));
    EXPECT_EQ(stream->ToArray()->GetLength(), 4);  // the bytes, not the capacity
    EXPECT_EQ(stream->get_Position(), 4);

    stream->set_Position(1);
    stream->WriteByte(7);  // overwrites in place
    EXPECT_EQ(Contents(*stream), (std::vector<uint8_t>{2, 7, 4, 9}));
    // The length is 4, so a write at 6 leaves indices 4 and 5 as the gap and makes the length 7.
    stream->set_Position(6);
    stream->WriteByte(8);  // past the end: the gap reads as zeros
    EXPECT_EQ(Contents(*stream), (std::vector<uint8_t>{2, 7, 4, 9, 0, 0, 8}));

    Ref<MemoryStream> grown = New<MemoryStream>();
    for (int i = 0; i < 3000; ++i)
        grown->WriteByte(static_cast<uint8_t>(i));
    EXPECT_EQ(grown->get_Length(), 3000);
    // The stored byte is the index modulo 256: 2999 becomes 183.
    EXPECT_EQ(grown->GetBytes()[2999], static_cast<uint8_t>(2999));
}

TEST(ManagedMemoryStream, ReadsFromThePosition)
{
    Ref<MemoryStream> stream = New<MemoryStream>();
    stream->Write(std::vector<uint8_t>{10, 11, 12});
    stream->set_Position(1);
    Ref<Array<uint8_t>> buffer = Array<uint8_t>::Create(4);
    // Three bytes are asked for but only two remain after position 1, so two are copied. They go
    // to buffer index 1 onwards, and the slots around them stay zero.
    EXPECT_EQ(stream->Read(buffer, 1, 3), 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer->begin(), buffer->end()), (std::vector<uint8_t>{0, 11, 12, 0}));
    EXPECT_EQ(stream->Read(buffer, 0, 4), 0);
    EXPECT_EQ(stream->ReadByte(), -1);
    stream->set_Position(0);
    EXPECT_EQ(stream->ReadByte(), 10);
    // A position past the end is accepted when set; reading there reports the end with -1 instead
    // of raising.
    stream->set_Position(10);
    EXPECT_EQ(stream->ReadByte(), -1);
}

TEST(ManagedMemoryStream, BadArgumentsRaise)
{
    Ref<MemoryStream> stream = New<MemoryStream>();
    Ref<Array<uint8_t>> buffer = Array<uint8_t>::Create(4);
    struct Case { int32_t offset; int32_t count; const char* raised; };
    // The buffer holds 4 bytes. Offset 3 with count 2 would need 5, and offset 5 lies outside it
    // even with a count of 0; negative values raise the out-of-range exception instead.
    const Case cases[] = {
        {-1, 1, "System.ArgumentOutOfRangeException"},
        {0, -1, "System.ArgumentOutOfRangeException"},
        {3, 2, "System.ArgumentException"},
        {5, 0, "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RaisedName([&] { stream->Write(buffer, c.offset, c.count); }), c.raised) << c.offset;
        EXPECT_EQ(RaisedName([&] { stream->Read(buffer, c.offset, c.count); }), c.raised) << c.offset;
    }
    // The refused writes must not have stored a part of their bytes.
    EXPECT_EQ(stream->get_Length(), 0);
    EXPECT_EQ(RaisedName([&] { stream->Write(nullptr, 0, 0); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { stream->set_Position(-1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedName([] { New<MemoryStream>(-1); }), "System.ArgumentOutOfRangeException");
    // This position can be set, but a byte written there would need a length above INT32_MAX.
    stream->set_Position(INT32_MAX);
    EXPECT_EQ(RaisedName([&] { stream->WriteByte(1); }), "System.NotSupportedException");

    Class* klass = Image::Find("mscorlib")->FindClass("System.IO", "MemoryStream");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(stream->GetClass(), klass);
    EXPECT_NE(klass->FindMethod("ToArray", 0, 0), nullptr);
}
