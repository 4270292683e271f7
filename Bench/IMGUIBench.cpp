// One frame of a GUI client drawing 200 laid-out controls (100 buttons, 100 labels, their text meshes cached
// from earlier frames): the dispatcher's repaint, which runs the client's layout pass and then its repaint pass
// through the scripting bridge into the managed GUILayout, the layout engine, GUI's controls and the native
// style drawing, on the recording device. Against a plain loop writing the quads one such frame drew (recorded
// once: each draw's vertices, indices, texture and view offset) into the device's dynamic buffer under the same
// GUI material passes. Prints the ratio (GUI frame / plain loop; goal <= 4) and the microseconds per frame.
// Then the same frame with the 200 controls inside a laid-out scroll view (GUILayout.BeginScrollView, with a
// vertical scrollbar drawn; the view's clip skips drawing the controls it hides, though all 200 are laid out and
// run) against the plain loop over what that frame drew (goal <= 5).
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontEngine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/ScriptableObject.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/ScriptClass.h"

namespace imguibench
{
namespace VE = VelmoEngine;
using managed::Ref;

constexpr int kButtonCount = 100;
constexpr int kLabelCount = 100;
constexpr int kScreenWidth = 480, kScreenHeight = 320;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// What the client's GUI method draws with: its skin, the controls' texts and an empty option list.
struct ClientData
{
    Ref<VE::GUISkin> skin;
    std::vector<Ref<managed::String>> buttons, labels;
    Ref<VE::GUILayout::OptionArray> options;
    int clicks = 0;
    bool scrollView = false;
    VE::Vector2 scrollPosition;
};
ClientData* s_Client = nullptr;

class LayoutClient : public VE::MonoBehaviour
{
    VELMO_SCRIPT("", LayoutClient, VE::MonoBehaviour)

public:
    void OnGUI()
    {
        VE::GUI::set_skin(s_Client->skin);
        if (s_Client->scrollView)
            s_Client->scrollPosition = VE::GUILayout::BeginScrollView(s_Client->scrollPosition, s_Client->options);
        for (int i = 0; i < kButtonCount; ++i)
        {
            if (VE::GUILayout::Button(s_Client->buttons[size_t(i)], s_Client->options))
                ++s_Client->clicks;
            VE::GUILayout::Label(s_Client->labels[size_t(i)], s_Client->options);
        }
        if (s_Client->scrollView)
            VE::GUILayout::EndScrollView();
    }
};

// The built-in resources the GUI asks for: the font "Arial.ttf" (here Liberation Sans, dynamic) and the four GUI
// shaders as one fixed-function pass each, so both sides set the same passes without GL programs.
class BenchResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        if (classID == kFontClassID && std::strcmp(name, "Arial.ttf") == 0)
            return font;
        if (classID != kShaderClassID)
            return nullptr;
        for (Shader*& shader : shaders)
            if (shader != nullptr && std::strcmp(shader->GetName(), name) == 0)
                return shader;
        for (Shader*& shader : shaders)
            if (shader == nullptr)
            {
                shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
                shader->SetName(name);
                shader->SetScript(EngineString(
                    (std::string("Shader \"Hidden/") + name + "\" { SubShader { Pass { Color (1,1,1,1) } } }").c_str()));
                return shader;
            }
        return nullptr;
    }
    Font* font = nullptr;
    Shader* shaders[4] = {};
};

// One draw of a recorded frame.
struct RecordedDraw
{
    bool text = false;
    Texture* texture = nullptr;
    Matrix4x4f view;
    std::vector<UInt8> vertices; // 24 bytes each: position, colour, uv
    std::vector<UInt16> indices;
    UInt32 vertexCount = 0;
};

struct RecordedFrame
{
    std::vector<RecordedDraw> draws;
    Matrix4x4f projection;
    int drawsPerFrame = 0;
};

enum FrameKind
{
    kPlainFrame,
    kScrollFrame,
    kFrameKinds
};

struct Scene
{
    std::unique_ptr<ScopedRecordingGfxDevice> device;
    std::unique_ptr<FixedSizeScreen> screen;
    BenchResources resources;
    Texture2D* buttonBackground = nullptr;
    GameObject* clientObject = nullptr;
    RecordedFrame frames[kFrameKinds];
    RecordedFrame* recording = nullptr;
    UInt32 channelMask = 0;
};
Scene* s_Scene = nullptr;

