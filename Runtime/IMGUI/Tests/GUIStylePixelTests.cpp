// Buttons drawn through the built-in GUI shaders on the process's real
// device: the state's background, the hover state, the clip (within 1).
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/IMGUI/GUIButton.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Tests/GUITestScreen.h"
#include "Runtime/IMGUI/Tests/GUITextureTestSupport.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The content folder's GUI shaders, made on first request and destroyed with the test.
class ContentShaders final : public BuiltinResourceHooks
{
public:
    // The owner is the fixture itself, handed over while it is still being constructed. Only the
    // reference is stored here, and it is first used when a shader is asked for.
    explicit ContentShaders(guitexturetest::TrackedObjects& owner) : m_Owner(owner) {}
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        // Requests for other classes, a built-in font for example, get null here.
        if (classID != kShaderClassID)
            return nullptr;
        // The built-in name doubles as the file name below the content folder. A file that can't
        // be opened gives null, not a test failure at this point.
        std::ifstream file(std::string(VELMO_CONTENT_SHADERS) + "/" + name);
        if (!file)
            return nullptr;
        std::stringstream text;
        text << file.rdbuf();
        return m_Owner.MakeShader(text.str());
    }

private:
    guitexturetest::TrackedObjects& m_Owner;
};

class GUIStylePixelTest : public GfxDeviceGLESTest, public guitexturetest::TrackedObjects
{
protected:
    void SetUp() override
    {
        fonttest::EnsureFontsRuntime();
        GfxDeviceGLESTest::SetUp();
        // A skipped test stops before the global state below is touched.
        if (IsSkipped())
            return;
        // Noted before the create call, since afterwards the sheet exists either way. TearDown
        // destroys it only if this test was the one to make it.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        // The same size as the display, so that one GUI unit is one pixel of the read-back.
        m_Screen = std::make_unique<GUITestScreen>(GetGfxTestDisplay()->GetWidth(), GetGfxTestDisplay()->GetHeight());
        m_Saved = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Shaders);
        // Materials kept from earlier would still use the shaders of the previous hooks. Dropping
        // them after the switch makes the next draw build them from the content shaders.
        GUIStyle::ResetMaterials();
        InitializeGUIClipTexture();
        GetGUIClipTexture()->UpdateImageDataKeepMipmaps(); // on this device, whichever made it
        if (GetGUIStatePtr() == nullptr)
            CreateGUIState();
        // Neither button texture has any blue, so a blue pixel later means that nothing was drawn
        // there.
        const float blue[4] = {0, 0, 1, 1};
        Device().Clear(kClearAll, blue, 1.0f, 0);
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        // Closes whatever clips are still open, also when the test body ended before its Pop.
        GetGUIState().clip->EndThroughException();
        // The materials go before DestroyTracked destroys the shaders they were made from.
        GUIStyle::ResetMaterials();
        SetBuiltinResourceHooks(m_Saved);
        DestroyTracked();
        m_Screen.reset();
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        GfxDeviceGLESTest::TearDown();
    }
    // 4 x 4 of one colour, point-sampled.
    Texture2D* Solid(UInt8 r, UInt8 g, UInt8 b)
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        for (int i = 0; i < 16; ++i)
        {
            UInt8* texel = texture->GetRawImageData() + i * 4;
            texel[0] = r, texel[1] = g, texel[2] = b, texel[3] = 255;
        }
        texture->SetFilterMode(kTexFilterNearest);
        // The texels were written to the CPU copy only; this hands them to the device, so it has
        // to follow the loop.
        texture->UpdateImageDataKeepMipmaps();
        return texture;
    }
    // (x, y) in the GUI's y-down pixels.
    void ExpectAt(const std::vector<UInt8>& pixels, int x, int y, int r, int g, int b, const char* what)
    {
        const int width = GetGfxTestDisplay()->GetWidth();
        // Four bytes a pixel, rows from the top down. On a display 100 wide, (12, 45) starts at
        // byte (45 * 100 + 12) * 4 = 18048. There is no range check, so the point must lie on the
        // display.
        const UInt8* at = &pixels[(size_t(y) * width + x) * 4];
        EXPECT_LE(std::abs(at[0] - r), 1) << what;
        EXPECT_LE(std::abs(at[1] - g), 1) << what;
        EXPECT_LE(std::abs(at[2] - b), 1) << what;
    }

    ContentShaders m_Shaders{*this};
    BuiltinResourceHooks* m_Saved = nullptr;
    std::unique_ptr<GUITestScreen> m_Screen;
    bool m_OwnSheet = false;
};
} // namespace

// Two buttons in a clip 30 wide; the pointer over the first shows its hover state.
TEST_F(GUIStylePixelTest, ButtonsShowTheirStateBackgroundInsideTheClip)
{
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetCurrentEvent();
    event.type = InputEvent::kRepaint;
    // Inside the first button (x 10 to 50, y 10 to 30) and inside the clip, but above the second
    // button, which starts at y 40.
    event.mousePosition = Vector2f(20, 15);
    state.eternal->hotControl = 0;
    state.enabled = 1;
    // White tints leave the texture colours as they are, so the pixels can be compared with the
    // raw texels.
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 1, 1, 1);
    state.clip->BeginOnGUI(event);
    // Cuts both buttons at x = 30, although they reach to x = 50. Pairs with the Pop at the end.
    state.clip->Push(event, Rectf(0, 0, 30, 100), Vector2f(0, 0), Vector2f(0, 0), false);

    GUIStyle style;
    style.m_Normal.m_Background = Solid(255, 0, 0);
    style.m_Hover.m_Background = Solid(0, 255, 0);
    ObjectGUIState object;
    state.BeginGUI(&object);
    const GUIContent none;
    IMGUI::GUIButton(state, Rectf(10, 10, 40, 20), none, style);
    IMGUI::GUIButton(state, Rectf(10, 40, 40, 20), none, style);
    state.EndGUI();

    const std::vector<UInt8> pixels = ReadDisplay();
    ExpectAt(pixels, 12, 12, 0, 255, 0, "the hovered button");
    // Two pixels short of both the clip's right edge and the button's lower edge, which are both
    // at 30.
    ExpectAt(pixels, 28, 28, 0, 255, 0, "its bottom right inside the clip");
    ExpectAt(pixels, 12, 45, 255, 0, 0, "the other button, normal");
    // Within the first button's own rectangle but past x = 30, so the clear colour must have
    // survived.
    ExpectAt(pixels, 35, 15, 0, 0, 255, "beyond the clip");
    ExpectAt(pixels, 5, 15, 0, 0, 255, "left of the button");
    EXPECT_EQ(state.mouseUsed, 1);
    state.clip->Pop(event);
}
