// The camera's render entry on the recording device: refusals, clears, the
// built-in values, what every render releases, the script-driven render's
// saved device state, depth texture slots and the stereo render.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// What the forward loop's opaque run saw, and what it leaves for the render's
// end. The run begins with the camera's clear, which the recording device
// sees as the one clear scissored to the camera's rectangle.
struct RenderProbe
{
    std::vector<float> eyeOffsets; // element 12 of the loop's view matrix per run
    Shader* queueForError = nullptr;
    bool grab = false;
    RenderTexture* lend = nullptr;
};
// SetUp resets this global, so that no test sees the settings or offsets of the one before it.
RenderProbe g_RenderProbe;

// Called from the recording hook in SetUp, in the middle of a render, so what it queues, grabs or
// lends is there for the end of that same render to deal with. Element 12 is the view's x
// translation, which the stereo test compares between the eyes.
void ProbeOpaqueRun(RenderLoop& loop)
{
    g_RenderProbe.eyeOffsets.push_back(loop.worldToCamera.m_Data[12]);
    if (g_RenderProbe.queueForError != nullptr)
        Shader::AddToErrorShaderQueue(g_RenderProbe.queueForError);
    if (g_RenderProbe.grab)
    {
        ShaderKit::Pass* grab = ShaderKit::Pass::Create(ShaderKit::kPassGrab);
        ShaderKit::PropertySheet sheet;
        grab->ApplyPass(0, sheet, nullptr);
        grab->Release();
    }
    // Handing the texture to the loop makes the loop's cleanup responsible for returning it to the
    // pool.
    if (g_RenderProbe.lend != nullptr)
        RenderLoop::AddTempRenderTexture(loop, g_RenderProbe.lend);
}

// Runs the test's action on "OnPreRender" of its game object.
class PreRenderProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(PreRenderProbe, Behaviour, 221)
public:
    PreRenderProbe(MemLabelId label, int mode) : Behaviour(label, mode) {}
    static void InitializeClass()
    {
        // The handler is registered under this class's ID, which is what makes the static_cast in
        // PreRender valid.
        RegisterMessageHandler(kClassID, kOnPreRender, &PreRender, kMessageParameterNone);
    }
    static void PreRender(Object& receiver, int, MessageData&)
    {
        PreRenderProbe& probe = static_cast<PreRenderProbe&>(receiver);
        // Calling an empty std::function throws, and the refusal test empties this one before its
        // second render.
        if (probe.onPreRender)
            probe.onPreRender();
    }
    std::function<void()> onPreRender;
};
IMPLEMENT_OBJECT_CLASS_INLINE(PreRenderProbe)
scenetest::SceneTestClass<PreRenderProbe> s_PreRenderProbeClass;

const char* const kRenderTestErrorShader =
    "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Color (1,0,1,1) } } Fallback Off }";

// Takes the place of the built-in resources once LoadErrorShader installs it. It answers for one
// class and file name together and returns null for other requests. It does not own the shader:
// TearDown destroys it.
class RenderTestResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        if (classID == kShaderClassID && std::string(fileName) == "Internal-ErrorShader.shader")
            return errorShader;
        return nullptr;
    }
    Shader* errorShader = nullptr;
};

class RenderTestLinearSpace final : public ActiveColorSpaceHooks
{
public:
    bool HasSRGBSupport() override { return true; }
    int GetPlayerColorSpace() override { return 1; }
};

class StereoScreen final : public ScreenManager
{
public:
    bool IsStereoscopic() const override { return true; }
};

class CameraRenderTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        CreateCameraManager();
        // Read before the change, so that TearDown can put the manager's window back.
        m_SavedWindow = GetCameraManager().GetWindowRect();
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        g_RenderProbe = RenderProbe();
        // The recording device goes in before the camera is made and TearDown removes it last, so
        // it is still there when the test's objects are destroyed.
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        GameObject& go = MakeGameObject("Camera");
        m_Camera = &AddComponent<Camera>(go);
        // The scissor tells the camera's own clear from other clears. The hook captures this and
        // reads m_Camera, so TearDown has to drop it before the camera is destroyed.
        Device().onRecord = [this](const RecordedCall& call) {
            if (call.name == "Clear" && Device().IsScissorEnabled())
                ProbeOpaqueRun(m_Camera->GetRenderLoop());
        };
        m_Camera->SetRenderingPathSetting(kRenderPathForward);
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        Device().onRecord = nullptr;
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
        DestroyTempRenderTexturePool();
        // The camera and the other test objects go before the shaders they may still refer to.
        // Shaders from MakeShader have a list of their own and are destroyed one by one.
        DestroyObjects();
        for (Shader* shader : m_Shaders)
            DestroyObjectChecked(shader);
        // errorShader is set in LoadErrorShader, so this branch undoes that call. In the other
        // tests m_SavedResources is still null and must not be installed as the hooks.
        if (m_Resources.errorShader != nullptr)
        {
            DestroyObjectChecked(m_Resources.errorShader);
            Shader::CleanupErrorShader();
            Shader::CleanupErrorShaderQueue();
            SetBuiltinResourceHooks(m_SavedResources);
        }
        SetActiveColorSpaceHooks(nullptr);
        GetCameraManager().SetWindowRect(m_SavedWindow);
        m_Device.reset();
    }
    void RunFrame() override {}

    RecordingGfxDevice& Device() { return **m_Device; }
    // Returns the argument strings of the calls with this name, in the order they were recorded,
    // and an empty list when there were none.
    std::vector<std::string> Calls(const char* name)
    {
        std::vector<std::string> out;
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == name)
                out.push_back(call.arguments);
        return out;
    }
    // The shader joins m_Shaders, so TearDown destroys it and a test must not do so itself.
    Shader* MakeShader(const char* text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString(text));
        m_Shaders.push_back(shader);
        return shader;
    }
    void LoadErrorShader()
    {
        // The old hooks are noted before they are replaced, and the shader has its script before
        // Shader::LoadErrorShader asks for the resource.
        m_SavedResources = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Resources);
        m_Resources.errorShader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Resources.errorShader->SetScript(EngineString(kRenderTestErrorShader));
        Shader::LoadErrorShader();
    }
    // A culled, valid results record for the camera.
    void RenderOnce(int flags = kRenderFlagSetRenderTarget)
    {
        CameraCullingResults results;
        m_Camera->Cull(results);
        // An ASSERT in a helper returns from the helper alone: the render is skipped, but the
        // calling test goes on to its own checks.
        ASSERT_TRUE(results.isValid);
        m_Camera->Render(results, flags);
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    Camera* m_Camera = nullptr;
    std::vector<Shader*> m_Shaders;
    RenderTestResources m_Resources;
    BuiltinResourceHooks* m_SavedResources = nullptr;
    Rectf m_SavedWindow;
};

TEST_F(CameraRenderTest, ARenderInsideItsOwnRenderIsRefused)
{
    PreRenderProbe& probe = AddComponent<PreRenderProbe>(*m_Camera->GetGameObject());
    int inner = 0;
    probe.onPreRender = [&] {
        // The outer render sends the message once. Were the inner render not refused, it would
        // send the message again: the count would reach 2, and this return would end the
        // recursion.
        if (inner++ > 0)
            return;
        CameraCullingResults results;
        m_Camera->Cull(results); // culling is not rendering: it runs
        EXPECT_TRUE(results.isValid);
        m_Camera->Render(results, kRenderFlagSetRenderTarget);
    };
    LogCapture log;
    RenderOnce();
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning); // its text: CameraComponentTests' message table
    EXPECT_EQ(g_RenderProbe.eyeOffsets.size(), 1u) << "only the outer render draws";
    EXPECT_FALSE(m_Camera->GetIsRendering());
    // The next render runs as usual.
    probe.onPreRender = nullptr;
    // One run from before plus one now makes 2, so the refused call has not left the camera stuck
    // in its rendering state.
    RenderOnce();
    EXPECT_EQ(g_RenderProbe.eyeOffsets.size(), 2u);
}

