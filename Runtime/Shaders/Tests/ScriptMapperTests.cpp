// The ScriptMapper's stored table: its bytes and type tree, a reference read
// twice, the name index rebuilt after a read and a remap.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using shadertest::SimpleShader;

namespace
{
// Adds extra mappers to the shader fixture. The base keeps a mapper of its own, m_Mapper, which
// these do not replace.
class ScriptMapperTest : public shadertest::ShaderTest
{
protected:
    ScriptMapper* MakeMapper()
    {
        ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
        m_Mappers.push_back(mapper);
        return mapper;
    }
    // The extra mappers go first, while what the base fixture set up is still in place.
    void TearDown() override
    {
        for (ScriptMapper* mapper : m_Mappers)
            DeleteObject(mapper);
        shadertest::ShaderTest::TearDown();
    }
    std::vector<ScriptMapper*> m_Mappers;
};

// The stream form of entries: count, then per entry the reference (instance
// ID and a zero word in memory) and the name aligned to 4.
dynamic_array<UInt8> ScriptMapperBytes(const std::vector<std::pair<SInt32, std::string>>& entries)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // Copies the value in the host's byte order, which is how the in-memory stream is compared and
    // read below.
    auto put = [&bytes](SInt32 value) {
        UInt8 raw[4];
        std::memcpy(raw, &value, 4);
        for (UInt8 byte : raw)
            bytes.push_back(byte);
    };
    put(SInt32(entries.size()));
    for (const auto& [id, name] : entries)
    {
        put(id);
        put(0);
        put(SInt32(name.size()));
        for (char c : name)
            bytes.push_back(UInt8(c));
        // Padding is measured from the start of the buffer. That works because all before the name
        // is a multiple of 4. One entry named "First" takes 4 + 12 + 5 = 21 bytes and is padded to
        // 24; a four-letter name gets no padding.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    return bytes;
}

// Moves every reference up by one, so a remapped ID can be told from an untouched one.
class ScriptMapperAddOne : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32) override { return oldInstanceID + 1; }
};
} // namespace

TEST_F(ScriptMapperTest, WritesItsEntriesInReferenceOrderAndReadsThemBack)
{
    ScriptMapper* mapper = MakeMapper();
    Shader* a = MakeShader(SimpleShader("A"));
    Shader* b = MakeShader(SimpleShader("B"));
    // Added newest first; written in increasing instance-ID order.
    mapper->m_Shaders.Add(PPtr<Shader>(b), EngineString("Second"));
    mapper->m_Shaders.Add(PPtr<Shader>(a), EngineString("First"));
    // The test does not assume which of the two shaders got the smaller ID; it works out the order
    // and lets the names follow their IDs.
    const SInt32 low = std::min(a->GetInstanceID(), b->GetInstanceID());
    const SInt32 high = std::max(a->GetInstanceID(), b->GetInstanceID());
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*mapper);
    const dynamic_array<UInt8> expected = ScriptMapperBytes(
        {{low, low == a->GetInstanceID() ? "First" : "Second"}, {high, high == a->GetInstanceID() ? "First" : "Second"}});
    // Equal sizes must be certain before memcmp, which would otherwise read past the shorter
    // buffer.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);

    ScriptMapper* copy = MakeMapper();
    ReadObjectFromBytes(*copy, bytes);
    // The bytes hold references and names but no index, so a lookup by name works only if reading
    // has rebuilt it.
    EXPECT_EQ(copy->LookupShader("First"), a);
    EXPECT_EQ(copy->LookupShader("Second"), b);
    EXPECT_EQ(copy->m_Shaders.GetNameIndex().size(), 2u);
}

TEST_F(ScriptMapperTest, AReferenceReadTwiceKeepsItsFirstName)
{
    Shader* shader = MakeShader(SimpleShader("Dup"));
    const SInt32 id = shader->GetInstanceID();
    ScriptMapper* mapper = MakeMapper();
    // Both entries carry the same reference, which is the key of the map. The second finds the key
    // taken and is left out, name and all.
    ReadObjectFromBytes(*mapper, ScriptMapperBytes({{id, "Kept"}, {id, "Dropped"}}));
    ASSERT_EQ(mapper->m_Shaders.GetObjectToName().size(), 1u);
    EXPECT_EQ(mapper->m_Shaders.GetObjectToName().begin()->second, "Kept");
    EXPECT_EQ(mapper->LookupShader("Kept"), shader);
    // The dropped name must be missing from the index too, which shows that the index follows the
    // stored map and not the raw entries.
    EXPECT_EQ(mapper->LookupShader("Dropped"), nullptr);
}