bool Failed(const char* what)
{
    std::fprintf(stderr, "IMGUIBench: %s\n", what);
    return false;
}

Font* MakeFont()
{
    FILE* file = std::fopen(kFontPath, "rb");
    if (file == nullptr)
        return nullptr;
    dynamic_array<char> data(kMemFont);
    char buffer[65536];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        for (size_t i = 0; i < read; ++i)
            data.push_back(buffer[i]);
    std::fclose(file);
    Font* font = CreateObjectFromCode<Font>();
    font->SetConvertCase(kDynamicFontConvertCase);
    font->SetFontSize(14);
    font->SetFontData(data);
    font->SetFontNames({"Liberation Sans"});
    font->SetTexture(CreateObjectFromCode<Texture2D>()); // the glyph cache's texture, as a font asset holds one
    if (!IsFontEngineStarted())
        InitializeFontEngine();
    font->PostLoad(1);
    return font;
}

// A skin of two styles: a button over a bordered background with padding and margins, centred text; a label with
// padding, left-aligned, not wrapped.
Ref<VE::GUISkin> MakeSkin(Texture2D& background)
{
    Ref<VE::GUISkin> skin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    Ref<VE::GUIStyle> button = VE::GUIStyle::Create();
    Ref<VE::GUIStyle> label = VE::GUIStyle::Create();
    auto& b = *static_cast<::GUIStyle*>(button->m_Ptr);
    b.m_Normal.m_Background = &background;
    b.m_Normal.m_TextColor = b.m_Active.m_TextColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f);
    b.m_Active.m_Background = &background;
    b.m_Border = {6, 6, 4, 4};
    b.m_Margin = {4, 4, 3, 3};
    b.m_Padding = {6, 6, 3, 3};
    b.m_Alignment = 4; // middle centre
    b.m_TextClipping = 1;
    auto& l = *static_cast<::GUIStyle*>(label->m_Ptr);
    l.m_Normal.m_TextColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    l.m_Margin = {4, 4, 4, 4};
    l.m_Padding = {2, 2, 3, 3};
    skin->set_button(button);
    skin->set_label(label);
    // The scroll view's vertical bar: a track and a thumb over the button's background, no arrow buttons.
    Ref<VE::GUIStyle> track = VE::GUIStyle::Create();
    Ref<VE::GUIStyle> thumb = VE::GUIStyle::Create();
    auto& t = *static_cast<::GUIStyle*>(track->m_Ptr);
    t.m_Normal.m_Background = &background;
    t.m_Border = {4, 4, 4, 4};
    t.m_Margin = {1, 4, 4, 4};
    t.m_FixedWidth = 14.0f;
    t.m_StretchHeight = true;
    auto& h = *static_cast<::GUIStyle*>(thumb->m_Ptr);
    h.m_Normal.m_Background = &background;
    h.m_Border = {4, 4, 4, 4};
    h.m_FixedWidth = 12.0f;
    skin->set_verticalScrollbar(track);
    skin->set_verticalScrollbarThumb(thumb);
    return skin;
}

// A drawn chunk: text draws under its view offset (every control here has margins and padding, so no text sits
// at the origin), backgrounds under the identity view (the scroll view sits at the screen's origin, unscrolled).
void RecordDraw(Scene& scene, const RecordedCall& call)
{
    if (call.name != "DynamicVBO.DrawChunk")
        return;
    RecordingGfxDevice& device = **scene.device;
    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    RecordedDraw draw;
    std::copy_n(device.GetViewMatrix(), 16, draw.view.GetPtr());
    draw.text = !CompareApproximately(draw.view, Matrix4x4f(), 1e-6f);
    draw.texture = draw.text ? scene.resources.font->GetTexture().Dereference() : scene.buttonBackground;
    draw.vertexCount = vbo.releasedVertices;
    draw.vertices.assign(vbo.vertices.begin(), vbo.vertices.begin() + size_t(vbo.releasedVertices) * 24);
    draw.indices.assign(vbo.indices.begin(), vbo.indices.begin() + vbo.releasedIndices);
    scene.channelMask = vbo.channelMask;
    scene.recording->draws.push_back(std::move(draw));
}