TEST_F(CameraRenderTest, ClearMasksFollowTheClearFlags)
{
    // The lowest bit of the mask is colour: a depth-only camera clears 6, which is 7 without it.
    // colorOnly keeps just that bit, so a solid colour gives 7 & 1 = 1, and depth only gives 6 & 1
    // = 0, for which no clear is issued. The value 9, which has no name here, clears like the
    // skybox and the solid colour.
    const struct
    {
        UInt32 clearFlags;
        bool colorOnly;
        const char* expected; // the device clear's mask, or null for none
    } cases[] = {
        {kCameraClearSkybox, false, "7"},     {kCameraClearSolidColor, false, "7"}, {kCameraClearDepthOnly, false, "6"},
        {kCameraClearNothing, false, nullptr}, {9, false, "7"},                    {kCameraClearSolidColor, true, "1"},
        {kCameraClearDepthOnly, true, nullptr},
    };
    for (const auto& c : cases)
    {
        m_Camera->SetClearFlags(c.clearFlags);
        Device().ClearCalls();
        m_Camera->Clear(c.colorOnly);
        const std::vector<std::string> clears = Calls("Clear");
        if (c.expected == nullptr)
        {
            EXPECT_TRUE(clears.empty()) << c.clearFlags << " " << c.colorOnly;
            continue;
        }
        ASSERT_EQ(clears.size(), 1u) << c.clearFlags;
        // The recorded arguments form one string that begins with the mask, so the text before the
        // first comma is compared.
        EXPECT_EQ(clears[0].substr(0, clears[0].find(',')), c.expected) << c.clearFlags << " " << c.colorOnly;
        // Scissored to the render rectangle, then the scissor goes.
        EXPECT_EQ(Calls("SetScissorRect").size(), 1u);
        EXPECT_EQ(Calls("DisableScissor").size(), 1u);
    }
}

TEST_F(CameraRenderTest, LinearColourSpaceClearsWithTheLinearColour)
{
    // The colour-space query wants some manager in the player-settings slot.
    GameManager* previous = static_cast<GameManager*>(GetManagerPtrFromContext(kPlayerSettingsSlot));
    // The slot is filled when it is empty. The end of the test puts previous back, null included,
    // so the slot does not go on pointing at an object of this test.
    if (previous == nullptr)
        SetManagerPtrInContext(kPlayerSettingsSlot, &MakeObject<GraphicsSettings>());
    RenderTestLinearSpace linear;
    SetActiveColorSpaceHooks(&linear);
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    Device().ClearCalls();
    m_Camera->Clear(false);
    const std::vector<std::string> clears = Calls("Clear");
    ASSERT_EQ(clears.size(), 1u);
    // The colour goes through the sRGB curve: ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.214041. Alpha
    // stays at 1.
    EXPECT_EQ(clears[0], "7, 0.214041, 0.214041, 0.214041, 1, 1, 0");
    // linear is a local object, so the hooks must let go of it before the test returns.
    SetActiveColorSpaceHooks(nullptr);
    SetManagerPtrInContext(kPlayerSettingsSlot, previous);
}

