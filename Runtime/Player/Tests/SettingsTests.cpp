// The player and quality settings read from files the content builder
// writes: stream layout, the conversions and clamps after loading, the
// preference that picks the quality level, what the level pushes to the
// modules, and the colour-space answers.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Misc/PreferenceFlags.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/Tests/SettingsTestSupport.h"
#include "Runtime/Scene/Cursor.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

using settingstest::Int32At;
using settingstest::SettingsTest;

namespace
{
// Fixture for the player settings tests. It remembers what sits in the player settings slot of the
// manager context before the test and puts it back afterwards, so a test may install its own
// settings there, or null, without the next test seeing them.
class PlayerSettingsTest : public SettingsTest
{
protected:
    // Taken before any test body: a test that installs none must still leave the engine's in place.
    void SetUp() override
    {
        // The base is set up first here and torn down last below, so the slot is saved and
        // restored inside the base fixture's own lifetime.
        SettingsTest::SetUp();
        m_PreviousSettings = GetManagerPtrFromContext(kPlayerSettingsSlot);
    }
    // Fresh settings made from code in slot 0 for the test; the engine's go back after.
    PlayerSettings* InstallFreshSettings()
    {
        // The pointer goes into the slot unchecked, so a caller asserts that it is not null before
        // using it.
        PlayerSettings* settings = MakeFromCode<PlayerSettings>();
        SetManagerPtrInContext(kPlayerSettingsSlot, settings);
        return settings;
    }
    void TearDown() override
    {
        // The slot is restored before the base tears down, so it no longer points at the test's
        // settings by then.
        SetManagerPtrInContext(kPlayerSettingsSlot, m_PreviousSettings);
        SettingsTest::TearDown();
    }
    // Borrowed, not owned: it is only put back, never deleted. Null means the slot was empty.
    GameManager* m_PreviousSettings = nullptr;
};

// Loads settings whose chosen fields have known values, writes them back to bytes and checks those
// bytes at fixed offsets. A field added, removed, reordered or aligned differently moves what
// follows it and fails here.
TEST_F(PlayerSettingsTest, StreamLayoutPutsEachFieldAtItsAlignedPlace)
{
    // Fields left out of this text are still written: the 1024, the 600 and the product name
    // string checked below are not given here.
    PlayerSettings* settings = Load<PlayerSettings>(R"("accelerometerFrequency": 30, "cursorHotspot": {"y": 2},
        "m_ActiveColorSpace": 1, "m_Stereoscopic3D": true, "useOSAutorotation": false, "use24BitDepthBuffer": false,
        "runInBackground": true, "Prepare IOS For Recording": true, "visibleInBackground": true,
        "xboxSpeechDB": 9, "xboxEnableGuest": true, "videoMemoryForVertexBuffers": 7,
        "m_SupportedAspectRatios": {"Others": false}, "metroEnableLowLatencyPresentationAPI": true)");
    ASSERT_NE(settings, nullptr);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*settings);
    // A multiple of four, though the last value checked is the single byte at 177.
    ASSERT_EQ(bytes.size(), 180u);
    struct Row
    {
        size_t offset;
        SInt32 value; // the int there, or the byte for bools
        bool isByte;
    };
    // Floats are compared by their bits: a cursorHotspot.y of 2.0 is 0x40000000 as an int, found
    // at 44. Bools take one byte, so they may sit at odd offsets such as 79, while the ints
    // checked here start at multiples of four.
    for (const Row& row : {Row{4, 4, false}, Row{8, 2, false}, Row{20, 30, false}, Row{44, 0x40000000, false},
                           Row{48, 1024, false}, Row{60, 600, false}, Row{72, 1, false}, Row{79, 1, true},
                           Row{80, -1, false}, Row{92, 1, true}, Row{96, 0, true}, Row{98, 0, true},
                           Row{102, 1, true}, Row{105, 1, true}, Row{118, 1, true}, Row{120, 2, false},
                           Row{128, 9, false}, Row{133, 1, true}, Row{136, 7, false}, Row{143, 1, true},
                           Row{144, 0, true}, Row{148, 23, false}, Row{176, 0, true}, Row{177, 1, true}})
        EXPECT_EQ(row.isByte ? SInt32(bytes[row.offset]) : Int32At(bytes, row.offset), row.value) << row.offset;
    // The string is its length and then its characters. The 23 at offset 148 is the length, the
    // text fills 152 to 174, and one byte of padding brings the next field to 176.
    EXPECT_EQ(std::string(bytes.begin() + 152, bytes.begin() + 175), "com.Company.ProductName");
    // The type tree is built from the same object and describes the fields by name and type
    // instead of by value. Paths separate nested names with a dot, so the colon in 16:10 is simply
    // part of a field's name.
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    settings->TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Version, 3);
    ASSERT_NE(TypeTree::FindByPath(tree, "defaultCursor"), nullptr);
    EXPECT_EQ(TypeTree::FindByPath(tree, "defaultCursor")->m_Type, "PPtr<Texture2D>");
    ASSERT_NE(TypeTree::FindByPath(tree, "m_SupportedAspectRatios.16:10"), nullptr);
}

