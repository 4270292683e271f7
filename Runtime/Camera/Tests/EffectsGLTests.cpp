// Halos and image filters on the process's real device (level 2 or 3 on the
// headless display), pixels read back within 2: a halo drawn at full colour
// in the middle of the view, and a final filter that reads the scene texture
// and writes the display with its channels swapped.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Tests/EffectsTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Scene/CameraModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// One pass, no depth test or writes, both faces; the fragment output is the
// body's expression of the vertex colour `color` and the texture `uv`.
std::string GLShader(const std::string& name, const std::string& fragment)
{
    // Builds one quoted program for either dialect. Both stages share the text and are split by
    // the VERTEX and FRAGMENT defines, so a varying must be declared alike in each half.
    auto program = [&](bool es3) {
        const std::string in = es3 ? "in" : "attribute", out = es3 ? "out" : "varying";
        const std::string fin = es3 ? "in" : "varying", tex = es3 ? "texture" : "texture2D";
        std::string body = fragment;
        // Only the three letters are replaced and the bracket stays: "TEX(_MainTex, uv)" becomes
        // "texture(_MainTex, uv)" on ES3. The inserted lower-case name cannot match "TEX(" again,
        // so searching from the same position still ends.
        for (size_t at = body.find("TEX("); at != std::string::npos; at = body.find("TEX(", at))
            body.replace(at, 3, tex);
        return std::string(es3 ? "\"!!GLES3#version 300 es\n" : "\"!!GLES\n") + "#ifdef VERTEX\n" + in +
               " vec4 _glesVertex;\n" + in + " vec4 _glesColor;\n" + in +
               " vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" + out +
               " lowp vec4 color;\n" + out +
               " mediump vec2 uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = "
               "_glesColor; uv = _glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\nuniform sampler2D _MainTex;\n" +
               fin + " lowp vec4 color;\n" + fin + " mediump vec2 uv;\n" +
               (es3 ? "out lowp vec4 _glesFragColor;\nvoid main() { _glesFragColor = "
                    : "void main() { gl_FragColor = ") +
               body + "; }\n#endif\n\"";
    };
    // The "vp" entries carry the full source of both stages; the "fp" entries hold only a header
    // and the binding of _MainTex. With Fallback Off, no other shader can stand in for one that
    // fails to load.
    return "Shader \"" + name + "\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { Pass { Cull Off "
           "ZTest Always ZWrite Off Program \"vp\" { SubProgram \"gles \" { " + program(false) +
           " } SubProgram \"gles3 \" { " + program(true) +
           " } } Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" SetTexture 0 [_MainTex] 2D } SubProgram "
           "\"gles3 \" { \"!!GLES3\" SetTexture 0 [_MainTex] 2D } } } } Fallback Off }";
}

// The filter callback is a plain function without user data, so its material reaches it through
// this variable. The filter test sets it before DoRender, and the fixture's object list deletes
// the material.
Material* s_SwapMaterial = nullptr;
void SwapChannelsFilter(Object*, Object* source, Object* destination)
{
    // The casts are unchecked, so the caller must pass a texture and a render texture. A null
    // destination stays null through the cast.
    Blit(static_cast<Texture*>(source), static_cast<RenderTexture*>(destination), s_SwapMaterial, -1, true);
}