TEST_F(CameraRenderTest, BuiltInValuesOfTheCamera)
{
    m_Camera->SetNear(0.3f);
    m_Camera->SetFar(1000.0f);
    m_Camera->SetCameraShaderProps();
    const BuiltinShaderParamValues& params = Device().GetBuiltinParamValues();
    const Vector4f z = params.GetVectorParam(kShaderVecZBufferParams);
    // With near 0.3 and far 1000 the ratio far / near is 3333.333. x is 1 minus that ratio and y
    // is the ratio. z and w are x and y divided by far, so z is -3332.333 / 1000 = -3.332333.
    EXPECT_NEAR(z.x, -3332.333f, 0.01f);
    EXPECT_NEAR(z.y, 3333.333f, 0.01f);
    EXPECT_NEAR(z.z, -3.332333f, 1e-4f);
    EXPECT_NEAR(z.w, 3.333333f, 1e-4f);
    const Vector4f projection = params.GetVectorParam(kShaderVecProjectionParams);
    // The last three values are near, far and 1 / far = 0.001.
    EXPECT_EQ(projection, Vector4f(1.0f, 0.3f, 1000.0f, 0.001f));
    const Vector4f grey = params.GetVectorParam(FindBuiltinVectorParam("velmo_ColorSpaceGrey"));
    EXPECT_EQ(grey, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // Delta times are kept within [0.005, 0.2].
    const Vector4f delta = params.GetVectorParam(kShaderVecDeltaTime);
    EXPECT_GE(delta.x, 0.005f);
    EXPECT_LE(delta.x, 0.2f);
    EXPECT_FLOAT_EQ(delta.y, 1.0f / delta.x);
}

TEST_F(CameraRenderTest, EveryRenderSwitchesQueuedShadersAndReturnsWhatItLent)
{
    LoadErrorShader();
    Shader* failing = MakeShader("Shader \"RenderTest/Failing\" { SubShader { Pass { Color (1,1,1,1) } } }");
    // Without this check the false after the render could come from a shader that had failed to
    // load.
    ASSERT_TRUE(failing->IsSupported());
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    // Counted before the loan below, so that an equal count after the render means the buffer has
    // gone back.
    const size_t lentBefore = pool->GetLentCount();
    g_RenderProbe.queueForError = failing;
    g_RenderProbe.grab = true;
    g_RenderProbe.lend = pool->GetTempBuffer(16, 16, 0, kRTFormatARGB32);
    RenderOnce();
    ASSERT_EQ(g_RenderProbe.eyeOffsets.size(), 1u);
    // The probe queued this shader during the opaque run. The queue is worked through before the
    // render returns, and a shader switched to the error shader reports itself as not supported.
    EXPECT_FALSE(failing->IsSupported());
    EXPECT_EQ(ShaderKit::GetUnnamedGrabTexture(), nullptr);
    EXPECT_EQ(pool->GetLentCount(), lentBefore);
    EXPECT_FALSE(m_Camera->GetIsRendering());
}

TEST_F(CameraRenderTest, AnIntermediateTargetStartsFromTheTargetWhenTheCameraKeepsItsContents)
{
    const GraphicsCaps savedCaps = gGraphicsCaps;
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.npotRenderTextureLevel = 2;
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    SetManagerPtrInContext(kScriptMapperSlot, mapper);
    Shader* copy = MakeShader("Shader \"Hidden/BlitCopy\" { SubShader { Pass { Color (1,1,1,1) } } }");
    // The copy looks its shader up by name through the script mapper, so the test's mapper has to
    // know this one.
    mapper->m_Shaders.Add(PPtr<Shader>(copy), copy->GetShaderName());

    RenderTexture& target = MakeObject<RenderTexture>();
    target.SetWidth(64);
    target.SetHeight(32);
    m_Camera->SetTargetTexture(&target);
    ImageFilter filter;
    filter.component = m_Camera;
    filter.renderFunction = [](Object*, Object*, Object*) {};
    filter.afterOpaque = true; // the camera now needs an intermediate target
    m_Camera->AddImageFilter(filter);
    GetCameraManager().SetCurrentCamera(m_Camera);
    // A camera that does not clear colour needs what the target already holds, so one copy fills
    // the intermediate target first. A solid colour clear covers that content, and nothing is
    // copied.
    const struct
    {
        UInt32 clearFlags;
        size_t copies;
    } cases[] = {{kCameraClearDepthOnly, 1}, {kCameraClearNothing, 1}, {kCameraClearSolidColor, 0}};
    for (const auto& c : cases)
    {
        m_Camera->SetClearFlags(c.clearFlags);
        Device().ClearCalls();
        m_Camera->SetupRender(kRenderFlagPrepareImageFilters); // no binding: the recording device makes no textures
        RenderTexture* current = m_Camera->GetCurrentTargetTexture();
        EXPECT_NE(current, nullptr) << c.clearFlags;
        EXPECT_NE(current, &target) << c.clearFlags;
        EXPECT_EQ(Device().CountCalls("ImmediateBegin"), c.copies) << c.clearFlags;
        // Gives this case's temporary target back before the next case sets up its own.
        RenderLoop::CleanupAfterRendering(m_Camera->GetRenderLoop());
    }
    m_Camera->RemoveImageFilter(filter);
    // The camera and the active slot let go of the target before TearDown destroys it. The blit
    // material goes too, because it was made from a shader that belongs to this test.
    m_Camera->SetTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
    if (Material* material = GetBlitCopyMaterial())
        DestroyObjectChecked(material);
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
    DestroyObjectChecked(mapper);
    gGraphicsCaps = savedCaps;
}

TEST_F(CameraRenderTest, AnEnabledFlareLayerDrawsTheFlaresAfterTheScene)
{
    static Flare s_Flare;
    // The flare is static so that the resolver, a lambda without captures, can name it. The reset
    // drops elements left by an earlier run in the same process.
    s_Flare = Flare();
    s_Flare.elements.push_back(FlareElement());
    s_Flare.elements.back().size = 1.0f;
    SetFlareResolver([](SInt32 id) -> Flare* { return id == 42 ? &s_Flare : nullptr; });
    Shader* shader = MakeShader("Shader \"Hidden/Internal-Flare\" { SubShader { Pass { Color (1,1,1,1) } } }");
    Material* material = Material::CreateForShader(shader, 13);
    FlareManager& flares = FlareManager::Get();
    Material* savedMaterial = flares.GetMaterial();
    flares.ClearForTests();
    flares.SetMaterialForTests(material);
    FlareLayer& layer = AddComponent<FlareLayer>(*m_Camera->GetGameObject());
    // In front of the camera, which looks along +z from the origin.
    flares.UpdateFlare(flares.AddFlare(), 42, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 3.0f, 1u, 6u);
    // A flare needs an enabled layer and a render without a replacement shader. Nothing else in
    // this scene draws dynamic geometry, so the number of drawn chunks is the number of flare
    // draws.
    const struct
    {
        const char* what;
        bool layerEnabled;
        bool replacement;
        size_t draws;
    } cases[] = {{"enabled layer", true, false, 1}, {"disabled layer", false, false, 0}, {"replacement", true, true, 0}};
    for (const auto& c : cases)
    {
        layer.SetEnabled(c.layerEnabled);
        CameraCullingResults results;
        m_Camera->Cull(results);
        if (c.replacement)
            results.replacementShader = shader;
        Device().ClearCalls();
        m_Camera->Render(results, kRenderFlagSetRenderTarget);
        EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), c.draws) << c.what;
    }
    // The resolver and the flare manager are shared between tests, so both are put back, and the
    // manager drops the material before it is destroyed.
    SetFlareResolver(nullptr);
    flares.SetMaterialForTests(savedMaterial);
    flares.ClearForTests();
    DestroyObjectChecked(material);
}