TEST_F(ScriptMapperTest, EqualNamesAreIndexedInReferenceOrder)
{
    // Two shaders may share a name, as the map is keyed by reference; only the index has to cope
    // with equal names.
    Shader* first = MakeShader(SimpleShader("Same"));
    Shader* second = MakeShader(SimpleShader("Same"));
    ScriptMapper* mapper = MakeMapper();
    // Read in the other order: the index follows the references.
    ReadObjectFromBytes(*mapper, ScriptMapperBytes({{std::max(first->GetInstanceID(), second->GetInstanceID()), "Same"},
                                                    {std::min(first->GetInstanceID(), second->GetInstanceID()), "Same"}}));
    const auto range = mapper->m_Shaders.GetNameIndex().equal_range(EngineString("Same"));
    // Two entries must be there before std::next is dereferenced below.
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    // The larger ID was read first, so finding the smaller one in front means that the index was
    // filled from the ordered map.
    EXPECT_LT(range.first->second.GetInstanceID(), std::next(range.first)->second.GetInstanceID());
    // The last of the range wins.
    EXPECT_EQ(mapper->LookupShader("Same")->GetInstanceID(),
              std::max(first->GetInstanceID(), second->GetInstanceID()));
}

TEST_F(ScriptMapperTest, RemapRewritesTheReferencesAndTheIndex)
{
    ScriptMapper* mapper = MakeMapper();
    // A bare ID is enough: no shader with ID 40 has to exist, since the test compares IDs and
    // never loads the object.
    mapper->m_Shaders.Add(PPtr<Shader>(SInt32(40)), EngineString("Forty"));
    ScriptMapperAddOne addOne;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&addOne);
    mapper->TransferRemap(remapper);
    ASSERT_EQ(mapper->m_Shaders.GetObjectToName().size(), 1u);
    EXPECT_EQ(mapper->m_Shaders.GetObjectToName().begin()->first.GetInstanceID(), 41);
    // The index holds references of its own. If only the map were rewritten, this would still be
    // 40 and lookups by name would go to the old ID.
    EXPECT_EQ(mapper->m_Shaders.GetNameIndex().begin()->second.GetInstanceID(), 41);
}

TEST_F(ScriptMapperTest, TypeTreeNamesTheMapOfShaderReferencesAndNames)
{
    ScriptMapper* mapper = MakeMapper();
    TypeTree tree;
    GenerateTypeTree(*mapper, tree);
    const TypeTree* map = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName");
    ASSERT_NE(map, nullptr) << tree.DebugString();
    EXPECT_EQ(map->m_Type, "map");
    // The elements of a map lie under Array.data, each as a pair with the key in first and the
    // name in second.
    const TypeTree* first = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName.Array.data.first");
    const TypeTree* second = TypeTree::FindByPath(tree, "m_Shaders.m_ObjectToName.Array.data.second");
    ASSERT_NE(first, nullptr) << tree.DebugString();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Type, "PPtr<Shader>");
    EXPECT_EQ(second->m_Type, "string");
    // No null check is needed here: a child of m_Shaders was found above, so the node itself
    // exists.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Shaders")->m_Type, "NameToObjectMap");
}

TEST_F(ScriptMapperTest, IsTheManagerOfSlotFour)
{
    // The base fixture's mapper is the registered one, and both accessors have to return that same
    // object.
    EXPECT_EQ(GetScriptMapper(), m_Mapper);
    EXPECT_EQ(GetScriptMapperPtr(), m_Mapper);
    const ClassInfo* info = FindClassInfo(kScriptMapperClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetSuperClassID(kScriptMapperClassID), kGlobalGameManagerClassID);
}