// Swaps process-wide state (capabilities, script mapper, camera views, module hooks) for test
// versions in SetUp and puts the earlier ones back in TearDown. Anything else a test changes
// globally it must undo itself.
class EffectsGLTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        GfxDeviceGLESTest::SetUp();
        // Nothing below has been saved or replaced when the base skips, so TearDown has to leave
        // early in that case too.
        if (IsSkipped())
            return;
        m_Caps = gGraphicsCaps;
        // The sheet's texel-size companions point into the device's values: it goes with the device.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        // Ownership had to be decided before this call, since afterwards the pointer no longer
        // tells who created the sheet.
        ShaderKit::CreateGlobalProperties();
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        m_Width = display.GetWidth();
        m_Height = display.GetHeight();
        m_Camera.current = m_Mapper; // any object: the pool only asks its size
        m_Camera.size = Rectf(0.0f, 0.0f, float(m_Width), float(m_Height));
        m_SavedViews = &GetCameraViews();
        SetCameraViews(&m_Camera);
        // Binding the back buffer sets the window's viewport.
        m_Window.size[2] = m_Width;
        m_Window.size[3] = m_Height;
        m_SavedHooks = &GetCameraModuleHooks();
        SetCameraModuleHooks(&m_Window);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a skipped SetUp; without this exit the unset saved
        // pointers would be installed as the process's views and hooks.
        if (GetGfxTestLevel() == 0)
            return;
        // The module's own views go back: later tests render through real cameras.
        SetCameraViews(m_SavedViews);
        SetCameraModuleHooks(m_SavedHooks);
        // Deletes from front to back, so an object that uses another must stand earlier in the
        // list.
        for (Object* object : m_Objects)
            DeleteObject(object);
        SetManagerPtrInContext(kScriptMapperSlot, m_SavedMapper);
        DeleteObject(m_Mapper);
        gGraphicsCaps = m_Caps;
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        GfxDeviceGLESTest::TearDown();
    }
    // Creates a shader from source and registers it in the test's mapper, which is how code that
    // looks shaders up by name can find it. The script is set first because the registration asks
    // the shader for its name. The fixture deletes the result.
    Shader* MakeNamedShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString(text));
        m_Mapper->m_Shaders.Add(PPtr<Shader>(shader), shader->GetShaderName());
        m_Objects.push_back(shader);
        return shader;
    }
    void Clear(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        Device().Clear(kClearAll, color, 1.0f, 0);
    }
    // Takes fractions of the display from 0 up to but not including 1; 1 would index past the last
    // column or row. On a 640 by 480 display, (0.5, 0.5) is pixel 320, 240 at byte (240 * 640 +
    // 320) * 4 = 615680. The size assertion leaves only this helper, before a short buffer is
    // indexed.
    void ExpectAt(const std::vector<UInt8>& pixels, float fx, float fy, ColorRGBA32 want, const char* what)
    {
        ASSERT_EQ(pixels.size(), size_t(m_Width) * m_Height * 4);
        const int x = int(fx * m_Width), y = int(fy * m_Height);
        const UInt8* at = &pixels[(size_t(y) * m_Width + x) * 4];
        const UInt8 expected[4] = {want.r, want.g, want.b, want.a};
        for (int c = 0; c < 4; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(expected[c])), 2)
                << what << " at " << x << ", " << y << " component " << c << ": " << int(at[c]) << ", want "
                << int(expected[c]);
    }

    class SizedCamera final : public CameraViews
    {
    public:
        // Reports a view only while current is set; everything but the two rectangles keeps its
        // default.
        bool GetCurrentView(CameraView& view) override
        {
            view = CameraView();
            view.pixelRect = view.renderRect = size;
            return current != nullptr;
        }
        Object* current = nullptr;
        Rectf size;
    };

    GraphicsCaps m_Caps;
    bool m_OwnSheet = false;
    SizedCamera m_Camera;
    CameraViews* m_SavedViews = nullptr;
    GameManager* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    // Deleted by TearDown in list order, while the test's mapper is still installed.
    std::vector<Object*> m_Objects;
    int m_Width = 0, m_Height = 0;
    class Window final : public CameraModuleHooks
    {
    public:
        void GetCameraWindowRect(int& x, int& y, int& width, int& height) override
        {
            x = size[0], y = size[1], width = size[2], height = size[3];
        }
        int size[4] = {};
    };
    Window m_Window;
    CameraModuleHooks* m_SavedHooks = nullptr;
};
} // namespace