TEST_F(CameraRenderTest, DepthTextureSlotsAreEmptyAfterTheRender)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    const size_t lentBefore = pool->GetLentCount();
    // A texture left in a slot goes back once, and the slot forgets it.
    m_Camera->GetDepthTextureSlot() = pool->GetTempBuffer(16, 16, 1, kRTFormatDepth);
    m_Camera->SetDepthTextureMode(kCameraDepthTextureBit | kCameraDepthNormalsTextureBit);
    RenderOnce();
    EXPECT_EQ(m_Camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(m_Camera->GetDepthNormalsTexture(), nullptr);
    EXPECT_EQ(pool->GetLentCount(), lentBefore);
    // Were the old pointer still in its slot, this render would release the texture a second time.
    // The unchanged count shows that it does not.
    RenderOnce();
    EXPECT_EQ(pool->GetLentCount(), lentBefore);
}

TEST_F(CameraRenderTest, AScriptDrivenRenderPutsTheDeviceBack)
{
    GfxDevice& device = Device();
    device.SetViewport(1, 2, 30, 40);
    Matrix4x4f view, world, projection;
    // Scales of 2, 3 and 4 give the three matrices different first elements, so element 0 is
    // enough to tell them apart.
    view.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    world.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    projection.SetScale(Vector3f(4.0f, 4.0f, 4.0f));
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
    // With no current camera beforehand, the render has to leave null behind and not the camera it
    // used.
    GetCameraManager().SetCurrentCamera(nullptr);

    m_Camera->SetEnabled(false); // a script render draws a disabled camera too
    m_Camera->StandaloneRender(0, nullptr, EngineString());
    EXPECT_EQ(g_RenderProbe.eyeOffsets.size(), 1u);
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{1, 2, 30, 40}));
    EXPECT_EQ(Matrix4x4f(view).m_Data[0], device.GetViewMatrix()[0]);
    EXPECT_EQ(world.m_Data[0], device.GetWorldMatrix()[0]);
    EXPECT_EQ(projection.m_Data[0], device.GetProjectionMatrix()[0]);
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), nullptr);
    EXPECT_FALSE(device.IsInsideFrame());

    // Keeping the state (flag 8): the camera's own matrices stay.
    m_Camera->StandaloneRender(kRenderFlagDontRestoreState, nullptr, EngineString());
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), m_Camera);
}