TEST_F(PlayerSettingsTest, TargetResolutionOneAndTwoReadBackAsSixAndZero)
{
    // Only 1 and 2 are converted. The results 6 and 0 are themselves left alone, so settings that
    // were converted, saved and read again do not change a second time.
    for (auto [stored, expected] : {std::pair{1, 6}, {2, 0}, {3, 3}, {0, 0}, {6, 6}})
    {
        PlayerSettings* settings = Load<PlayerSettings>(R"("targetResolution": )" + std::to_string(stored));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->targetResolution, expected) << stored;
    }
}

// Takes the same conversion through a whole serialized file held in memory, where the value 1
// comes from a live object and not from field text.
TEST_F(PlayerSettingsTest, TargetResolutionStoredAsOneIsConvertedByTheRead)
{
    // Written live: the stream keeps the 1, the writer's member becomes 6.
    PlayerSettings* live = MakeFromCode<PlayerSettings>();
    ASSERT_NE(live, nullptr);
    live->targetResolution = 1;
    std::vector<UInt8> bytes;
    // The object is stored under file ID 1, which the lookup below must repeat to find it.
    ASSERT_TRUE(BuildSerializedFileFromObjects({{1, live}}, {}, bytes));
    EXPECT_EQ(live->targetResolution, 6);

    // The name under which the memory file is opened, looked up and closed.
    const EngineString path = "settings-live";
    std::vector<void*> blocks;
    // The file is handed over as a table of pointers to blocks of 102400 bytes, of which the last
    // may be shorter: 250000 bytes would give blocks at 0, 102400 and 204800. The pointers lead
    // into the vector, so it must not be resized or destroyed while the file is open.
    for (size_t at = 0; at < bytes.size(); at += 102400)
        blocks.push_back(bytes.data() + at);
    ASSERT_TRUE(GetPersistentManager().OpenFileFromMemory(path, blocks.data(), 0, UInt32(bytes.size())));
    auto* read = dynamic_cast<PlayerSettings*>(
        GetPersistentManager().ReadObject(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(read, nullptr);
    // This object did not come through the fixture's Load, so its ID is added to the fixture's
    // list by hand.
    m_Loaded.push_back(read->GetInstanceID());
    EXPECT_EQ(read->targetResolution, 6);
    // Offset 16 holds targetResolution. Writing the object again gives 6, so the old number does
    // not return to the stream.
    EXPECT_EQ(Int32At(WriteObjectToBytes(*read), 16), 6);
    // Closed while the vector behind the blocks is still alive.
    GetPersistentManager().CloseFile(path);
}

TEST_F(PlayerSettingsTest, RenderingPathAndColorSpaceAreClampedAfterLoading)
{
    struct Row
    {
        int path, colorSpace, expectedPath, expectedColorSpace;
    };
    // The rendering path is held to 0 to 2 and the colour space to 0 to 1. The first two rows go
    // past opposite ends, so -5 becomes 0 and 3 becomes 1, then 7 becomes 2 and -1 becomes 0. The
    // last two rows hold the limits themselves, which must stay as they are.
    for (const Row& row : {Row{-5, 3, 0, 1}, Row{7, -1, 2, 0}, Row{2, 1, 2, 1}, Row{0, 0, 0, 0}})
    {
        PlayerSettings* settings = Load<PlayerSettings>(R"("m_RenderingPath": )" + std::to_string(row.path) +
                                                        R"(, "m_ActiveColorSpace": )" + std::to_string(row.colorSpace));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->m_RenderingPath, row.expectedPath) << row.path;
        EXPECT_EQ(settings->m_ActiveColorSpace, row.expectedColorSpace) << row.colorSpace;
    }
}

// The loader clamps a manager before its PostLoad: a stored fixed step of 0
// would otherwise leave the fixed loop stepping by 0 for ever.
TEST_F(PlayerSettingsTest, AManagerReadFromAFileIsCheckedBeforeItsPostLoad)
{
    TimeManager* time = Load<TimeManager>(R"("Fixed Timestep": 0, "Maximum Allowed Timestep": 0)");
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 1e-4f);
    // The smoothed step follows the clamped fixed step and not the stored 0.
    EXPECT_FLOAT_EQ(time->GetFixedTimeSet().m_SmoothDeltaTime, 1e-4f);
    // Only a lower bound is checked: the maximum step, also stored as 0, may not end up below the
    // smallest fixed step.
    EXPECT_GE(time->GetMaximumTimestep(), 1e-4f);
}

