/*
 * Tests VelmoPropertySheet on its own, without a material: filling its maps from a shader's
 * default sheet, pushing them into a runtime sheet, merging two of them, and passing them through
 * a writer, a reader, a type tree builder and a remapper. The fixture gives each test a recording
 * device and an undeclared default sheet; tests that need defaults call DeclareShaderDefaults
 * first. Two helper structs write streams that the maps could not produce, such as repeated names
 * or entries out of key order. Interned names outlive a single test, so the ordering and threading
 * tests use names of their own.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/VelmoPropertySheet.h"

namespace
{
// Saved maps are keyed by the name object and runtime sheets by its interned index, so the tests
// need both forms of one name.
FastPropertyName SavedName(const char* name) { return FastPropertyName(name); }
int SavedIndex(const char* name) { return FastPropertyName(name).index; }

// The three maps' stream layout with any entries, repeated names included.
struct SavedSheetLayout
{
    std::vector<std::pair<SavedPropertyName, VelmoTexEnv>> texEnvs;
    std::vector<std::pair<SavedPropertyName, float>> floats;
    std::vector<std::pair<SavedPropertyName, ColorRGBAf>> colors;

    // The stream holds no field names, so the order alone decides which map receives which bytes;
    // it must match the order in VelmoPropertySheet::Transfer.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texEnvs, "m_TexEnvs");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(colors, "m_Colors");
    }
};

// Float entries with plain-text names (the same bytes), and empty other maps.
struct SavedFloatsAsText
{
    // Plain strings keep the writing side away from the name table, which SavedPropertyName would
    // fill as soon as an entry is built.
    std::vector<std::pair<std::string, float>> floats;
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // An empty array is written as its count alone, so a single zero SInt32 stands for an
        // empty map.
        SInt32 none = 0;
        transfer.Transfer(none, "m_TexEnvs");
        transfer.Transfer(floats, "m_Floats");
        transfer.Transfer(none, "m_Colors");
    }
};

class VelmoPropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        materialtest::EnsureMaterialRuntime();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Defaults = VELMO_NEW(ShaderKit::PropertySheet, kMemShader)();
    }
    void TearDown() override
    {
        // Pairs with the VELMO_NEW in SetUp; the fixture holds the sheet by raw pointer, so
        // nothing else gives this reference back.
        m_Defaults->Release();
        // Objects are looked up by ID rather than kept as pointers, so one that is already gone is
        // skipped instead of being destroyed twice.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        // The device goes last, so that it still exists while the sheet and the textures are torn
        // down.
        m_Device.reset();
    }

    // A shader's defaults: _MainTex (scale 2, 3, offset 0.25, 0.5) with its
    // companions, the colour _Color, the vector _WindDir and the float _Gloss.
    void DeclareShaderDefaults()
    {
        // A null texture is enough to declare the property; its scale and offset can still differ
        // from the defaults of 1 and 0.
        m_Defaults->SetTexture(SavedIndex("_MainTex"), nullptr);
        m_Defaults->SetTextureScale(SavedIndex("_MainTex"), 2, 3);
        m_Defaults->SetTextureOffset(SavedIndex("_MainTex"), 0.25f, 0.5f);
        // This mark is what sets _Color apart from _WindDir: both are stored as four floats, but
        // only a marked property is converted to linear when saved values are assigned.
        m_Defaults->AddColorProperty(SavedIndex("_Color"));
        m_Defaults->SetVectorComponents(SavedIndex("_Color"), 1, 1, 1, 1);
        m_Defaults->SetVectorComponents(SavedIndex("_WindDir"), 0, 1, 0, 0);
        m_Defaults->SetFloat(SavedIndex("_Gloss"), 0.75f);
    }

    // The reference stays valid until TearDown, which destroys the texture through the ID recorded
    // here.
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        m_Objects.push_back(texture->GetInstanceID());
        return *texture;
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    ShaderKit::PropertySheet* m_Defaults = nullptr;
    std::vector<SInt32> m_Objects;
};

// The default sheet holds four vectors: _Color, _WindDir and the two companions of _MainTex. Only
// the first two may become saved colours, because the companions can be derived again from the
// texture entry.
TEST_F(VelmoPropertySheetTest, ShaderDefaultsAddOneEntryPerPropertyAndNoTextureCompanions)
{
    DeclareShaderDefaults();
    VelmoPropertySheet saved;
    saved.AddNewShaderProperties(*m_Defaults);

    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    const VelmoTexEnv& env = saved.m_TexEnvs.at(SavedName("_MainTex"));
    EXPECT_EQ(env.m_Scale, Vector2f(2, 3));
    EXPECT_EQ(env.m_Offset, Vector2f(0.25f, 0.5f));
    // Only the placement is taken from the defaults; the texture reference of a new entry stays
    // null.
    EXPECT_TRUE(env.m_Texture.IsNull());
    EXPECT_EQ(saved.m_Colors.size(), 2u) << "no _MainTex_ST or _MainTex_TexelSize";
    EXPECT_EQ(saved.m_Colors.count(SavedName("_MainTex_ST")), 0u);
    EXPECT_EQ(saved.m_Colors.count(SavedName("_MainTex_TexelSize")), 0u);
    EXPECT_EQ(saved.m_Colors.at(SavedName("_WindDir")), ColorRGBAf(0, 1, 0, 0));
    EXPECT_EQ(saved.m_Floats.at(SavedName("_Gloss")), 0.75f);
    EXPECT_EQ(saved.m_Floats.size(), 1u);
}

// Every value saved beforehand differs from the shader's default, so an overwrite would show: red
// against white, scale 4, 4 against 2, 3. _OldShaderOnly has no default at all and must still
// survive, so that its value is there if a shader declares it again.
TEST_F(VelmoPropertySheetTest, ValuesSavedUnderAnOldShaderStayAndNewNamesGetDefaults)
{
    DeclareShaderDefaults();
    VelmoPropertySheet saved;
    saved.m_Colors[SavedName("_Color")] = ColorRGBAf(1, 0, 0, 1);
    saved.m_Floats[SavedName("_OldShaderOnly")] = 5.0f;
    VelmoTexEnv placed;
    placed.m_Scale = Vector2f(4, 4);
    // A texture entry is kept or added as a whole: since the name is present, its offset also
    // stays at 0, 0 and does not take the default 0.25, 0.5.
    saved.m_TexEnvs[SavedName("_MainTex")] = placed;
    saved.AddNewShaderProperties(*m_Defaults);

    EXPECT_EQ(saved.m_Colors.at(SavedName("_Color")), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(saved.m_Floats.at(SavedName("_OldShaderOnly")), 5.0f);
    EXPECT_EQ(saved.m_Floats.at(SavedName("_Gloss")), 0.75f);
    EXPECT_EQ(saved.m_TexEnvs.at(SavedName("_MainTex")).m_Scale, Vector2f(4, 4));
}

TEST_F(VelmoPropertySheetTest, AssignedValuesReachOnlyDeclaredPropertiesAndColoursGoLinear)
{
    DeclareShaderDefaults();
    Texture2D& texture = MakeTexture(8, 4);
    VelmoPropertySheet saved;
    // Both vectors get the same value, so a difference after assigning can only come from the
    // colour mark.
    saved.m_Colors[SavedName("_Color")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Colors[SavedName("_WindDir")] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[SavedName("_Gloss")] = 0.125f;
    saved.m_Floats[SavedName("_NotDeclared")] = 9.0f;
    VelmoTexEnv env;
    env.m_Scale = Vector2f(3, 3);
    env.m_Offset = Vector2f(0.5f, 0);
    env.m_Texture = &texture;
    saved.m_TexEnvs[SavedName("_MainTex")] = env;

    // Works on a copy, which leaves m_Defaults unchanged for the gamma-space sheet further down.
    ShaderKit::PropertySheet sheet(*m_Defaults);
    {
        // The colour space is read during the assignment, so the guard has to be alive around that
        // call; the block ends it before the gamma case.
        materialtest::LinearColorSpace linear;
        saved.AssignDefinedPropertiesTo(sheet);
    }
    const Vector4f& color = sheet.GetVectors().at(SavedIndex("_Color"));
    // The sRGB curve gives ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404. Alpha is not on that curve and
    // stays at 0.5.
    EXPECT_NEAR(color.x, 0.214041f, 1e-6f);
    EXPECT_EQ(color.w, 0.5f);
    EXPECT_EQ(sheet.GetVectors().at(SavedIndex("_WindDir")).x, 0.5f) << "a plain vector is not converted";
    EXPECT_EQ(sheet.GetFloats().at(SavedIndex("_Gloss")), 0.125f);
    // Assigning must not add properties: a saved value whose name the sheet lacks is left out.
    EXPECT_FALSE(sheet.HasProperty(SavedIndex("_NotDeclared")));
    const ShaderKit::TexEnv* texEnv = sheet.GetTexEnv(SavedIndex("_MainTex"));
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->assignedTexture, texture.GetTextureID());
    // The companion is packed as scale x, scale y, offset x, offset y, and the saved placement has
    // replaced the default 2, 3, 0.25, 0.5.
    const Vector4f& st = sheet.GetVectors().at(SavedIndex("_MainTex_ST"));
    EXPECT_EQ(st, Vector4f(3, 3, 0.5f, 0));
    // The z and w components are the texture's width and height; an 8 by 4 texture would reveal
    // the two being swapped.
    const Vector4f& texel = sheet.GetVectors().at(SavedIndex("_MainTex_TexelSize"));
    EXPECT_EQ(texel.z, 8.0f);
    EXPECT_EQ(texel.w, 4.0f);

    // Gamma space: the colour as saved.
    ShaderKit::PropertySheet gamma(*m_Defaults);
    // The first assignment converted a copy of the colour, so the saved value is still 0.5 and can
    // be used again.
    saved.AssignDefinedPropertiesTo(gamma);
    EXPECT_EQ(gamma.GetVectors().at(SavedIndex("_Color")).x, 0.5f);
}

TEST_F(VelmoPropertySheetTest, AReferenceThatDoesNotResolveAssignsNoTextureAndIsKept)
{
    DeclareShaderDefaults();
    VelmoPropertySheet saved;
    VelmoTexEnv env;
    env.m_Texture.SetInstanceID(-987654); // no such object
    saved.m_TexEnvs[SavedName("_MainTex")] = env;
    ShaderKit::PropertySheet sheet(*m_Defaults);
    saved.AssignDefinedPropertiesTo(sheet);
    // The unresolved reference dereferences to null, and the sheet then records 0 as the assigned
    // texture.
    EXPECT_EQ(sheet.GetTexEnv(SavedIndex("_MainTex"))->assignedTexture, 0);
    // Assigning reads the reference without rewriting it, so the ID is not lost when its object
    // cannot be found.
    EXPECT_EQ(saved.m_TexEnvs.at(SavedName("_MainTex")).m_Texture.GetInstanceID(), -987654);
}

TEST_F(VelmoPropertySheetTest, AddMissingFromCopiesOnlyAbsentNames)
{
    VelmoPropertySheet target;
    // The shared name has a different value on each side, 1 here and 2 in the source, so the
    // result shows which side won.
    target.m_Floats[SavedName("_Shared")] = 1.0f;
    VelmoPropertySheet source;
    source.m_Floats[SavedName("_Shared")] = 2.0f;
    source.m_Floats[SavedName("_OnlyInSource")] = 3.0f;
    source.m_Colors[SavedName("_Color")] = ColorRGBAf(1, 2, 3, 4);
    source.m_TexEnvs[SavedName("_MainTex")] = VelmoTexEnv();
    target.AddMissingFrom(source);
    EXPECT_EQ(target.m_Floats.at(SavedName("_Shared")), 1.0f);
    EXPECT_EQ(target.m_Floats.at(SavedName("_OnlyInSource")), 3.0f);
    EXPECT_EQ(target.m_Colors.size(), 1u);
    EXPECT_EQ(target.m_TexEnvs.size(), 1u);
}

TEST_F(VelmoPropertySheetTest, SerializedFormRoundTripsWithItsLayoutAndTypeTree)
{
    Texture2D& texture = MakeTexture(4, 4);
    VelmoPropertySheet saved;
    VelmoTexEnv env;
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(4, 5);
    env.m_Texture = &texture;
    saved.m_TexEnvs[SavedName("_MainTex")] = env;
    saved.m_Floats[SavedName("_Gloss")] = 0.5f;
    saved.m_Colors[SavedName("_Color")] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);

    // The bytes are checked against a hand-computed layout first, since a round trip alone would
    // also pass if writer and reader shared the same mistake.
    const dynamic_array<UInt8> bytes = WriteToBytes(saved);
    // TexEnvs: count, "_MainTex" (4 + 8), texture (ID, word), scale, offset; floats: count, "_Gloss"
    // (4 + 6 + 2 padding), value; colours: count, "_Color" (4 + 6 + 2), four floats.
    EXPECT_EQ(bytes.size(), size_t(4 + 12 + 8 + 16 + 4 + 12 + 4 + 4 + 12 + 16));
    // The map's count fills bytes 0 to 3, so the name's length sits at byte 4 and its characters
    // start at byte 8.
    SInt32 length = 0;
    std::memcpy(&length, bytes.data() + 4, 4);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "_MainTex", 8), 0);
    float scaleX = 0;
    // Byte 24 follows the count (4), the padded name (12) and the texture reference (8).
    std::memcpy(&scaleX, bytes.data() + 4 + 12 + 8, 4);
    EXPECT_EQ(scaleX, 2.0f) << "texture first, then scale";

    VelmoPropertySheet copy;
    copy.m_Floats[SavedName("_Stale")] = 1.0f; // reading empties the maps first
    // The reader has to consume exactly what was written; a smaller number would mean that a field
    // was skipped.
    EXPECT_EQ(ReadFromBytes(bytes, copy), bytes.size());
    EXPECT_EQ(copy.m_Floats.size(), 1u);
    EXPECT_EQ(copy.m_Floats.at(SavedName("_Gloss")), 0.5f);
    EXPECT_EQ(copy.m_Colors.at(SavedName("_Color")), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    const VelmoTexEnv& read = copy.m_TexEnvs.at(SavedName("_MainTex"));
    EXPECT_EQ(read.m_Texture.GetInstanceID(), texture.GetInstanceID());
    EXPECT_EQ(read.m_Scale, Vector2f(2, 3));
    EXPECT_EQ(read.m_Offset, Vector2f(4, 5));
    // Writing the copy again compares all fields at once, including any that the checks above do
    // not name.
    const dynamic_array<UInt8> again = WriteToBytes(copy);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The sheet's Transfer only adds its own fields, so the root node has to be opened before it
    // and closed after it.
    builder.BeginTransfer("Base", VelmoPropertySheet::GetTypeString(), &saved, 0);
    saved.Transfer(builder);
    builder.EndTransfer();
    // SetVersion(2) inside Transfer lands on the node that is open at that moment, which is the
    // root.
    EXPECT_EQ(tree.m_Version, 2);
    struct Node
    {
        const char* path;
        const char* type;
    };
    // The "Array.data" level of each path comes from the array that TransferMap writes inside its
    // "map" node; "first" and "second" are the halves of one pair.
    const Node nodes[] = {
        {"m_TexEnvs", "map"},
        {"m_TexEnvs.Array.data", "pair"},
        {"m_TexEnvs.Array.data.first", "FastPropertyName"},
        {"m_TexEnvs.Array.data.first.name", "string"},
        {"m_TexEnvs.Array.data.second", "VelmoTexEnv"},
        {"m_TexEnvs.Array.data.second.m_Texture", "PPtr<Texture>"},
        {"m_TexEnvs.Array.data.second.m_Scale", "Vector2f"},
        {"m_TexEnvs.Array.data.second.m_Offset", "Vector2f"},
        {"m_Floats", "map"},
        {"m_Floats.Array.data.second", "float"},
        {"m_Colors", "map"},
        {"m_Colors.Array.data.second", "ColorRGBA"},
    };
    for (const Node& node : nodes)
    {
        const TypeTree* found = TypeTree::FindByPath(tree, node.path);
        // Has to be an assertion, because the next line dereferences the node; the tree dump shows
        // what was built instead.
        ASSERT_NE(found, nullptr) << node.path << "\n" << tree.DebugString();
        EXPECT_EQ(found->m_Type, node.type) << node.path;
    }
    const TypeTree* second = TypeTree::FindByPath(tree, "m_TexEnvs.Array.data.second");
    EXPECT_EQ(second->m_Children.front().m_Name, "m_Texture") << "the stream order";
    // Masks out the one flag, so other bits on the node do not matter.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_TexEnvs.Array.data.second.m_Scale")->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_TexEnvs.Array.data.second.m_Offset")->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Floats.Array.data.second")->m_ByteSize, 4);
}

// Entries are inserted in stream order and an insertion never replaces a present key, so of 1 and
// 2 under the same name the 1 stays.
TEST_F(VelmoPropertySheetTest, AMapReadWithARepeatedNameKeepsTheFirstValue)
{
    SavedSheetLayout layout;
    layout.floats.emplace_back(SavedPropertyName{SavedName("_Twice")}, 1.0f);
    layout.floats.emplace_back(SavedPropertyName{SavedName("_Twice")}, 2.0f);
    layout.colors.emplace_back(SavedPropertyName{SavedName("_TwiceColor")}, ColorRGBAf(1, 1, 1, 1));
    layout.colors.emplace_back(SavedPropertyName{SavedName("_TwiceColor")}, ColorRGBAf(2, 2, 2, 2));
    VelmoPropertySheet saved;
    ReadFromBytes(WriteToBytes(layout), saved);
    EXPECT_EQ(saved.m_Floats.size(), 1u);
    EXPECT_EQ(saved.m_Floats.at(SavedName("_Twice")), 1.0f);
    EXPECT_EQ(saved.m_Colors.at(SavedName("_TwiceColor")), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(VelmoPropertySheetTest, EntriesAreWrittenInInterningOrderAndReadAlikeInAnyOrder)
{
    // Interned "zeta" first: its entry comes first, whatever the alphabet says.
    const FastPropertyName zeta = SavedName("_SavedOrderZeta");
    const FastPropertyName alpha = SavedName("_SavedOrderAlpha");
    // The rest of the test rests on this order. It would stop here if something had interned the
    // alpha name earlier in the process.
    ASSERT_LT(zeta.index, alpha.index);
    VelmoPropertySheet saved;
    // Alpha is inserted first, so insertion order cannot be what puts zeta in front.
    saved.m_Floats[alpha] = 1.0f;
    saved.m_Floats[zeta] = 2.0f;
    const dynamic_array<UInt8> bytes = WriteToBytes(saved);
    // Skips three 4-byte numbers: the count of the empty texture map, the count of floats and the
    // length of the first name.
    const char* first = reinterpret_cast<const char*>(bytes.data()) + 4 + 4 + 4;
    // The name is 15 characters long, and the comparison stops there because the stream holds no
    // terminating zero to rely on.
    EXPECT_EQ(std::strncmp(first, "_SavedOrderZeta", 15), 0);

    // The same entries the other way round read to the same maps.
    SavedSheetLayout reversed;
    reversed.floats.emplace_back(SavedPropertyName{alpha}, 1.0f);
    reversed.floats.emplace_back(SavedPropertyName{zeta}, 2.0f);
    VelmoPropertySheet fromReversed;
    ReadFromBytes(WriteToBytes(reversed), fromReversed);
    VelmoPropertySheet fromOrdered;
    ReadFromBytes(bytes, fromOrdered);
    // Comparing maps also compares their order, so both reads must have sorted the entries by the
    // same indices.
    EXPECT_EQ(fromReversed.m_Floats, fromOrdered.m_Floats);
    EXPECT_EQ(fromOrdered.m_Floats, saved.m_Floats);
}

TEST_F(VelmoPropertySheetTest, RemappingVisitsTextureReferencesOnly)
{
    class Renumber : public GenerateIDFunctor
    {
    public:
        // Records each ID it is asked about and shifts it by 100, so a test can tell both which
        // references were visited and whether the result was stored.
        SInt32 GenerateInstanceID(SInt32 id, UInt32) override
        {
            seen.push_back(id);
            return id + 100;
        }
        std::vector<SInt32> seen;
    };
    VelmoPropertySheet saved;
    VelmoTexEnv env;
    env.m_Texture.SetInstanceID(7);
    saved.m_TexEnvs[SavedName("_MainTex")] = env;
    saved.m_Floats[SavedName("_Gloss")] = 1.0f;
    Renumber renumber;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&renumber);
    // When remapping, TransferMap passes the map's own values instead of a temporary array, so the
    // new ID is written straight into the saved entry: 7 becomes 107.
    saved.Transfer(remapper);
    // Exactly one call: the float map is walked too, but its values hold no references.
    EXPECT_EQ(renumber.seen, std::vector<SInt32>{7});
    EXPECT_EQ(saved.m_TexEnvs.at(SavedName("_MainTex")).m_Texture.GetInstanceID(), 107);
    EXPECT_EQ(saved.m_Floats.at(SavedName("_Gloss")), 1.0f);
}
TEST_F(VelmoPropertySheetTest, ASheetReadOnTheLoadingThreadInternsItsNamesBesideTheMainThread)
{
    // The names travel as text: only the reader interns them.
    SavedFloatsAsText textLayout;
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
    {
        // The texts are kept as well, so the names can be looked up on the main thread after the
        // load.
        texts.push_back("_LoadedOnThread" + std::to_string(i));
        textLayout.floats.emplace_back(texts.back(), 1.0f);
    }
    const dynamic_array<UInt8> bytes = WriteToBytes(textLayout);

    VelmoPropertySheet loaded;
    // The thread works on bytes and loaded by reference; neither may be touched here until the
    // join.
    std::thread loader([&] { ReadFromBytes(bytes, loaded); });
    // Interns 300 other names while the loader interns its own, so both threads add to the name
    // table in the same period.
    std::vector<int> mainIndices;
    for (int i = 0; i < 300; ++i)
        mainIndices.push_back(SavedIndex(("_InternedOnMain" + std::to_string(i)).c_str()));
    loader.join();

    // A smaller count would mean that two loaded names had shared a key, as the map keeps one
    // entry per index.
    ASSERT_EQ(loaded.m_Floats.size(), texts.size());
    std::set<int> indices(mainIndices.begin(), mainIndices.end());
    for (const auto& item : loaded.m_Floats)
    {
        // The set starts with the main thread's indices, so the insertion fails if a loaded name
        // shares an index with one of those or with another loaded name.
        EXPECT_TRUE(indices.insert(item.first.index).second) << "every name has its own index";
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix check on the text behind the index.
        EXPECT_EQ(std::string(item.first.GetName()).rfind("_LoadedOnThread", 0), 0u);
    }
    // Asking for the same text on the main thread must give the index that the loader assigned, or
    // the lookup would miss.
    for (const std::string& text : texts)
        EXPECT_EQ(loaded.m_Floats.count(SavedName(text.c_str())), 1u) << text;
}
} // namespace