TEST_F(CameraRenderTest, StereoRendersBothEyesAndRestoresTheMatrices)
{
    // GetStereoEnabled depends on the screen being stereoscopic, which this manager reports.
    // ReleaseScreenManager at the end of the test removes it again.
    InitScreenManager(new StereoScreen());
    ASSERT_TRUE(m_Camera->GetStereoEnabled());
    m_Camera->SetStereoSeparation(0.1f);
    const float centre = m_Camera->GetWorldToCameraMatrix().m_Data[12];
    m_Camera->StereoRender(kRenderFlagSetRenderTarget);
    ASSERT_EQ(g_RenderProbe.eyeOffsets.size(), 2u);
    // Half of the separation of 0.1 goes to either eye, so the two views lie 0.05 from the centre
    // in opposite directions.
    EXPECT_NEAR(g_RenderProbe.eyeOffsets[0], centre - 0.05f, 1e-6f); // left eye first
    EXPECT_NEAR(g_RenderProbe.eyeOffsets[1], centre + 0.05f, 1e-6f);
    EXPECT_TRUE(m_Camera->IsImplicitWorldToCameraMatrix());
    EXPECT_TRUE(m_Camera->IsImplicitProjectionMatrix());
    EXPECT_TRUE(m_Camera->IsImplicitNonObliqueProjection()) << "the skybox keeps no eye's projection";
    EXPECT_FLOAT_EQ(m_Camera->GetWorldToCameraMatrix().m_Data[12], centre);

    // A disabled camera culls both eyes, draws neither, and is put back all the same.
    m_Camera->SetEnabled(false);
    // The two offsets from the first stereo render are dropped, so that an empty list means the
    // second drew nothing.
    g_RenderProbe.eyeOffsets.clear();
    m_Camera->StereoRender(kRenderFlagSetRenderTarget);
    EXPECT_TRUE(g_RenderProbe.eyeOffsets.empty());
    EXPECT_TRUE(m_Camera->IsImplicitWorldToCameraMatrix());
    EXPECT_TRUE(m_Camera->IsImplicitProjectionMatrix());
    EXPECT_FLOAT_EQ(m_Camera->GetWorldToCameraMatrix().m_Data[12], centre);
    ReleaseScreenManager();
}
} // namespace