// Two frames warm the text cache and the font's glyphs; the third is recorded. The plain frame draws every
// control's text and background; the scroll view draws those its clip shows and the bar's track and thumb.
bool RecordFrame(Scene& scene, FrameKind kind)
{
    s_Client->scrollView = kind == kScrollFrame;
    GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
    dispatcher.Repaint();
    dispatcher.Repaint();
    RecordingGfxDevice& device = **scene.device;
    RecordedFrame& frame = scene.frames[kind];
    device.ClearCalls();
    scene.recording = &frame;
    device.onRecord = [&scene](const RecordedCall& call) { RecordDraw(scene, call); };
    dispatcher.Repaint();
    device.onRecord = nullptr;
    scene.recording = nullptr;
    std::copy_n(device.GetProjectionMatrix(), 16, frame.projection.GetPtr());
    int texts = 0, quads = 0;
    for (const RecordedDraw& draw : frame.draws)
        (draw.text ? texts : quads) += draw.texture != nullptr ? 1 : 0;
    frame.drawsPerFrame = int(frame.draws.size());
    const bool drawn = kind == kScrollFrame ? texts > 0 && quads > 2 && frame.drawsPerFrame < kButtonCount
                                            : texts == kButtonCount + kLabelCount && quads == kButtonCount;
    if (!drawn)
    {
        std::fprintf(stderr,
                     "IMGUIBench: the %s frame drew %d texts and %d backgrounds of %d draws (font texture %p)\n",
                     kind == kScrollFrame ? "scroll view" : "plain", texts, quads, frame.drawsPerFrame,
                     static_cast<void*>(scene.resources.font->GetTexture().Dereference()));
        return false;
    }
    return true;
}

bool BuildScene()
{
    s_Scene = new Scene;
    Scene& scene = *s_Scene;
    scene.device = std::make_unique<ScopedRecordingGfxDevice>();
    const bool started = StartScriptBench("IMGUIBench", [](managed::Image& image) {
        managed::DeclareScriptClasses<LayoutClient>(image);
    });
    if (!started)
        return Failed("scripting did not start");
    if (GetScreenManagerPtr() == nullptr)
        scene.screen = std::make_unique<FixedSizeScreen>(kScreenWidth, kScreenHeight);
    InitializeBuiltinTextures();
    scene.resources.font = MakeFont();
    if (scene.resources.font == nullptr)
        return Failed("no Liberation Sans font");
    SetBuiltinResourceHooks(&scene.resources);
    GUIStyle::SetDefaultFont(scene.resources.font);
    if (GetGUIEventDispatcherPtr() == nullptr)
        InitGUIEventDispatcher();

    scene.buttonBackground = CreateObjectFromCode<Texture2D>();
    if (!scene.buttonBackground->InitTexture(16, 16, kTexFormatRGBA32, 0))
        return Failed("no button texture");
    s_Client = new ClientData;
    s_Client->skin = MakeSkin(*scene.buttonBackground);
    s_Client->options = VE::GUILayout::OptionArray::Create(0);
    for (int i = 0; i < kButtonCount; ++i)
        s_Client->buttons.push_back(managed::String::FromUtf8("Button " + std::to_string(i)));
    for (int i = 0; i < kLabelCount; ++i)
        s_Client->labels.push_back(managed::String::FromUtf8("Label number " + std::to_string(i)));

    managed::Image* image = managed::Image::Find("IMGUIBench");
    ScriptingClassPtr klass = ToScriptingClass(image->FindClass("", "LayoutClient"));
    scene.clientObject = CreateGameObject("GUI client", "Transform", nullptr);
    EngineString error;
    if (AddComponent(*scene.clientObject, MonoBehaviour::kClassID, klass, &error) == nullptr)
        return Failed("the client behaviour was not added");
    GetBehaviourManager().Update();
    GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
    if (dispatcher.GetGUIBehaviourCount() != 1)
        return Failed("the client is not the dispatcher's one behaviour");

    return RecordFrame(scene, kPlainFrame) && RecordFrame(scene, kScrollFrame);
}

