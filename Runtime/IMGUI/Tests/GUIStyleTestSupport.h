#pragma once
// Style drawing on the recording device: the GUI state with a repaint pass
// begun at the screen's root clip, fixed-function stand-ins for the GUI
// shaders (kept for the process, as the GUI materials made from them are),
// a font from code served as the built-in "Arial.ttf", textures from code,
// and every drawn dynamic-buffer chunk captured with its vertices.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace guistyletest
{
// One drawn chunk: its vertices' bounds (with the view translation the text
// is drawn under), the first vertex's colour and the vertex count.
struct DrawnChunk
{
    Rectf bounds;
    ColorRGBA32 color;
    int vertices = 0;
    Rectf clip; // the rectangle the clip texture matrix maps onto the mask's inside
};

// The built-in matrix slot behind "_GUIClipTextureMatrix".
constexpr int kClipTextureMatrixSlot = 13;

// Undoes the clip texture matrix: scale 0.875 / size, translation 0.0625 - scale x edge.
inline Rectf ClipRectOfMatrix(const Matrix4x4f& m)
{
    const float* d = m.GetPtr();
    return Rectf((0.0625f - d[12]) / d[0], (0.0625f - d[13]) / d[5], 0.875f / d[0], 0.875f / d[5]);
}

class GUIResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        if (classID == kFontClassID && std::strcmp(name, "Arial.ttf") == 0)
            return font;
        if (classID == kShaderClassID)
            return GetShader(name);
        return nullptr;
    }
    static Shader* GetShader(const char* name)
    {
        static const char* const kNames[] = {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader",
                                             "Internal-GUITextureClipText.shader", "Internal-GUITextureBlit.shader"};
        static Shader* s_Shaders[4] = {};
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(name, kNames[i]) == 0)
            {
                if (s_Shaders[i] == nullptr)
                {
                    s_Shaders[i] = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
                    s_Shaders[i]->SetScript(EngineString(
                        (std::string("Shader \"Hidden/") + kNames[i] + "\" { SubShader { Pass { Color (1,1,1,1) } } }")
                            .c_str()));
                }
                return s_Shaders[i];
            }
        return nullptr;
    }
    Font* font = nullptr;
};

class GUIStyleTest : public fonttest::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        InitializeBuiltinTextures(); // the white texture of carets and selections
        m_SavedResources = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Resources);
        m_Resources.font = &MonoFont();
        TextMeshLayout::FlushCache();
        GUIStyle::ResetMaterials(); // made from the stand-in shaders below
        GUIStyle::SetDefaultFont(nullptr);
        if (GetGUIStatePtr() == nullptr)
            CreateGUIState();
        GUIState& state = GetGUIState();
        state.SetEventPointer(nullptr);
        state.enabled = 1;
        state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        state.keyboardControl = 0;
        state.changed = state.mouseUsed = 0;
        state.eternal->hotControl = 0;
        state.eternal->allowHover = true;
        BeginPass(InputEvent::kRepaint);
        (*m_Device)->onRecord = [this](const RecordedCall& call) {
            if (call.name == "DynamicVBO.DrawChunk")
                Capture();
        };
    }
    void TearDown() override
    {
        (*m_Device)->onRecord = nullptr;
        GUIState& state = GetGUIState();
        state.clip->EndThroughException();
        state.SetEventPointer(nullptr);
        state.eternal->hotControl = 0;
        TextMeshLayout::FlushCache();
        SetBuiltinResourceHooks(m_SavedResources);
        FontTest::TearDown();
        CleanupBuiltinTextures();
        m_Device.reset();
    }

    GUIState& State() { return GetGUIState(); }
    InputEvent& Event() { return GetGUIState().GetCurrentEvent(); }

    // A new pass of the event type at the root clip, the pointer at mouse.
    void BeginPass(int type, Vector2f mouse = Vector2f(-1000.0f, -1000.0f))
    {
        GUIState& state = GetGUIState();
        state.clip->EndThroughException();
        InputEvent& event = state.GetCurrentEvent();
        event.type = type;
        event.mousePosition = mouse;
        event.delta = Vector2f(0.0f, 0.0f);
        state.clip->BeginOnGUI(event);
        m_Drawn.clear();
    }

    // Size 10, line spacing 12; ' '..'z' each 7 pixels wide, 8 high.
    Font& MonoFont()
    {
        Font& font = MakeFont();
        imguitest::SetMonospaceGlyphs(font, 'z');
        return font;
    }

    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D& texture = Track(CreateObjectFromCode<Texture2D>());
        EXPECT_TRUE(texture.InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }

    // A style whose normal state has a background.
    GUIStyle BackgroundStyle(Texture2D& background)
    {
        GUIStyle style;
        style.m_Normal.m_Background = &background;
        return style;
    }

    static GUIContent Text(const char* text)
    {
        GUIContent content;
        content.text = UTF16String(text);
        return content;
    }

    const std::vector<DrawnChunk>& Drawn() const { return m_Drawn; }
    RecordingGfxDevice& Device() { return **m_Device; }

    GUIResources m_Resources;

private:
    void Capture()
    {
        RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
        const float* view = Device().GetViewMatrix();
        DrawnChunk chunk;
        chunk.vertices = int(vbo.releasedVertices);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        // Only vertices the triangles use (a text mesh has unused ones at 0).
        for (UInt32 k = 0; k < vbo.releasedIndices; ++k)
        {
            const UInt8* v = vbo.vertices.data() + size_t(vbo.indices[k]) * 24;
            float p[2];
            std::memcpy(p, v, sizeof(p));
            p[0] += view[12];
            p[1] += view[13];
            x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
            if (k == 0)
                std::memcpy(&chunk.color, v + 12, 4);
        }
        chunk.bounds = Rectf(x0, y0, x1 - x0, y1 - y0);
        chunk.clip = ClipRectOfMatrix(Device().GetBuiltinParamValues().GetMatrixParam(kClipTextureMatrixSlot));
        m_Drawn.push_back(chunk);
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    BuiltinResourceHooks* m_SavedResources = nullptr;
    std::vector<DrawnChunk> m_Drawn;
};

inline std::string ToString(const Rectf& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
    return text;
}
} // namespace guistyletest
