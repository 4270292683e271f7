/*
 * Sends small structs through the binary writer and back through the block-wise reader, checking
 * both the exact bytes and the values that return. Each struct has one templated Transfer that
 * serves writer, reader and remapper alike, so the order of calls in it is the byte layout. Reads
 * are repeated with several block sizes to make values cross block edges. Damaged input must end
 * in empty or zero values and a log message. The remapper tests walk reference fields with a
 * recording functor that shows which IDs are visited, with which flags, and whether results are
 * stored.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"

namespace
{
// The four single bytes come first so that Align has nothing to add. The later offsets are s16 4,
// u16 6, i 8, u 12, s64 16, u64 24, f 32 and d 36. The double is not on a multiple of 8, since
// padding is written only where Align asks for it.
struct AllPlain
{
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(s8, "s8");
        t.Transfer(u8, "u8");
        t.Align();
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(i, "i");
        t.Transfer(u, "u");
        t.Transfer(s64, "s64");
        t.Transfer(u64, "u64");
        t.Transfer(f, "f");
        t.Transfer(d, "d");
    }
    bool b = false;
    char c = 0;
    SInt8 s8 = 0;
    UInt8 u8 = 0;
    SInt16 s16 = 0;
    UInt16 u16 = 0;
    int i = 0;
    UInt32 u = 0;
    SInt64 s64 = 0;
    UInt64 u64 = 0;
    float f = 0;
    double d = 0;
};

// Strings pad themselves to 4 bytes but vectors do not, so the byte and bool arrays are each
// followed by an explicit Align. Without it the next count would start at an odd offset.
struct Containers
{
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(name, "name");
        t.Transfer(values, "values");
        t.Transfer(bytes, "bytes");
        t.Align();
        t.Transfer(names, "names");
        t.Transfer(pairs, "pairs");
        t.Transfer(flags, "flags");
        t.Align();
        t.Transfer(tail, "tail");
    }
    EngineString name;
    dynamic_array<float> values;
    std::vector<UInt8> bytes;
    std::vector<EngineString> names;
    dynamic_array<std::pair<SInt32, EngineString>> pairs;
    dynamic_array<bool> flags;
    UInt32 tail = 0;
};

// Wraps a single value so that its bytes, or its count if it is a container, start at offset 0.
template<class T>
struct One
{
    template<class TF> void Transfer(TF& t) { t.Transfer(value, "value"); }
    T value{};
};
}

TEST(TransferStream, PlainValuesRoundTripLittleEndian)
{
    AllPlain in;
    in.b = true;
    in.c = 'q';
    in.s8 = -5;
    in.u8 = 200;
    in.s16 = -30000;
    in.u16 = 60000;
    in.i = -123456789;
    in.u = 0xDEADBEEF;
    in.s64 = -(SInt64(1) << 40);
    in.u64 = 0x0123456789ABCDEFull;
    in.f = 3.25f;
    in.d = -1.0 / 3.0;
    dynamic_array<UInt8> bytes = WriteToBytes(in);
    // 4 bytes, alignment none needed, 2+2+4+4+8+8+4+8 = 40 bytes after.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 200);
    // little-endian words
    EXPECT_EQ(bytes[8], 0xEB); // -123456789 = 0xF8A432EB
    UInt32 u;
    std::memcpy(&u, &bytes[12], 4);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(bytes[12], 0xEF);

    // With 4-byte blocks every 64-bit value spans two blocks, and with 8-byte blocks the double at
    // 36 to 43 crosses the edge at 40. With 256 everything lies in one block.
    for (size_t blockSize : {4u, 8u, 12u, 256u})
    {
        AllPlain out;
        // End returns the bytes read; equality shows that reader and writer agree on all padding.
        EXPECT_EQ(ReadFromBytes(bytes, out, blockSize), bytes.size());
        EXPECT_EQ(out.b, in.b);
        EXPECT_EQ(out.c, in.c);
        EXPECT_EQ(out.s8, in.s8);
        EXPECT_EQ(out.u8, in.u8);
        EXPECT_EQ(out.s16, in.s16);
        EXPECT_EQ(out.u16, in.u16);
        EXPECT_EQ(out.i, in.i);
        EXPECT_EQ(out.u, in.u);
        EXPECT_EQ(out.s64, in.s64);
        EXPECT_EQ(out.u64, in.u64);
        EXPECT_EQ(out.f, in.f);
        EXPECT_EQ(out.d, in.d);
    }
}

TEST(TransferStream, StringsArraysAndAlignmentBytes)
{
    Containers in;
    in.name = "Hello";
    in.values = {1.5f, -2.0f, 1e30f};
    in.bytes = {9, 8, 7};
    // Lengths 0, 1, 4 and 5 need 0, 3, 0 and 3 padding bytes, so both exact and padded strings are
    // followed by another element.
    in.names = {"", "a", "abcd", "abcde"};
    in.pairs.push_back({7, "seven"});
    in.pairs.push_back({-1, ""});
    in.flags = {true, false, true};
    in.tail = 0x11223344;
    dynamic_array<UInt8> bytes = WriteToBytes(in);

    // "Hello": length 5, 5 bytes, 2 zero bytes of alignment.
    SInt32 length;
    std::memcpy(&length, &bytes[0], 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(&bytes[4], "Hello", 5), 0);
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[10], 0);
    // The float count lies at 12, right after the padded name (4 + 5 + 3). Its three floats fill
    // 16 to 27.
    SInt32 count;
    std::memcpy(&count, &bytes[12], 4);
    EXPECT_EQ(count, 3);
    // The byte vector (at 28: count, 3 bytes) is followed by one zero byte.
    std::memcpy(&count, &bytes[28], 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(bytes[32], 9);
    EXPECT_EQ(bytes[35], 0);
    // Both arrays of single bytes are padded before the next field, so the tail and the end of the
    // stream fall on a multiple of 4.
    EXPECT_EQ(bytes.size() % 4, 0u);

    for (size_t blockSize : {4u, 8u, 20u})
    {
        Containers out;
        out.values = {42.0f}; // replaced, not appended to
        EXPECT_EQ(ReadFromBytes(bytes, out, blockSize), bytes.size());
        EXPECT_EQ(out.name, "Hello");
        ASSERT_EQ(out.values.size(), 3u);
        EXPECT_EQ(out.values[2], 1e30f);
        EXPECT_EQ(out.bytes, in.bytes);
        EXPECT_EQ(out.names, in.names);
        ASSERT_EQ(out.pairs.size(), 2u);
        EXPECT_EQ(out.pairs[0].first, 7);
        EXPECT_EQ(out.pairs[0].second, "seven");
        EXPECT_EQ(out.pairs[1].first, -1);
        ASSERT_EQ(out.flags.size(), 3u);
        EXPECT_TRUE(out.flags[0]);
        EXPECT_FALSE(out.flags[1]);
        EXPECT_EQ(out.tail, in.tail);
    }
}

TEST(TransferStream, AnyByteReadsAsValidBool)
{
    // Copying a raw 2 into a bool would give it an invalid representation, so the reader has to
    // turn any nonzero byte into true.
    dynamic_array<UInt8> bytes = {2, 0, 0, 0};
    One<bool> out;
    ReadFromBytes(bytes, out);
    EXPECT_TRUE(out.value);
}

TEST(TransferStream, LargePlainArrayRoundTrip)
{
    One<dynamic_array<SInt32>> in;
    for (int i = 0; i < 10000; ++i)
        in.value.push_back(i * 7 - 3);
    dynamic_array<UInt8> bytes = WriteToBytes(in);
    ASSERT_EQ(bytes.size(), 4u + 40000u);
    // The elements start at offset 4, so the copy has to work in pieces. With 1024-byte blocks
    // these are 1020 bytes, 38 full blocks and a last 68 bytes.
    for (size_t blockSize : {8u, 12u, 1024u})
    {
        One<dynamic_array<SInt32>> out;
        EXPECT_EQ(ReadFromBytes(bytes, out, blockSize), bytes.size());
        ASSERT_EQ(out.value.size(), in.value.size());
        EXPECT_EQ(std::memcmp(out.value.data(), in.value.data(), 40000), 0);
    }
}

namespace
{
// The size goes first because on reading it comes out of the stream and then tells the next call
// how many bytes to take. A buffer that is not null must have room for that many.
struct Blob
{
    template<class TF> void Transfer(TF& t)
    {
        t.TransferTypeless(&size, "m_Data");
        t.TransferTypelessData(size, buffer);
        t.Transfer(after, "after");
    }
    UInt32 size = 0;
    void* buffer = nullptr;
    UInt32 after = 0;
};
}

TEST(TransferStream, TypelessDataSkipsWithNullBufferAndAligns)
{
    UInt8 data[5] = {1, 2, 3, 4, 5};
    Blob in;
    in.size = 5;
    in.buffer = data;
    in.after = 77;
    dynamic_array<UInt8> bytes = WriteToBytes(in);
    // The size, then 5 data bytes with 3 of padding, then the field after.
    ASSERT_EQ(bytes.size(), 4u + 8u + 4u);
    EXPECT_EQ(bytes[9], 0); // alignment zero bytes
    EXPECT_EQ(bytes[11], 0);

    UInt8 read[5] = {};
    Blob withBuffer;
    withBuffer.buffer = read;
    EXPECT_EQ(ReadFromBytes(bytes, withBuffer), bytes.size());
    EXPECT_EQ(withBuffer.size, 5u);
    EXPECT_EQ(std::memcmp(read, data, 5), 0);
    EXPECT_EQ(withBuffer.after, 77u);

    Blob skipping; // null buffer: the bytes are skipped, the alignment still happens
    EXPECT_EQ(ReadFromBytes(bytes, skipping), bytes.size());
    EXPECT_EQ(skipping.size, 5u);
    EXPECT_EQ(skipping.after, 77u);

    Blob empty; // size 0: nothing after the size
    // A nonzero value shows that the field directly follows the size, with neither data nor
    // padding between them.
    empty.after = 5;
    dynamic_array<UInt8> emptyBytes = WriteToBytes(empty);
    EXPECT_EQ(emptyBytes.size(), 8u);
    Blob emptyOut;
    EXPECT_EQ(ReadFromBytes(emptyBytes, emptyOut), 8u);
    EXPECT_EQ(emptyOut.after, 5u);
}

// The same bytes are read as ints, as a string and as a vector of strings. A count is checked
// against the bytes that remain, using the smallest size an element can have, before memory is
// taken for it.
TEST(TransferStream, BadCountsGiveEmptyResultsWithoutAllocating)
{
    struct Case { const char* what; SInt32 count; size_t extra; };
    const Case cases[] = {
        {"negative", -1, 16},
        {"huge", 0x7FFFFFFF, 16},
        {"one too many", 5, 16}, // 5 ints need 20 bytes, 16 remain
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes(4 + c.extra, 0);
        std::memcpy(bytes.data(), &c.count, 4);
        LogCapture log;
        One<dynamic_array<SInt32>> ints;
        // Old contents must be gone after the failed read, which an initially empty array could
        // not show.
        ints.value = {1, 2};
        ReadFromBytes(bytes, ints);
        EXPECT_TRUE(ints.value.empty()) << c.what;
        EXPECT_TRUE(log.Contains("is corrupted!")) << c.what;

        LogCapture log2;
        One<EngineString> text;
        text.value = "old";
        ReadFromBytes(bytes, text);
        // Characters take one byte each, so a count of 5 fits into the 16 bytes and gives a string
        // of five zero characters. Only -1 and 0x7FFFFFFF are rejected here.
        if (c.count > 0 && (size_t)c.count <= c.extra)
            EXPECT_EQ(text.value.size(), (size_t)c.count);
        else
        {
            EXPECT_TRUE(text.value.empty()) << c.what;
            EXPECT_TRUE(log2.Contains("is corrupted!")) << c.what;
        }

        LogCapture log3;
        // Five strings need at least 5 * 4 = 20 bytes for their lengths alone, so the third case
        // fails here too.
        One<std::vector<EngineString>> strings; // each element needs at least 4 bytes
        ReadFromBytes(bytes, strings);
        EXPECT_TRUE(strings.value.empty()) << c.what;
    }
}

TEST(TransferStream, FieldsAfterAnOverrunReadZero)
{
    One<dynamic_array<UInt32>> in;
    in.value = {5, 6, 7};
    dynamic_array<UInt8> bytes = WriteToBytes(in);
    // Six bytes remain after the count, but three elements need 12. The whole array is refused, so
    // not even the intact 5 is kept.
    bytes.resize(10); // cut inside the second element
    LogCapture log;
    One<dynamic_array<UInt32>> out;
    ReadFromBytes(bytes, out);
    EXPECT_TRUE(out.value.empty()); // the count no longer fits
    EXPECT_EQ(log.Count(), 1u);

    AllPlain plain;
    plain.i = 5;
    plain.d = 2.0;
    dynamic_array<UInt8> plainBytes = WriteToBytes(plain);
    // i at 8 to 11 is still complete, while s64 starts at 16 with only two bytes left. That field
    // runs over the end, and the ones after it must read as zero.
    plainBytes.resize(18);
    AllPlain plainOut;
    LogCapture log2;
    ReadFromBytes(plainBytes, plainOut, 4);
    EXPECT_EQ(plainOut.i, 5);
    EXPECT_EQ(plainOut.d, 0.0);
    EXPECT_EQ(plainOut.u64, 0u);
    EXPECT_TRUE(log2.Contains("Position out of bounds!"));
}

namespace
{
// Transfers only the bare ID. The flags that the functor sees therefore come from the field that
// contains the reference.
struct Ref
{
    static const char* GetTypeString() { return "PPtr<Thing>"; }
    template<class TF> void Transfer(TF& t) { t.TransferPPtrData(id); }
    SInt32 id = 0;
};

// Covers the ways a reference can occur: in a nested struct, inside pairs of an array, directly as
// an ID, and as a lazy word. The first member of each pair is an ordinary integer and must not be
// visited.
struct Holder
{
    template<class TF> void Transfer(TF& t)
    {
        t.Transfer(m_Plain, "m_Plain", 0x40);
        t.Transfer(m_Refs, "m_Refs", 0x40);
        t.TransferPPtr(m_Direct, "m_Direct", "PPtr<Thing>", 0x1000);
        t.TransferLazyReference(m_Lazy, "m_Lazy", "PPtr<Thing>", 0x10041, &IDOfPointer);
    }
    // Gets the ID of a lazy reference that is already a pointer. The word must be the address of a
    // live Holder.
    static SInt32 IDOfPointer(uintptr_t word) { return reinterpret_cast<const Holder*>(word)->m_Plain.id; }
    Ref m_Plain;
    dynamic_array<std::pair<SInt32, Ref>> m_Refs;
    SInt32 m_Direct = 0;
    uintptr_t m_Lazy = 0;
};

// Returns an ID 100 higher, so a stored result is easy to tell from the original, and keeps the
// visits in order together with their flags.
struct RecordingFunctor : GenerateIDFunctor
{
    SInt32 GenerateInstanceID(SInt32 id, UInt32 flags) override
    {
        seen.push_back({id, flags});
        return id + 100;
    }
    std::vector<std::pair<SInt32, UInt32>> seen;
};
}

TEST(ReferenceRemapper, WriteBackOffVisitsButChangesNothing)
{
    Holder holder;
    holder.m_Plain.id = 2;
    holder.m_Refs.push_back({4, Ref{6}});
    holder.m_Direct = 8;
    holder.m_Lazy = InstanceIDToLazyReferenceWord(-10);
    RecordingFunctor functor;
    // The second argument controls write-back. With false the functor is still called, but the
    // 102, 106 and so on that it returns are dropped.
    ReferenceRemapper remapper(0, false);
    remapper.SetFunctor(&functor);
    holder.Transfer(remapper);
    ASSERT_EQ(functor.seen.size(), 4u);
    EXPECT_EQ(functor.seen[0], (std::pair<SInt32, UInt32>(2, 0x40)));
    EXPECT_EQ(functor.seen[1], (std::pair<SInt32, UInt32>(6, 0x40)));
    EXPECT_EQ(functor.seen[2], (std::pair<SInt32, UInt32>(8, 0x1000)));
    // The lazy word is decoded first: the functor gets the ID -10, not the tagged word.
    EXPECT_EQ(functor.seen[3], (std::pair<SInt32, UInt32>(-10, 0x10041)));
    EXPECT_EQ(remapper.GetCurrentFieldFlags(), 0u); // every push popped
    EXPECT_EQ(holder.m_Plain.id, 2);
    EXPECT_EQ(holder.m_Refs[0].second.id, 6);
    EXPECT_EQ(holder.m_Refs[0].first, 4);
    EXPECT_EQ(holder.m_Direct, 8);
    EXPECT_EQ(holder.m_Lazy, InstanceIDToLazyReferenceWord(-10));
}

TEST(ReferenceRemapper, WriteBackStoresResultsAndTagsLazyWords)
{
    Holder target;
    target.m_Plain.id = 50;
    Holder holder;
    holder.m_Plain.id = 2;
    holder.m_Refs.push_back({4, Ref{6}});
    holder.m_Lazy = reinterpret_cast<uintptr_t>(&target); // a resolved pointer: its ID is used
    RecordingFunctor functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    holder.Transfer(remapper);
    EXPECT_EQ(holder.m_Plain.id, 102);
    EXPECT_EQ(holder.m_Refs[0].second.id, 106);
    EXPECT_EQ(holder.m_Refs[0].first, 4); // plain values are no references
    // A reference of 0 is passed to the functor like any other, so 0 + 100 is stored.
    EXPECT_EQ(holder.m_Direct, 100);
    // The fourth visit is the lazy field. Its word is the address of target, which IDOfPointer
    // turned into 50.
    EXPECT_EQ(functor.seen[3].first, 50);
    EXPECT_EQ(holder.m_Lazy, InstanceIDToLazyReferenceWord(150));
    // After write-back the word holds an ID instead of a pointer, so it can be decoded without a
    // function for resolving pointers.
    EXPECT_EQ(LazyReferenceWordToInstanceID(holder.m_Lazy, nullptr), 150);
}

TEST(ReferenceRemapper, FlagStack)
{
    ReferenceRemapper remapper(0, true);
    EXPECT_EQ(remapper.GetCurrentFieldFlags(), 0u);
    remapper.PushFieldFlags(0x40);
    // A push adds to the flags already in force: 0x40 and 0x1 together read as 0x41, and one pop
    // brings back 0x40.
    remapper.PushFieldFlags(0x1);
    EXPECT_EQ(remapper.GetCurrentFieldFlags(), 0x41u);
    remapper.PopFieldFlags();
    EXPECT_EQ(remapper.GetCurrentFieldFlags(), 0x40u);
    remapper.PopFieldFlags();
    remapper.PopFieldFlags(); // the bottom entry stays
    EXPECT_EQ(remapper.GetCurrentFieldFlags(), 0u);
}

TEST(TransferHelpers, LazyReferenceWords)
{
    // ID 0 becomes the word 1, which keeps it distinct from an empty word of 0, yet both read back
    // as ID 0. Negative IDs must keep their sign on the way through the unsigned word.
    EXPECT_EQ(InstanceIDToLazyReferenceWord(0), 1u);
    EXPECT_EQ(LazyReferenceWordToInstanceID(1, nullptr), 0);
    EXPECT_EQ(LazyReferenceWordToInstanceID(0, nullptr), 0);
    EXPECT_EQ(LazyReferenceWordToInstanceID(InstanceIDToLazyReferenceWord(-20000), nullptr), -20000);
    EXPECT_EQ(LazyReferenceWordToInstanceID(InstanceIDToLazyReferenceWord(10002), nullptr), 10002);
}