void RunGUIFrames(benchmark::State& state, FrameKind kind)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the scene was not built");
        return;
    }
    RecordingGfxDevice& device = **s_Scene->device;
    GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
    s_Client->scrollView = kind == kScrollFrame;
    for (auto _ : state)
    {
        device.ClearCalls();
        dispatcher.Repaint();
    }
    if (device.CountCalls("DynamicVBO.DrawChunk") != size_t(s_Scene->frames[kind].drawsPerFrame))
        state.SkipWithError("a frame did not draw what the recorded one did");
}

// Every draw under its recorded view; the clip is the screen's for both frames (the scroll view's own clip
// rectangle costs the GUI the same to set).
void RunPlainQuads(benchmark::State& state, FrameKind kind)
{
    if (s_Scene == nullptr)
    {
        state.SkipWithError("the scene was not built");
        return;
    }
    Scene& scene = *s_Scene;
    const RecordedFrame& frame = scene.frames[kind];
    RecordingGfxDevice& device = **scene.device;
    static const FastPropertyName kMainTex("_MainTex");
    Material* textMaterial = GUIStyle::GetClipTextMaterial();
    Material* quadMaterial = GUIStyle::GetClipMaterial();
    for (auto _ : state)
    {
        device.ClearCalls();
        device.SetProjectionMatrix(frame.projection.GetPtr());
        device.SetViewport(0, 0, kScreenWidth, kScreenHeight);
        SetClipTextureRect(Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)));
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (const RecordedDraw& draw : frame.draws)
        {
            Material* material = draw.text ? textMaterial : quadMaterial;
            if (draw.text)
                material->SetTexture(kMainTex.index, draw.texture);
            else
                SetupGUITextureProperties(material->GetWritableProperties(), draw.texture);
            device.SetViewMatrix(draw.view.GetPtr());
            void* vertices = nullptr;
            void* indices = nullptr;
            if (!vbo.GetChunk(scene.channelMask, draw.vertexCount, UInt32(draw.indices.size()), kDrawIndexedTriangles,
                              &vertices, &indices))
                continue;
            std::memcpy(vertices, draw.vertices.data(), draw.vertices.size());
            std::memcpy(indices, draw.indices.data(), draw.indices.size() * sizeof(UInt16));
            vbo.ReleaseChunk(draw.vertexCount, UInt32(draw.indices.size()));
            for (int pass = 0; pass < material->GetPassCount(); ++pass)
                if (const ChannelAssigns* channels = material->SetPass(pass))
                    vbo.DrawChunk(*channels);
        }
    }
    if (device.CountCalls("DynamicVBO.DrawChunk") != size_t(frame.drawsPerFrame))
        state.SkipWithError("the plain loop did not draw every recorded quad");
}

void BM_GUIFrame(benchmark::State& state) { RunGUIFrames(state, kPlainFrame); }
void BM_PlainQuads(benchmark::State& state) { RunPlainQuads(state, kPlainFrame); }
void BM_GUIScrollFrame(benchmark::State& state) { RunGUIFrames(state, kScrollFrame); }
void BM_PlainScrollQuads(benchmark::State& state) { RunPlainQuads(state, kScrollFrame); }

BENCHMARK(BM_GUIFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GUIScrollFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainScrollQuads)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    if (s_Scene != nullptr)
        std::printf("  one frame: %d draws (%d buttons, %d labels); in the scroll view %d\n",
                    s_Scene->frames[kPlainFrame].drawsPerFrame, kButtonCount, kLabelCount,
                    s_Scene->frames[kScrollFrame].drawsPerFrame);
    bench::PrintRatio(reporter, "GUI frame / plain quads (goal <= 4)", "BM_GUIFrame", "BM_PlainQuads");
    bench::PrintRatio(reporter, "GUI frame in a scroll view / plain quads (goal <= 5)", "BM_GUIScrollFrame",
                      "BM_PlainScrollQuads");
    const double frame = reporter.Time("BM_GUIFrame");
    const double scrolled = reporter.Time("BM_GUIScrollFrame");
    if (frame > 0.0)
        std::printf("  GUI frame: %.1f us, in a scroll view: %.1f us\n", frame, scrolled);
}

const bool s_Registered = bench::Register({
    .setUp = [] { return BuildScene(); },
    .report = &Report,
});

} // namespace imguibench
