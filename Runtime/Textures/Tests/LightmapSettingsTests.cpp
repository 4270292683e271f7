// The lightmap settings: registration, the append limit, the texture-ID
// cache, the serialized form and the module's hooks for the level loader.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/ResourceImage.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Scene/LightmapHooks.h"
#include "Runtime/Serialize/CopyObjectState.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace lightmapsettingstests
{
using texturetest::CountLoggedErrors;

// Builds settings objects and lists of entries on top of the texture fixture, whose device and
// textures supply the IDs that the cache is compared with.
class LightmapSettingsTest : public texturetest::TextureTest
{
protected:
    LightmapSettings& MakeSettings()
    {
        LightmapSettings& settings = Make<LightmapSettings>();
        return settings;
    }
    // count entries, each naming the given texture (or none) in all three references.
    static dynamic_array<LightmapData> Entries(int count, const Texture2D* texture = nullptr)
    {
        // Without a texture the three references stay empty, which suits tests that only count
        // entries. With one, all three hold the same ID, so a reference lost on the way shows as
        // 0.
        dynamic_array<LightmapData> entries;
        for (int i = 0; i < count; ++i)
        {
            LightmapData data;
            data.m_Lightmap = texture;
            data.m_IndirectLightmap = texture;
            data.thirdLightmap = texture;
            entries.push_back(data);
        }
        return entries;
    }
};

TEST_F(LightmapSettingsTest, IsALevelManagerWithItsDefaults)
{
    // Looks the class up by its ID, so this also fails when the class was never registered.
    const ClassInfo* info = FindClassInfo(kLightmapSettingsClassID);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className, "LightmapSettings");
    ASSERT_NE(info->base, nullptr);
    EXPECT_EQ(info->base->classID, kLevelGameManagerClassID);
    EXPECT_FALSE(info->isAbstract);
    // Size in memory, three IDs of 4 bytes. The serialized entry is laid out differently: two
    // references of 8 bytes, 16 in all.
    EXPECT_EQ(sizeof(LightmapData), 12u) << "three instance IDs";

    LightmapSettings& settings = MakeSettings();
    EXPECT_EQ(settings.GetLightmapsMode(), 1);
    EXPECT_EQ(settings.m_BakedColorSpace, 0);
    EXPECT_FALSE(settings.m_UseDualLightmapsInForward);
    EXPECT_TRUE(settings.GetLightmaps().empty());
    EXPECT_EQ(settings.GetLightmapTextureIDCount(), 0);
    EXPECT_EQ(settings.GetLightProbes(), nullptr);
}

TEST_F(LightmapSettingsTest, DualLightmapsInForwardNeedModeOne)
{
    struct Row
    {
        int mode;
        bool flag;
        bool dual;
    };
    LightmapSettings& settings = MakeSettings();
    // The flag counts in mode 1 alone. Modes 0, 2 and -1 with the flag set rule out looser tests
    // such as "not zero" or "at least one".
    for (const Row& row : {Row{1, true, true}, Row{1, false, false}, Row{0, true, false}, Row{2, true, false},
                           Row{-1, true, false}})
    {
        settings.SetLightmapsMode(row.mode);
        settings.m_UseDualLightmapsInForward = row.flag;
        // The getter combines flag and mode, while the flag itself stays stored as it was set.
        // Code that needs the effective answer has to call the getter.
        EXPECT_EQ(settings.UseDualLightmapsInForward(), row.dual) << row.mode << " " << row.flag;
    }
}