TEST_F(PlayerSettingsTest, ClassInitialisationRegistersTheEarlierWebScreenSizeNames)
{
    // The registries empty with each persistent manager: register again.
    PlayerSettings::InitializeClass();
    // Compared as strings: the registry may hold another copy of the literal.
    auto names = [](const char* current) {
        // The lookup goes from the class and the current field name to the earlier names
        // registered for it.
        const std::vector<const char*> stored = GetRenamedFieldNames("PlayerSettings", current);
        return std::vector<std::string>(stored.begin(), stored.end());
    };
    // Each list must hold exactly one earlier name, neither missing nor listed twice.
    EXPECT_EQ(names("defaultScreenWidthWeb"), std::vector<std::string>{"defaultWebScreenWidth"});
    EXPECT_EQ(names("defaultScreenHeightWeb"), std::vector<std::string>{"defaultWebScreenHeight"});
}

TEST_F(PlayerSettingsTest, AutoRotationPermissionsByOrientation)
{
    PlayerSettings* settings = Load<PlayerSettings>(R"("allowedAutorotateToPortraitUpsideDown": false,
        "allowedAutorotateToLandscapeLeft": false)");
    ASSERT_NE(settings, nullptr);
    LogCapture log;
    // The two permissions stored as false answer for orientations 1 and 3, while 0 and 2 keep
    // permissions the text does not mention.
    for (auto [orientation, allowed] : {std::pair{0, true}, {1, false}, {2, true}, {3, false}})
        EXPECT_EQ(settings->GetAutoRotationAllowed(orientation), allowed) << orientation;
    // Refusing a valid orientation is an ordinary answer and logs nothing.
    EXPECT_EQ(log.Count(), 0u);

    // The two withheld permissions are granted first, so a false below can come only from the
    // range check.
    settings->allowedAutorotateToPortraitUpsideDown = settings->allowedAutorotateToLandscapeLeft = true;
    for (int orientation : {4, -1})
    {
        // Cleared in each round, so that each bad orientation has to log its own message.
        log.Clear();
        EXPECT_FALSE(settings->GetAutoRotationAllowed(orientation));
        EXPECT_TRUE(log.Contains("orientation out of range")) << orientation;
    }
}

TEST_F(PlayerSettingsTest, GraphicsStartSetsTheDefaultCursorWhenItsTextureResolves)
{
    // PostInitializeClass is static and takes no settings, so the object under test has to be in
    // the manager slot.
    PlayerSettings* settings = InstallFreshSettings();
    ASSERT_NE(settings, nullptr);
    // The cursor record is global state. This copy is compared with after the first call and
    // written back at the end.
    const CursorRecord before = GetCursorRecord();

    PlayerSettings::PostInitializeClass(); // no texture: unchanged
    EXPECT_EQ(GetCursorRecord().defaultTexture, before.defaultTexture);

    // Any loaded object stands in for the texture class.
    Object* texture = MakeFromCode<QualitySettings>();
    settings->defaultCursor = texture;
    settings->cursorHotspot = Vector2f(3.0f, 4.0f);
    PlayerSettings::PostInitializeClass();
    // The record keeps the texture's instance ID, not a pointer to it.
    EXPECT_EQ(GetCursorRecord().defaultTexture, texture->GetInstanceID());
    EXPECT_EQ(GetCursorRecord().defaultHotspot.x, 3.0f);
    EXPECT_EQ(GetCursorRecord().defaultHotspot.y, 4.0f);
    // The getter returns a reference, so assigning to it restores the global record.
    GetCursorRecord() = before;
}

