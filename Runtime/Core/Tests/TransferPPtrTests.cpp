// Reference transfers through the stream backends; they need the reference
// translation that the object model implements.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace
{
// Translates ID <-> (1, ID + 1000); (0, 0) for 0.
class FakeTranslation : public PersistentManagerInterface
{
public:
    // Installs itself as the global translation for its lifetime and puts the previous one back on
    // destruction, so other tests are not affected.
    FakeTranslation() : m_Previous(GetPersistentManagerInterface()) { SetPersistentManagerInterface(this); }
    ~FakeTranslation() override { SetPersistentManagerInterface(m_Previous); }
    Object* ReadObject(SInt32) override { return nullptr; }
    Object* ReadObjectThreaded(SInt32) override { return nullptr; }
    bool IsObjectAvailable(SInt32) override { return false; }
    void MakeObjectUnpersistent(SInt32, int) override {}
    // For example 42 becomes (1, 1042) and -8 becomes (1, 992).
    void InstanceIDToLocalIdentifier(SInt32 id, SInt32& fileID, SInt32& pathID) override
    {
        fileID = id == 0 ? 0 : 1;
        pathID = id == 0 ? 0 : id + 1000;
    }
    // Reverses the mapping from the path alone. ID -1000 would get path 0 and read back as 0, so
    // tests must not use it.
    SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID) override { return pathID == 0 ? 0 : pathID - 1000; }

private:
    PersistentManagerInterface* m_Previous;
};

// Each reference takes two 32-bit words in the stream, so the three fields give 24 bytes in this
// order.
struct References
{
    template<class TF> void Transfer(TF& t)
    {
        t.TransferPPtr(m_Target, "m_Target", "PPtr<Object>");
        t.TransferPPtr(m_None, "m_None", "PPtr<Object>");
        t.TransferLazyReference(m_Lazy, "m_Lazy", "PPtr<GameObject>", 0x10041, nullptr);
    }
    SInt32 m_Target = 0;
    SInt32 m_None = 0;
    // Holds a tagged word or a pointer, hence the pointer-sized type.
    uintptr_t m_Lazy = 0;
};

// Copies the bytes out instead of casting, which needs no alignment. A trailing part of a word
// would be dropped.
std::vector<SInt32> Words(const dynamic_array<UInt8>& bytes)
{
    std::vector<SInt32> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}
}

TEST(TransferPPtr, WithAndWithoutSerializedFileFlag)
{
    FakeTranslation translation;
    References in;
    in.m_Target = 42;
    in.m_Lazy = InstanceIDToLazyReferenceWord(-8);

    struct Case { UInt32 flags; std::vector<SInt32> words; };
    const Case cases[] = {
        {kTransferSerializedFile, {1, 1042, 0, 0, 1, 992}}, // ID 0 stays (0, 0)
        {0, {42, 0, 0, 0, -8, 0}},                          // (instance ID, 0)
    };
    for (const Case& c : cases)
    {
        dynamic_array<UInt8> bytes = WriteToBytes(in, c.flags);
        EXPECT_EQ(Words(bytes), c.words) << c.flags;
        References out;
        // Starts out nonzero so that the check below proves the reader really stored the 0.
        out.m_None = 5;
        ReadFromBytes(bytes, out, 8, c.flags);
        EXPECT_EQ(out.m_Target, 42) << c.flags;
        EXPECT_EQ(out.m_None, 0) << c.flags;
        EXPECT_EQ(out.m_Lazy, InstanceIDToLazyReferenceWord(-8)) << c.flags; // stored unresolved
    }
}

TEST(TransferPPtr, ReadIgnoresSecondWordWithoutFlag)
{
    dynamic_array<UInt8> bytes(24, 0);
    // Three pairs: (6, 99), (0, 7) and (10, 3). The first word alone is the instance ID, so m_None
    // stays 0 in spite of the 7.
    SInt32 words[6] = {6, 99, 0, 7, 10, 3};
    std::memcpy(bytes.data(), words, 24);
    References out;
    ReadFromBytes(bytes, out);
    EXPECT_EQ(out.m_Target, 6);
    EXPECT_EQ(out.m_None, 0);
    EXPECT_EQ(LazyReferenceWordToInstanceID(out.m_Lazy, nullptr), 10);
}

TEST(TransferPPtr, NoManagerTranslatesToZero)
{
    PersistentManagerInterface* previous = GetPersistentManagerInterface();
    SetPersistentManagerInterface(nullptr);
    References in;
    // A nonzero ID shows that the zeros come from the absent manager and not from empty input.
    in.m_Target = 42;
    dynamic_array<UInt8> bytes = WriteToBytes(in, kTransferSerializedFile);
    EXPECT_EQ(Words(bytes), (std::vector<SInt32>{0, 0, 0, 0, 0, 0}));
    // Put back by hand, as no FakeTranslation guards this test. The check above does not end the
    // test on failure, so this line is still reached.
    SetPersistentManagerInterface(previous);
}