// At most 254 entries: the surplus is dropped with one error naming what is
// appended; nothing appended leaves the cache as it was.
TEST_F(LightmapSettingsTest, AppendStopsAtTheLimit)
{
    struct Row
    {
        int current;
        int appended;
        int after;
        const char* error; // null: none
    };
    // The rows sit around the limit: 250 + 10 has room for 4; 254 + 3 has room for none but still
    // reports; 253 + 1 fills the list exactly and is silent. Appending nothing is silent as well.
    const Row rows[] = {
        {250, 10, 254,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {254, 3, 254,
         "Can't append 3 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {253, 1, 254, nullptr},
        {2, 3, 5, nullptr},
        {2, 0, 2, nullptr},
    };
    Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    for (const Row& row : rows)
    {
        LightmapSettings& settings = MakeSettings();
        // The entries already there name no texture, so the appended ones can be told apart from
        // them in the list and in the cache.
        settings.SetLightmaps(Entries(row.current));
        // Kept for the rows that add nothing, where the cache must still be at the same address
        // afterwards.
        const LightmapTextureIDs* cacheBefore = settings.GetLightmapTextureIDs();
        // Starts after SetLightmaps, so that the entry count below covers the append alone.
        LogCapture log;
        settings.AppendLightmaps(Entries(row.appended, &texture));
        EXPECT_EQ(settings.GetLightmaps().size(), size_t(row.after)) << row.current << " + " << row.appended;
        ASSERT_EQ(log.Entries().size(), row.error != nullptr ? 1u : 0u) << row.current << " + " << row.appended;
        if (row.error != nullptr)
        {
            EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
            EXPECT_EQ(log.Entries()[0].message, row.error);
        }
        // The cache has one element per list entry, after a shortened append too.
        EXPECT_EQ(settings.GetLightmapTextureIDCount(), row.after);
        if (row.after == row.current)
            EXPECT_EQ(settings.GetLightmapTextureIDs(), cacheBefore) << "the cache is untouched";
        else
        {
            // Appended entries carry all three references, the third too.
            const LightmapData& last = settings.GetLightmaps()[row.after - 1];
            EXPECT_EQ(last.thirdLightmap.GetInstanceID(), texture.GetInstanceID());
            const LightmapTextureIDs& ids = settings.GetLightmapTextureIDs()[row.after - 1];
            // An element holds three IDs, one for each reference of the entry, and all three must
            // resolve to the appended texture.
            for (TextureID id : ids.ids)
                EXPECT_EQ(id, texture.GetTextureID());
            EXPECT_EQ(settings.GetLightmapTextureIDs()[0].ids[0], 0) << "entries without textures cache 0";
        }
    }
}

TEST_F(LightmapSettingsTest, CacheGivesZeroForADestroyedTexture)
{
    Texture2D& kept = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    // Made directly rather than through the fixture's helper, because the test destroys this
    // object itself.
    Texture2D* destroyed = CreateObjectFromCode<Texture2D>();
    LightmapSettings& settings = MakeSettings();
    dynamic_array<LightmapData> entries(1, LightmapData());
    entries[0].m_Lightmap = &kept;
    entries[0].m_IndirectLightmap = destroyed;
    settings.SetLightmaps(entries);
    // Index 1 belongs to m_IndirectLightmap. The cache is filled by SetLightmaps, so at this point
    // it holds the ID of a texture that still exists.
    EXPECT_EQ(settings.GetLightmapTextureIDs()[0].ids[1], destroyed->GetTextureID());
    DestroyObjectChecked(destroyed);
    // The cache stores plain IDs and was filled before the texture was destroyed. PostLoad fills
    // it again from the references, and one that no longer leads to an object gives 0.
    settings.PostLoad(0);
    ASSERT_EQ(settings.GetLightmapTextureIDCount(), 1);
    const LightmapTextureIDs& ids = settings.GetLightmapTextureIDs()[0];
    EXPECT_EQ(ids.ids[0], kept.GetTextureID());
    // Without this, the comparison above would also hold if both sides were 0.
    EXPECT_NE(ids.ids[0], 0);
    EXPECT_EQ(ids.ids[1], 0);
    // The third reference was never set; an empty reference and a dead one look the same in the
    // cache.
    EXPECT_EQ(ids.ids[2], 0);
}

// Lists the direct children only, as "name:type" in stored order, so one comparison covers names,
// types and the order of the fields.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return names;
}

// The stream: probes (8), the count and 16 bytes per entry, two ints, the
// bool and its padding; the third reference is neither written nor read.
TEST_F(LightmapSettingsTest, SerializedFormRoundTripsByteExact)
{
    Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    LightmapSettings& source = MakeSettings();
    dynamic_array<LightmapData> entries = Entries(2, &texture);
    // Leaves one empty reference in the list, so that the round trip has to carry a null as well
    // as a real ID.
    entries[1].m_IndirectLightmap = PPtr<Texture2D>();
    source.SetLightmaps(entries);
    // The reference is built from a bare instance ID. This test compares the ID and never follows
    // it, so the ID of a texture will do.
    source.m_LightProbes = LightmapSettings::LightProbesReference(texture.GetInstanceID());
    // This and the next two values all differ from the defaults (1, 0 and false), so a field
    // skipped on reading would show in the copy.
    source.SetLightmapsMode(2);
    source.m_BakedColorSpace = 1;
    source.m_UseDualLightmapsInForward = true;

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "LightmapSettings");
    EXPECT_EQ(ChildNames(tree),
              (std::vector<std::string>{"m_LightProbes:PPtr<LightProbes>", "m_Lightmaps:vector", "m_LightmapsMode:int",
                                        "m_BakedColorSpace:int", "m_UseDualLightmapsInForward:bool"}));
    const TypeTree* array = TypeTree::FindByPath(tree, "m_Lightmaps.Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_IsArray, 1);
    const TypeTree* data = TypeTree::FindByPath(tree, "m_Lightmaps.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "LightmapData");
    // An exact list: it would fail if the third reference found its way into the serialized entry.
    EXPECT_EQ(ChildNames(*data),
              (std::vector<std::string>{"m_Lightmap:PPtr<Texture2D>", "m_IndirectLightmap:PPtr<Texture2D>"}));
    // One reference from the top level and one from inside the list: both are 8 bytes, made up of
    // two ints.
    for (const char* path : {"m_LightProbes", "m_Lightmaps.Array.data.m_Lightmap"})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, path);
        ASSERT_NE(node, nullptr) << path;
        EXPECT_EQ(node->m_ByteSize, 8) << path;
        EXPECT_EQ(ChildNames(*node), (std::vector<std::string>{"m_FileID:int", "m_PathID:int"})) << path;
    }
    const TypeTree* flag = TypeTree::FindByPath(tree, "m_UseDualLightmapsInForward");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->m_ByteSize, 1);
    // The mask picks out the alignment bit, so other flags on the node do not matter here.
    EXPECT_EQ(flag->m_MetaFlag & kFieldFlagAlignAfter, UInt32(kFieldFlagAlignAfter)) << "aligned after the bool";

    dynamic_array<UInt8> bytes;
    WriteObjectToArray(source, bytes, 0);
    // 8 + 4 + 32 + 4 + 4 + 4 = 56 bytes. The last 4 are the bool and three bytes of padding.
    EXPECT_EQ(bytes.size(), 8u + 4u + 2u * 16u + 4u + 4u + 4u);
    SInt32 count = 0;
    // The count follows the 8 bytes of the probes reference.
    std::memcpy(&count, bytes.data() + 8, 4);
    EXPECT_EQ(count, 2);
    // Byte 52, the first of the last four: the bool itself, ahead of its padding.
    EXPECT_EQ(bytes[bytes.size() - 4], 1);

    LightmapSettings& copy = MakeSettings();
    ReadObjectFromArray(copy, bytes, 0);
    ASSERT_EQ(copy.GetLightmaps().size(), 2u);
    for (const LightmapData& read : copy.GetLightmaps())
    {
        EXPECT_EQ(read.m_Lightmap.GetInstanceID(), texture.GetInstanceID());
        EXPECT_EQ(read.thirdLightmap.GetInstanceID(), 0) << "not serialized";
    }
    EXPECT_EQ(copy.GetLightmaps()[1].m_IndirectLightmap.GetInstanceID(), 0);
    EXPECT_EQ(copy.GetLightmapsMode(), 2);
    EXPECT_EQ(copy.m_BakedColorSpace, 1);
    EXPECT_TRUE(copy.m_UseDualLightmapsInForward);
    EXPECT_EQ(copy.m_LightProbes.GetInstanceID(), texture.GetInstanceID());
    // Writing the copy again covers what the field checks leave out. The padding has to match too,
    // so it must be written with a fixed value.
    dynamic_array<UInt8> again;
    WriteObjectToArray(copy, again, 0);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