// Calls PostLoad directly with different modes. Modes 1 and 2 set the cursor when a graphics
// device exists, modes 0 and 4 do not even with one, and mode 1 without a device leaves the record
// alone.
TEST_F(PlayerSettingsTest, ReloadsSetTheDefaultCursorOnlyWithADevice)
{
    PlayerSettings* settings = MakeFromCode<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    Object* texture = MakeFromCode<QualitySettings>();
    settings->defaultCursor = texture;
    const CursorRecord before = GetCursorRecord();
    struct Row
    {
        int mode;
        bool device, sets;
    };
    for (const Row& row : {Row{1, true, true}, Row{2, true, true}, Row{0, true, false}, Row{4, true, false},
                           Row{1, false, false}})
    {
        // Emptied in each round, so that a texture ID of 0 means this round set nothing and is not
        // hidden by what an earlier row left.
        GetCursorRecord() = CursorRecord();
        // The device lives for one round only, so the last row does not run with the device of the
        // row before it.
        std::unique_ptr<ScopedRecordingGfxDevice> device;
        if (row.device)
            device = std::make_unique<ScopedRecordingGfxDevice>();
        settings->PostLoad(row.mode);
        EXPECT_EQ(GetCursorRecord().defaultTexture, row.sets ? texture->GetInstanceID() : 0) << row.mode;
    }
    GetCursorRecord() = before;
}

TEST_F(PlayerSettingsTest, ColorSpaceIsLinearOnlyWithSettingsAndAnSRGBDevice)
{
    // The capability flag is global, so its value is kept here and put back on the last line of
    // the test.
    const bool hadSRGB = gGraphicsCaps.hasSRGBReadWrite;
    PlayerSettings* settings = InstallFreshSettings();
    ASSERT_NE(settings, nullptr);
    InstallPlayerColorSpaceHooks();
    // The slot is emptied after the hooks are in, to show that a missing manager answers -1, which
    // differs from both 0 and 1.
    SetManagerPtrInContext(kPlayerSettingsSlot, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1); // no player settings yet
    SetManagerPtrInContext(kPlayerSettingsSlot, settings);
    struct Row
    {
        bool srgb;
        int setting, expected;
    };
    // The answer is 1 only when the setting is 1 and the device supports sRGB; a setting of 1
    // without that support falls back to 0. The global function and the method on the settings
    // have to agree in each row.
    for (const Row& row : {Row{false, 1, 0}, Row{true, 1, 1}, Row{true, 0, 0}, Row{false, 0, 0}})
    {
        gGraphicsCaps.hasSRGBReadWrite = row.srgb;
        settings->m_ActiveColorSpace = row.setting;
        EXPECT_EQ(GetActiveColorSpace(), row.expected) << row.srgb << " " << row.setting;
        EXPECT_EQ(settings->GetColorSpaceForDevice(), row.expected) << row.srgb << " " << row.setting;
    }
    UninstallPlayerColorSpaceHooks();
    // Both inputs are set to what gave 1 while the hooks were in, so the 0 that follows shows that
    // the default answer looks at neither.
    gGraphicsCaps.hasSRGBReadWrite = true;
    settings->m_ActiveColorSpace = 1;
    EXPECT_EQ(GetActiveColorSpace(), 0); // the defaults: no sRGB support
    gGraphicsCaps.hasSRGBReadWrite = hadSRGB;
}

