// Textures read by the preload thread during an asynchronous level load reach
// the device through the texture module's hand-over list: each is uploaded
// exactly once, on the main thread, and an unreadable one keeps no CPU copy.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Player/Tests/LevelTestSupport.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace preloadtextureuploadtests
{
// Forwards to the module's hooks. When asked to, it orders one step of the
// player against the preload thread: the thread begins its read only after
// the step's hand-over of queued uploads, and the step goes on to integrate
// only once the thread has read the shared assets and asked for their
// integration. The thread's textures are then queued between the step's
// hand-over and its integration of what was read.
class InterleavingTextureHooks final : public TextureModuleHooks
{
public:
    explicit InterleavingTextureHooks(TextureModuleHooks& module) : m_Module(module) {}

    // Set before the load is queued.
    bool holdFirstStep = false;
    // The level load began its read off the main thread (on the preload thread).
    std::atomic<bool> readOnAnotherThread{false};

    void CreateTemporaryRenderTexturePool() override { m_Module.CreateTemporaryRenderTexturePool(); }
    void DestroyTemporaryRenderTexturePool() override { m_Module.DestroyTemporaryRenderTexturePool(); }
    void ReleaseUnusedTemporaryRenderTextures(int age) override { m_Module.ReleaseUnusedTemporaryRenderTextures(age); }
    void ReleaseAllTemporaryRenderTextures() override { m_Module.ReleaseAllTemporaryRenderTextures(); }
    void UpdateProceduralTextureQueue(bool force) override { m_Module.UpdateProceduralTextureQueue(force); }
    bool IsProceduralTextureQueueBusy() override { return m_Module.IsProceduralTextureQueueBusy(); }
    void GenerateProceduralTextures(LoadProgress& progress) override { m_Module.GenerateProceduralTextures(progress); }
    void ReleaseProceduralMaterials() override { m_Module.ReleaseProceduralMaterials(); }
    void SetAnisotropicMode(int mode, bool force) override { m_Module.SetAnisotropicMode(mode, force); }
    void SetMasterTextureLimit(int limit, bool reload) override { m_Module.SetMasterTextureLimit(limit, reload); }
    void InitializeBuiltinTextures() override { m_Module.InitializeBuiltinTextures(); }
    Texture* CreateLowerResBlitTexture() override { return m_Module.CreateLowerResBlitTexture(); }

    // The loading thread, first thing in the level load's read.
    void BeginProceduralTexturesLevelLoad() override
    {
        if (!CurrentThreadIsMainThread())
            readOnAnotherThread.store(true);
        if (holdFirstStep)
            WaitUntil([this] { return m_HandedOver.load(); });
        m_Module.BeginProceduralTexturesLevelLoad();
    }
    void UpdateThreadedTextureUploads() override
    {
        m_Module.UpdateThreadedTextureUploads();
        if (!holdFirstStep || m_HandedOver.load())
            return;
        m_HandedOver.store(true);
        WaitUntil([] { return GetPersistentManager().IsIntegrationRequested(); });
    }

private:
    // Bounded, so that a load that goes otherwise cannot hang the test; the
    // counts then judge the load as it went.
    template<class Condition>
    static void WaitUntil(Condition condition)
    {
        for (int i = 0; i < 20000 && !condition(); ++i)
            Thread::Sleep(0.001);
    }

    std::atomic<bool> m_HandedOver{false};
private:
    TextureModuleHooks& m_Module;
};

enum class TexturesIn
{
    kLevelFile,
    kSharedAssets,
};

struct LoadCase
{
    const char* name;
    TexturesIn place;
    bool queuedBetweenHandOverAndIntegration;
    bool preloadThread = true; // false: the default queue loads on the main thread
};

// An 8x8 gradient, written as a PNG source for the content builder.
void WriteSourcePNG(const std::string& path)
{
    Image image(8, 8, kTexFormatRGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            UInt8* at = image.GetData() + y * image.GetRowBytes() + x * 4;
            at[0] = UInt8(x * 30), at[1] = UInt8(y * 30), at[2] = 90, at[3] = 255;
        }
    ASSERT_TRUE(WriteImageToPNGFile(image, EngineString(path.c_str())));
}

// The readable and the unreadable texture, as builder objects from id on.
std::string TextureObjects(const std::string& png, int id)
{
    return "{\"class\": \"Texture2D\", \"id\": " + std::to_string(id) + ", \"png\": \"" + png +
           "\", \"fields\": {\"m_Name\": \"Readable\", \"m_IsReadable\": true}},\n"
           "{\"class\": \"Texture2D\", \"id\": " + std::to_string(id + 1) + ", \"png\": \"" + png +
           "\", \"fields\": {\"m_Name\": \"Unreadable\", \"m_IsReadable\": false}}";
}

std::string Level(const std::string& extraObjects)
{
    std::string text = R"({"objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "Root", "m_IsActive": true, "m_Component": [[4, 2]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}})";
    if (!extraObjects.empty())
        text += ",\n" + extraObjects;
    return text + "]}";
}

Texture2D* FindTexture(const char* name)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kTexture2DClassID, &ids, true);
    for (SInt32 id : ids)
        if (Object* object = Object::IDToPointer(id); object != nullptr && std::strcmp(object->GetName(), name) == 0)
            return static_cast<Texture2D*>(object);
    return nullptr;
}