// A list stored in a resource image: its header (count, offset) is consumed,
// the list stays as it was and the fields after it are read in place.
TEST_F(LightmapSettingsTest, ListInAResourceImageStaysUnchanged)
{
    char path[128];
    // The process ID in the name keeps test runs at the same time from sharing a file.
    std::snprintf(path, sizeof(path), "/tmp/velmo-lightmaps-%d.assets", int(getpid()));
    const EngineString base = path;
    const UInt8 image[12] = {};
    // The group is opened with the base name and finds the image in the file with ".res" added.
    WriteBytesToFile(image, sizeof(image), base + ".res");
    ResourceImageGroup group;
    group.OpenForSerializedFile(base);
    ASSERT_NE(group.resourceImages[kResourceImageResident], nullptr);

    // probes (instance ID, word), count 1 and offset 0, mode 0, colour space 1, flag 1 and padding.
    const SInt32 words[7] = {0, 0, 1, 0, 0, 1, 1};
    // 28 bytes. The flag is a whole word here: stored little-endian, its first byte is 1 and is
    // read as the bool, and the other three stand in for the padding.
    dynamic_array<UInt8> bytes(sizeof(words), 0);
    std::memcpy(bytes.data(), words, sizeof(words));
    MemoryCacheReader source(bytes);
    BinaryStreamReader reader(0, source, 0, bytes.size());
    reader.GetCachedReader().SetResourceImageGroup(group);
    // An active image is what makes the reader take the list as a count and an offset. Without it,
    // a count of 1 would be followed by a 16-byte entry in the stream.
    reader.SetActiveResourceImage(kResourceImageResident);

    LightmapSettings& settings = MakeSettings();
    // Three entries against a count of 1 in the stream, so a list that was replaced or resized
    // would be noticed.
    settings.SetLightmaps(Entries(3));
    settings.TransferRead(reader);
    // 8 for the probes, 8 for the list's header and 4 each for mode, colour space and flag make
    // 28. Any other use of the header would shift the fields after it.
    EXPECT_EQ(reader.End(), bytes.size());
    EXPECT_FALSE(reader.GetCachedReader().HasActiveResourceImage());
    EXPECT_EQ(settings.GetLightmaps().size(), 3u);
    // 0 differs from the default mode of 1, so the value must have come from the stream.
    EXPECT_EQ(settings.GetLightmapsMode(), 0);
    EXPECT_EQ(settings.m_BakedColorSpace, 1);
    EXPECT_TRUE(settings.m_UseDualLightmapsInForward);

    // The group has the image open, so it is released before the file is deleted.
    group.Release();
    DeleteFileOrDirectory(base + ".res");
}