TEST_F(PlayerSettingsTest, MasterServerInterfaceStoresNothingAndStaysIdle)
{
    // Loaded with no fields at all, which is enough because the class adds nothing to the stream.
    MasterServerInterface* master = Load<MasterServerInterface>("");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(WriteObjectToBytes(*master).size(), 0u);
    // The per-frame update and the shutdown have no peer to run: nothing done, nothing said.
    LogCapture log;
    master->NetworkFrameHook();
    master->NetworkQuitHook();
    EXPECT_EQ(log.Count(), 0u);
}

// --- Quality settings ------------------------------------------------------

// Records what the quality level pushes to the texture and mesh modules.
struct RecordingModules final : TextureModuleHooks, MeshModuleHooks
{
    std::vector<std::string> calls;
    void SetAnisotropicMode(int mode, bool force) override
    {
        // The flag is written only when it is true, so an expected entry of plain "aniso 2" also
        // requires that the mode was not forced.
        calls.push_back("aniso " + std::to_string(mode) + (force ? " forced" : ""));
    }
    void SetMasterTextureLimit(int limit, bool reload) override
    {
        calls.push_back("limit " + std::to_string(limit) + (reload ? " reload" : ""));
    }
    // std::to_string prints a float with six decimals, so a bias of 1.5 is recorded as "bias
    // 1.500000".
    void SetLODBias(float bias) override { calls.push_back("bias " + std::to_string(bias)); }
    void SetMaximumLODLevel(int level) override { calls.push_back("maxlod " + std::to_string(level)); }
};

// Fixture for the quality settings tests. It replaces the global preference store and both module
// hooks with members of its own, so a test decides which preference is stored and sees what a
// level pushes.
class QualitySettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_PreviousStore = GetPreferenceStore();
        SetPreferenceStore(&m_Store);
        // The getters return references. Their addresses are kept so that the same objects can be
        // installed again.
        m_PreviousTextures = &GetTextureModuleHooks();
        m_PreviousRenderers = &GetMeshModuleHooks();
        SetTextureModuleHooks(&m_Modules);
        SetMeshModuleHooks(&m_Modules);
    }
    void TearDown() override
    {
        // The globals point into this fixture until here. They have to be switched back before the
        // fixture is destroyed, or later code would reach dead members.
        SetMeshModuleHooks(m_PreviousRenderers);
        SetTextureModuleHooks(m_PreviousTextures);
        SetPreferenceStore(m_PreviousStore);
        SettingsTest::TearDown();
    }

    // The six default levels and the current index as stored fields.
    static std::string DefaultLevelsWithCurrent(int current)
    {
        // Only the names are given for each level. The index is whatever the test passes and may
        // be overruled by a stored preference.
        return R"("m_CurrentQuality": )" + std::to_string(current) +
               R"(, "m_QualitySettings": [{"name": "Fastest"}, {"name": "Fast"}, {"name": "Simple"},
                   {"name": "Good"}, {"name": "Beautiful"}, {"name": "Fantastic"}])";
    }

    // Empty at the start of each test, because the test framework makes a new fixture object for
    // each one.
    MemoryPreferenceStore m_Store;
    PreferenceStore* m_PreviousStore = nullptr;
    RecordingModules m_Modules;
    TextureModuleHooks* m_PreviousTextures = nullptr;
    MeshModuleHooks* m_PreviousRenderers = nullptr;
};