namespace
{
TEST_F(CameraRenderTest, DeferredCamerasWithSoftParticlesSwitchTheKeywordOn)
{
    const GraphicsCaps savedCaps = gGraphicsCaps;
    gGraphicsCaps.hasDeferredLighting = true;
    SetCameraSettings({.softParticles = true});
    const int keyword = ShaderKeywordRegistry::GetKeywordIndex("SOFTPARTICLES_ON");
    // Forward comes second, while the keyword is still on from the deferred case, so it also shows
    // that the call switches the keyword off.
    const struct
    {
        int path;
        bool on;
    } cases[] = {{kRenderPathDeferredLighting, true}, {kRenderPathForward, false}};
    for (const auto& c : cases)
    {
        m_Camera->SetRenderingPathSetting(c.path);
        // With mode 0 the camera itself asks for no depth texture, so the rendering path decides
        // the result.
        m_Camera->SetDepthTextureMode(0);
        CameraCullingResults results;
        // Marked valid by hand, because this test updates the depth textures without culling
        // first.
        results.isValid = true;
        m_Camera->UpdateDepthTextures(results);
        EXPECT_EQ(g_ShaderKeywords.IsEnabled(keyword), c.on) << c.path;
    }
    // The keyword, the camera settings and the caps are global, so they are put back for later
    // tests.
    g_ShaderKeywords.Disable(keyword);
    SetCameraSettings(CameraSettings());
    gGraphicsCaps = savedCaps;
}

TEST_F(CameraRenderTest, AnotherDisplaysCameraLeavesTheViewportAlone)
{
    const struct
    {
        UInt32 display;
        size_t viewports;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& c : cases)
    {
        m_Camera->SetTargetDisplay(c.display);
        Device().ClearCalls();
        m_Camera->SetupRender(kRenderFlagSetRenderTarget);
        // The matrices are set for both displays. The viewport call is what depends on the display
        // number.
        EXPECT_EQ(Calls("SetViewport").size(), c.viewports) << c.display;
        EXPECT_EQ(Calls("SetProjectionMatrix").size(), 1u);
        EXPECT_EQ(Calls("SetViewMatrix").size(), 1u);
    }
}
} // namespace

namespace
{
TEST_F(CameraRenderTest, DeltaTimesAreKeptBetweenTheirLimits)
{
    // A step outside the limits is pulled to the nearer one, and the inverse follows the kept
    // value: 0.001 becomes 0.005 and its inverse 1 / 0.005 = 200, not 1000. The step of 0.05 lies
    // between them and passes unchanged.
    const struct
    {
        double step;
        float dt, inverse;
    } cases[] = {{0.001, 0.005f, 200.0f}, {0.5, 0.2f, 5.0f}, {0.05, 0.05f, 20.0f}};
    StartFrameClock(0.02f);
    TimeManager& time = GetTimeManager();
    const float maximumTimestep = time.GetMaximumTimestep();
    // A maximum of 1 keeps the time manager from cutting the step of 0.5 itself, so the cut to 0.2
    // has to come from the camera.
    time.SetMaximumTimestep(1.0f);
    for (const auto& c : cases)
    {
        // The first update after a reset keeps time 0 and the second takes
        // the nominal step; only the third follows the clock.
        time.ResetTime();
        time.Update();
        time.Update();
        scenetest::s_FrameClock += c.step;
        time.Update();
        // Confirms that the unlimited step reached the time manager, without which the limits
        // would not be tested.
        ASSERT_NEAR(time.GetDeltaTime(), c.step, 1e-4) << c.step;
        m_Camera->SetCameraShaderProps();
        const Vector4f delta = Device().GetBuiltinParamValues().GetVectorParam(kShaderVecDeltaTime);
        EXPECT_NEAR(delta.x, c.dt, 1e-5f) << c.step;
        EXPECT_NEAR(delta.y, c.inverse, 1e-2f) << c.step;
    }
    time.SetMaximumTimestep(maximumTimestep);
    SetTimeSinceStartupOverride(nullptr);
}
} // namespace