// What the level loader asks of the installed hooks: the module's.
TEST_F(LightmapSettingsTest, ModuleHooksAnswerForLightmapSettings)
{
    LightmapHooks& hooks = GetLightmapHooks();
    Texture2D& texture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    LightmapSettings& current = MakeSettings();
    LightmapSettings& loaded = MakeSettings();
    current.SetLightmaps(Entries(3));
    loaded.SetLightmapsMode(2);
    // The mode is already set but the list is empty: the answer depends on the entries alone.
    EXPECT_FALSE(hooks.HasLightmaps(loaded));
    loaded.SetLightmaps(Entries(2, &texture));
    EXPECT_TRUE(hooks.HasLightmaps(loaded));
    EXPECT_EQ(hooks.GetLightmapsMode(loaded), 2);
    EXPECT_EQ(hooks.GetLightmapCount(current), 3);
    // The first argument receives and the second gives: 3 + 2 = 5 entries, the last of them at
    // index 4. The cache must have followed, as the ID check on that entry shows.
    hooks.AppendLightmaps(current, loaded);
    EXPECT_EQ(current.GetLightmaps().size(), 5u);
    EXPECT_EQ(current.GetLightmapTextureIDs()[4].ids[0], texture.GetTextureID());
    EXPECT_EQ(loaded.GetLightmaps().size(), 2u) << "the loaded list is left as it is";

    // Other objects answer as no settings do.
    EXPECT_FALSE(hooks.HasLightmaps(texture));
    EXPECT_EQ(hooks.GetLightmapCount(texture), 0);
    // No check follows, since there is nothing to look at: the call only has to return when its
    // target is not a settings object.
    hooks.AppendLightmaps(texture, loaded);
}
} // namespace lightmapsettingstests