// Settings made from code, with no file behind them, must already hold the complete default table.
// Index 3 is the level named Good.
TEST_F(QualitySettingsTest, ResetBuildsTheSixDefaultLevelsWithGoodCurrent)
{
    QualitySettings* settings = MakeFromCode<QualitySettings>();
    ASSERT_NE(settings, nullptr);
    const QualitySettings::Levels& levels = settings->GetLevels();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(settings->GetCurrentIndex(), 3);
    struct Row
    {
        const char* name;
        int pixelLights, shadows, cascades, blendWeights, textureQuality, antiAliasing, vSync, budget;
        float shadowDistance, lodBias;
        bool softVegetation;
    };
    // One row for each level, from cheapest to most expensive. A changed default has to be changed
    // here too.
    const Row rows[] = {{"Fastest", 0, 0, 1, 1, 1, 0, 0, 4, 15.0f, 0.3f, false},
                        {"Fast", 0, 0, 1, 2, 0, 0, 0, 16, 20.0f, 0.4f, false},
                        {"Simple", 1, 1, 1, 2, 0, 0, 0, 64, 20.0f, 0.7f, false},
                        {"Good", 2, 2, 2, 2, 0, 0, 1, 256, 40.0f, 1.0f, true},
                        {"Beautiful", 3, 2, 2, 4, 0, 2, 1, 1024, 70.0f, 1.5f, true},
                        {"Fantastic", 4, 2, 4, 4, 0, 2, 1, 4096, 150.0f, 2.0f, true}};
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& level = levels[i];
        const Row& row = rows[i];
        EXPECT_EQ(level.name, row.name);
        EXPECT_EQ(level.pixelLightCount, row.pixelLights) << i;
        EXPECT_EQ(level.shadows, row.shadows) << i;
        EXPECT_EQ(level.shadowCascades, row.cascades) << i;
        EXPECT_EQ(level.blendWeights, row.blendWeights) << i;
        EXPECT_EQ(level.textureQuality, row.textureQuality) << i;
        EXPECT_EQ(level.antiAliasing, row.antiAliasing) << i;
        EXPECT_EQ(level.vSyncCount, row.vSync) << i;
        EXPECT_EQ(level.particleRaycastBudget, row.budget) << i;
        EXPECT_FLOAT_EQ(level.shadowDistance, row.shadowDistance) << i;
        EXPECT_FLOAT_EQ(level.lodBias, row.lodBias) << i;
        EXPECT_EQ(level.softVegetation, row.softVegetation) << i;
        // Soft particles are on only for the last two levels, Beautiful and Fantastic.
        EXPECT_EQ(level.softParticles, i >= 4) << i;
        // The shadow projection and the maximum LOD level are the same in all six, so they have no
        // column in the table.
        EXPECT_EQ(level.shadowProjection, 1) << i;
        EXPECT_EQ(level.maximumLODLevel, 0) << i;
    }
    EXPECT_EQ(levels[4].shadowResolution, 2);
    EXPECT_EQ(levels[3].anisotropicTextures, 1);
}

// Checks the bytes of a list with one level, then the names, versions and flags in the type tree.
// The name is left empty so that the level has a known size.
TEST_F(QualitySettingsTest, StreamLayoutAndTypeTree)
{
    QualitySettings* settings = Load<QualitySettings>(R"("m_CurrentQuality": 0, "m_StrippedMaximumLODLevel": 3,
        "m_QualitySettings": [{"name": "", "antiAliasing": 4, "softVegetation": true, "vSyncCount": 2,
        "particleRaycastBudget": 77}])");
    ASSERT_NE(settings, nullptr);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*settings);
    // The parts are the current index, the number of levels, one level of 64 bytes and the
    // stripped LOD level, 76 bytes in all.
    ASSERT_EQ(bytes.size(), 4u + 4 + 64 + 4);
    EXPECT_EQ(Int32At(bytes, 4), 1);        // one level
    // The level starts at 8, after the index and the count, so the second number is the offset
    // inside the level.
    EXPECT_EQ(Int32At(bytes, 8 + 40), 4);   // antiAliasing
    EXPECT_EQ(bytes[8 + 45], 1);            // softVegetation
    // The bool before it sits at 45 in the level, so 46 and 47 are padding and the int starts at
    // 48.
    EXPECT_EQ(Int32At(bytes, 8 + 48), 2);   // vSyncCount, after the alignment
    EXPECT_EQ(Int32At(bytes, 8 + 60), 77);  // particleRaycastBudget
    // This field follows the list, so its offset is 8 + 64 = 72 here and grows with the number of
    // levels.
    EXPECT_EQ(Int32At(bytes, 72), 3);       // m_StrippedMaximumLODLevel

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    settings->TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Version, 5);
    const TypeTree* level = TypeTree::FindByPath(tree, "m_QualitySettings.Array.data");
    ASSERT_NE(level, nullptr) << tree.DebugString();
    EXPECT_EQ(level->m_Type, "QualitySetting");
    EXPECT_EQ(level->m_Version, 2);
    const TypeTree* soft = TypeTree::FindByPath(tree, "m_QualitySettings.Array.data.softVegetation");
    ASSERT_NE(soft, nullptr);
    // Masked, so other flag bits do not matter, but both 0x800 and 0x1 have to be set.
    EXPECT_EQ(soft->m_MetaFlag & 0x801u, 0x801u);
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_CurrentQuality")->m_MetaFlag & 0x800u, 0x800u);
    // The 0x800 bit must be set on the current index and clear on this field, so the two are not
    // marked alike.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_StrippedMaximumLODLevel")->m_MetaFlag & 0x800u, 0u);
}