TEST_F(EffectsGLTest, AHaloIsDrawnAtFullColourInTheMiddle)
{
    MakeNamedShader(GLShader("Hidden/Internal-Halo", "color"));
    HaloManager* halos = CreateObjectFromCode<HaloManager>();
    const ColorRGBA32 color(200, 100, 50, 255);
    const int handle = halos->AddHalo();
    // With identity matrices the centre lands mid-screen. The sample at height 0.4 is 0.4 * 2 - 1
    // = -0.2 from it in clip space, within the size of 0.25, while (0.1, 0.1) lies 0.8 away on
    // both axes.
    halos->UpdateHalo(handle, Vector3f(0.0f, 0.0f, -0.5f), color, 0.25f, 1);
    const Matrix4x4f identity;
    Device().SetProjectionMatrix(identity.GetPtr());
    Device().SetViewMatrix(identity.GetPtr());
    Clear(0.0f, 0.0f, 1.0f);
    halos->RenderHalos(HaloView());
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, color, "halo centre");
    ExpectAt(pixels, 0.5f, 0.4f, color, "inside the disc");
    ExpectAt(pixels, 0.1f, 0.1f, ColorRGBA32(0, 0, 255, 255), "outside");
    DeleteObject(halos);
    // The material outlives the manager, so it is deleted here, before TearDown deletes the shader
    // it was made for.
    if (Material* material = GetHaloMaterial())
        DeleteObject(material);
}

TEST_F(EffectsGLTest, AFinalFilterWritesTheSceneIntoTheDisplay)
{
    // Overrides the device's own value for this test; TearDown restores it with the saved
    // capabilities.
    gGraphicsCaps.npotRenderTextureLevel = 2;
    ASSERT_TRUE(RenderTexture::IsUsable());
    CreateTempRenderTexturePool();
    s_SwapMaterial = Material::CreateForShader(MakeNamedShader(GLShader("Test/Swap", "TEX(_MainTex, uv).bgra")), 13);
    // The shader is already in the list, so the material goes in front of it and is deleted first.
    m_Objects.insert(m_Objects.begin(), s_SwapMaterial);
    ASSERT_TRUE(s_SwapMaterial->GetShader()->IsSupported());
    ASSERT_EQ(s_SwapMaterial->GetPassCount(), 1);
    ImageFilters filters;
    ImageFilter filter;
    filter.renderFunction = &SwapChannelsFilter;
    filters.AddImageFilter(filter);
    filters.Prepare(false, false, 1);
    ASSERT_NE(filters.GetFirstTexture(), nullptr);

    // The camera draws its scene into the first texture.
    RenderTexture::SetActive(filters.GetFirstTexture());
    Device().SetViewport(0, 0, m_Width, m_Height);
    // The swizzle exchanges red and blue: 200, 30, 40 must arrive on the display as 40, 30, 200.
    Clear(200.0f / 255, 30.0f / 255, 40.0f / 255);
    RenderTexture::SetActive(nullptr);
    // Green on the display differs from both the scene and the expected result, so a filter that
    // never reaches the display fails the checks.
    Clear(0.0f, 1.0f, 0.0f);
    RenderTexture::SetActive(filters.GetFirstTexture());
    Device().BeginFrame(); // as the player renders its cameras: the frame's end presents
    filters.DoRender(nullptr, false, false, false, false);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Read before EndFrame, because the back buffer's contents are not dependable once it has been
    // presented.
    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 0.5f, 0.5f, ColorRGBA32(40, 30, 200, 255), "filtered scene");
    ExpectAt(pixels, 0.05f, 0.95f, ColorRGBA32(40, 30, 200, 255), "filtered scene, corner");
    Device().EndFrame();
    // Every texture borrowed for the filters must be back by now; counting has to come before the
    // pool is emptied and destroyed.
    EXPECT_EQ(GetTempRenderTexturePool()->GetLentCount(), 0u);
    GetTempRenderTexturePool()->ReleaseAll();
    DestroyTempRenderTexturePool();
    if (Material* material = GetBlitCopyMaterial())
        DeleteObject(material);
}