class PreloadTextureUploadTest : public leveltest::LevelEngineTest, public testing::WithParamInterface<LoadCase>
{
protected:
    void SetUp() override
    {
        DeclareTexturesClasses(); // the module's classes and its player hooks
        leveltest::LevelEngineTest::SetUp();
        m_TextureState = std::make_unique<texturetest::TextureStateGuard>();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        gGraphicsCaps.npotTextureLevel = 2;
        for (bool& supported : gGraphicsCaps.supportsTextureFormat)
            supported = true;
        (*m_Device)->onRecord = [this](const RecordedCall&) {
            if (!CurrentThreadIsMainThread())
                m_OffMainThreadCalls.fetch_add(1);
        };
        m_ModuleHooks = &GetTextureModuleHooks();
        m_Hooks = std::make_unique<InterleavingTextureHooks>(*m_ModuleHooks);
        SetTextureModuleHooks(m_Hooks.get());

        BuildSettings& settings = GetBuildSettings();
        m_SavedLevels = settings.m_Levels;
        settings.m_Levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Game.scene"};
        settings.PostLoad(0);
        m_SourcePNG = leveltest::DataPath("preload-texture-source.png");
        WriteSourcePNG(m_SourcePNG);
    }
    void TearDown() override
    {
        // The load's textures go (and give their device textures back) while the device is installed.
        leveltest::LevelEngineTest::TearDown();
        GetBuildSettings().m_Levels = m_SavedLevels;
        GetBuildSettings().PostLoad(0);
        SetTextureModuleHooks(m_ModuleHooks);
        m_Hooks.reset();
        m_Device.reset();
        m_TextureState.reset();
        DeleteFileOrDirectory(EngineString(m_SourcePNG.c_str()));
    }

    RecordingGfxDevice& Device() { return **m_Device; }
    size_t UploadsOf(TextureID texture)
    {
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "%g,", double(texture));
        size_t count = 0;
        for (const RecordedCall& call : Device().GetCalls())
            count += call.name == "UploadTexture2D" && call.arguments.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::unique_ptr<texturetest::TextureStateGuard> m_TextureState;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<InterleavingTextureHooks> m_Hooks;
    TextureModuleHooks* m_ModuleHooks = nullptr;
    std::atomic<int> m_OffMainThreadCalls{0};
    std::vector<EngineString> m_SavedLevels;
    std::string m_SourcePNG;
};

TEST_P(PreloadTextureUploadTest, EachTextureUploadsOnceOnTheMainThread)
{
    const LoadCase& c = GetParam();
    const bool shared = c.place == TexturesIn::kSharedAssets;
    WriteDataFile("level0", Level(shared ? "" : TextureObjects(m_SourcePNG, 3)));
    if (shared)
        WriteDataFile("sharedassets1.assets",
                      std::string("{\"objects\": [\n") + TextureObjects(m_SourcePNG, 2) + "]}");
    ASSERT_EQ(FindTexture("Readable"), nullptr); // the builder's own objects are gone
    Device().ClearCalls();
    m_Hooks->holdFirstStep = c.queuedBetweenHandOverAndIntegration;

    LogCapture log;
    if (c.preloadThread)
        GetPreloadManager(); // installs the preload thread in place of the default queue
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, true, false);
    ASSERT_NE(operation, nullptr);
    // As the player loop steps it; a load that never ends is left to the runner's timeout.
    while (c.preloadThread && !operation->IsDone())
        GetPreloadManager().UpdatePreloadingSingleStep(false);
    EXPECT_TRUE(operation->IsDone());
    // A few frames more: an upload still queued would go out in one of them.
    for (int i = 0; i < 5; ++i)
        GetPreloadManager().UpdatePreloadingSingleStep(false);
    operation->Release();
    EXPECT_EQ(texturetest::CountLoggedErrors(log), 0);
    EXPECT_EQ(m_Hooks->readOnAnotherThread.load(), c.preloadThread);

    Texture2D* readable = FindTexture("Readable");
    Texture2D* unreadable = FindTexture("Unreadable");
    ASSERT_NE(readable, nullptr);
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(UploadsOf(readable->GetTextureID()), 1u);
    EXPECT_EQ(UploadsOf(unreadable->GetTextureID()), 1u);
    EXPECT_EQ(Device().CountCalls("UploadTexture2D"), 2u); // no unscaled copies at power-of-two sizes
    EXPECT_TRUE(readable->IsUploaded());
    EXPECT_TRUE(unreadable->IsUploaded());
    EXPECT_EQ(Texture2D::GetPendingUploadCount(), 0u);
    EXPECT_NE(readable->GetRawImageData(), nullptr);
    EXPECT_EQ(unreadable->GetRawImageData(), nullptr);
    EXPECT_EQ(m_OffMainThreadCalls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, PreloadTextureUploadTest,
    testing::Values(LoadCase{"LevelFile", TexturesIn::kLevelFile, false},
                    LoadCase{"SharedAssets", TexturesIn::kSharedAssets, false},
                    LoadCase{"SharedAssetsQueuedBetweenHandOverAndIntegration", TexturesIn::kSharedAssets, true},
                    LoadCase{"SharedAssetsWithoutPreloadThread", TexturesIn::kSharedAssets, false, false}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });
} // namespace preloadtextureuploadtests