TEST_F(QualitySettingsTest, StoredLevelValuesAreClampedAfterLoading)
{
    struct Row
    {
        const char* field;
        const char* stored;
        // A float, so that one column serves integer and float fields alike.
        float expected;
    };
    // Anti-aliasing comes down to the next of 0, 2, 4 or 8, so 3 gives 2, 5 gives 4 and 1 gives 0.
    // Shadow cascades and blend weights do the same with 1, 2 and 4. The other fields are cut at
    // the ends of their range, such as 12 to 10 for textureQuality.
    const Row rows[] = {
        {"antiAliasing", "3", 2},     {"antiAliasing", "5", 4},       {"antiAliasing", "16", 8},
        {"antiAliasing", "1", 0},     {"antiAliasing", "8", 8},       {"shadowCascades", "3", 2},
        {"shadowCascades", "0", 1},   {"shadowCascades", "9", 4},     {"blendWeights", "3", 2},
        {"textureQuality", "12", 10}, {"textureQuality", "-1", 0},    {"maximumLODLevel", "9", 7},
        {"lodBias", "-1.0", 0},       {"lodBias", "0.5", 0.5f},       {"pixelLightCount", "-3", 0},
        {"shadows", "5", 2},          {"shadowResolution", "4", 3},   {"shadowProjection", "-1", 0},
        {"shadowDistance", "-2", 0},  {"anisotropicTextures", "7", 3}, {"vSyncCount", "3", 2},
    };
    for (const Row& row : rows)
    {
        // Builds a list of one level with a single field set, so each row tests one clamp by
        // itself.
        QualitySettings* settings = Load<QualitySettings>(std::string(R"("m_QualitySettings": [{")") + row.field +
                                                          R"(": )" + row.stored + "}]");
        ASSERT_NE(settings, nullptr) << row.field;
        ASSERT_EQ(settings->GetLevels().size(), 1u);
        const QualitySetting& level = settings->GetLevels()[0];
        const std::string field = row.field;
        // A field name not matched above falls through to vSyncCount, so a new field in the rows
        // needs its own branch here.
        const float value = field == "antiAliasing"          ? level.antiAliasing
                            : field == "shadowCascades"      ? level.shadowCascades
                            : field == "blendWeights"        ? level.blendWeights
                            : field == "textureQuality"      ? level.textureQuality
                            : field == "maximumLODLevel"     ? level.maximumLODLevel
                            : field == "lodBias"             ? level.lodBias
                            : field == "pixelLightCount"     ? level.pixelLightCount
                            : field == "shadows"             ? level.shadows
                            : field == "shadowResolution"    ? level.shadowResolution
                            : field == "shadowProjection"    ? level.shadowProjection
                            : field == "shadowDistance"      ? level.shadowDistance
                            : field == "anisotropicTextures" ? level.anisotropicTextures
                                                             : level.vSyncCount;
        EXPECT_FLOAT_EQ(value, row.expected) << row.field << " " << row.stored;
        EXPECT_EQ(settings->GetCurrentIndex(), 0); // stored 3, clamped to the one level
    }
}

// A stored empty list is replaced by one default level, so there is a current level to read. The
// stored index 3 is then past the end and becomes 0.
TEST_F(QualitySettingsTest, AnEmptyListIsTheOneLevelGood)
{
    QualitySettings* settings = Load<QualitySettings>(R"("m_CurrentQuality": 3, "m_QualitySettings": [])");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetLevels()[0].name, "Good");
    // The budget is compared as well, to show that the values of Good were filled in and not just
    // its name.
    EXPECT_EQ(settings->GetLevels()[0].particleRaycastBudget, 256);
    EXPECT_EQ(settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, PreferenceChoosesTheLevelWithinTheList)
{
    struct Row
    {
        const char* stored; // "" none, "f" a float value
        int value, expected;
    };
    // Only an integer preference counts. It is clamped to the six levels, so 9 gives 5 and -1
    // gives 0, and a stored 0 is a real choice, not a missing one. With no value, a float or a
    // string, the index from the file stays. That index is 2, which no integer row expects, so the
    // two cases cannot be confused.
    for (const Row& row : {Row{"", 0, 2}, Row{"i", 9, 5}, Row{"i", -1, 0}, Row{"i", 4, 4}, Row{"i", 0, 0},
                           Row{"f", 1, 2}, Row{"s", 1, 2}})
    {
        // Removes the value of the row before, whatever its type was.
        m_Store.DeleteKey(QualitySettings::kPreferenceKey);
        if (row.stored[0] == 'i')
            m_Store.SetInt(QualitySettings::kPreferenceKey, row.value);
        else if (row.stored[0] == 'f')
            m_Store.SetFloat(QualitySettings::kPreferenceKey, float(row.value));
        else if (row.stored[0] == 's')
            m_Store.SetString(QualitySettings::kPreferenceKey, "1");
        QualitySettings* settings = Load<QualitySettings>(DefaultLevelsWithCurrent(2));
        ASSERT_NE(settings, nullptr);
        settings->PostLoad(0);
        EXPECT_EQ(settings->GetCurrentIndex(), row.expected) << row.stored << " " << row.value;
    }
    // The preference is only read.
    m_Store.DeleteKey(QualitySettings::kPreferenceKey);
    QualitySettings* settings = Load<QualitySettings>(DefaultLevelsWithCurrent(4));
    settings->PostLoad(0);
    // The level in use was 4 and the store is still empty, so loading does not save the level as a
    // preference.
    EXPECT_TRUE(m_Store.IsEmpty());
}

// Level B is current and level A gives no values, so the pushed numbers can be traced to B.
TEST_F(QualitySettingsTest, ApplySettingsPushesTheCurrentLevelToTheModules)
{
    QualitySettings* settings = Load<QualitySettings>(R"("m_CurrentQuality": 1, "m_StrippedMaximumLODLevel": 2,
        "m_QualitySettings": [{"name": "A"}, {"name": "B", "anisotropicTextures": 2, "textureQuality": 3,
        "lodBias": 1.5, "maximumLODLevel": 0, "shadowDistance": 25}])");
    ASSERT_NE(settings, nullptr);
    // Calls made while loading do not count; only those from PostLoad are compared.
    m_Modules.calls.clear();
    settings->PostLoad(0);
    // The order is part of the check. The texture limit is pushed with a reload, and the LOD level
    // is the larger of the level's own 0 and the stripped 2.
    EXPECT_EQ(m_Modules.calls, (std::vector<std::string>{"aniso 2", "limit 3 reload", "bias 1.500000", "maxlod 2"}));

    // A level above the stripped one keeps its own.
    settings->m_QualitySettings[1].maximumLODLevel = 5;
    m_Modules.calls.clear();
    // The level's own 5 is now above the stripped 2, so 5 is pushed. The level is edited in place,
    // and nothing is pushed until this call.
    settings->ApplySettings();
    EXPECT_EQ(m_Modules.calls.back(), "maxlod 5");
    // Shadow distance is read from the current level on request; it was not among the pushed calls
    // above.
    EXPECT_FLOAT_EQ(settings->GetShadowDistance(), 25.0f);
}

TEST_F(QualitySettingsTest, AListLeftEmptyByTheLoaderGetsGoodBeforeItIsApplied)
{
    QualitySettings* settings = Load<QualitySettings>(R"("m_QualitySettings": [])");
    ASSERT_NE(settings, nullptr);
    // Loading has already replaced the empty list, so it is emptied again by hand to reach
    // PostLoad with no levels.
    settings->m_QualitySettings.clear();
    m_Modules.calls.clear();
    settings->PostLoad(0);
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetCurrent().name, "Good");
    // Good has an anisotropic mode of 1, so this first push shows that the level was added before
    // the settings were applied.
    EXPECT_EQ(m_Modules.calls.front(), "aniso 1");
}
} // namespace
