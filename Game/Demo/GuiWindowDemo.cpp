// Level 4's script (level "GuiDemo", Content/Data/level3.json): each GUI event a label, a button and a window
// laid out round a label, a text field, a button, a horizontal slider and a scroll view of 20 labels; the window's
// button logs "GUI button clicked: " and the field's text, the slider each change "GUI slider: " and its value.
// At its start it asks for 60 frames a second (every refresh draws a frame, as the event scripts count them),
// gives the kit's TPAnimation its one frame, the atlas's rotated "flag.png", and it logs the begin and finish
// messages of the level's tween events ("GUI: show began"). Beside it: GuiBadge, on the screen badge (a
// GUITexture), logs "GUI badge clicked" when the pointer's press and release both land on it; GuiScore, on the
// score text (a GUIText), tints it towards gold through the tween kit from the level's start.
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPFramePlayers.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Prelude.h"
#include "Tween/Tweener.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace guiwindowdemo {
using Tween::Tweener;
using VelmoEngine::GUI;
using VelmoEngine::GUILayout;
using VelmoEngine::GUILayoutUtility;
using VelmoEngine::Rect;
using VelmoEngine::Vector2;

constexpr int32_t kWindowID = 1;
constexpr float kWindowWidth = 240.0f;
constexpr float kSliderMax = 100.0f;
constexpr float kSliderMinWidth = 100.0f;
constexpr int32_t kScrollLabels = 20;
constexpr float kScrollHeight = 48.0f;
constexpr float kScoreTintSeconds = 1.0f;
constexpr VelmoEngine::Color kScoreGold(1.0f, 0.75f, 0.2f, 1.0f);

void Log(const std::string& line)
{
    Debug::Log("GUI: " + line);
}

class GuiWindowDemo : public MonoBehaviour
{
    VELMO_SCRIPT("Game", GuiWindowDemo, MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, flag)
    VELMO_FIELDS(0, m_Name, m_WindowRect, m_Slider, m_ScrollPosition)
    VELMO_METHODS(DrawWindow, OnShowBegan, OnShowFinished, OnHighlightBegan, OnHighlightFinished)

public:
    managed::Ref<TPAnimation> flag;

    void DrawWindow(int32_t id)
    {
        const Ref<GUILayout::OptionArray> none = GUILayout::OptionArray::Create(0);
        GUILayout::Label("Your name:"_s, none);
        m_Name = GUILayout::TextField(m_Name, none);
        if (GUILayout::Button("Greet"_s, none))
            Debug::Log("GUI button clicked: "_s + m_Name);
        DrawSlider(none);
        DrawScrollView();
    }

    void OnShowBegan() { Log("show began"); }
    void OnShowFinished() { Log("show finished"); }
    void OnHighlightBegan() { Log("highlight began"); }
    void OnHighlightFinished() { Log("highlight finished"); }

private:
    // The slider takes the window's width and the slider style's height; only a change is logged, so a press
    // that does not move the thumb says nothing.
    void DrawSlider(const Ref<GUILayout::OptionArray>& none)
    {
        const Ref<VelmoEngine::GUIStyle> track = GUI::get_skin()->get_horizontalSlider();
        const Rect rect = GUILayoutUtility::GetRect(kSliderMinWidth, track->get_fixedHeight(), track, none);
        const float value = GUI::HorizontalSlider(rect, m_Slider, 0.0f, kSliderMax);
        if (value == m_Slider)
            return;
        m_Slider = value;
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        Debug::Log("GUI slider: "_s + Str(text));
    }

    void DrawScrollView()
    {
        Ref<GUILayout::OptionArray> height = GUILayout::OptionArray::Create(1);
        (*height)[0] = GUILayout::Height(kScrollHeight);
        m_ScrollPosition = GUILayout::BeginScrollView(m_ScrollPosition, height);
        const Ref<GUILayout::OptionArray> none = GUILayout::OptionArray::Create(0);
        for (int32_t i = 0; i < kScrollLabels; ++i)
            GUILayout::Label(Str("Item " + std::to_string(i + 1)), none);
        GUILayout::EndScrollView();
    }

    // The atlas loader keeps what it loads for the process: the demo lets go of the atlas it asked for.
    void OnDestroy() { TPAtlasLoader::Unload("spriteatlas"_s); }

    void Start()
    {
        VelmoEngine::Application::set_targetFrameRate(60);
        const Ref<TPAtlas> atlas = TPAtlasLoader::GetAtlas("spriteatlas"_s);
        const Ref<TPAtlasTexture> frame = atlas ? atlas->GetFrame("flag"_s) : Ref<TPAtlasTexture>();
        if (!flag || !frame)
        {
            Debug::LogError("GUI: no flag to draw, or no \"flag\" frame in the atlas \"spriteatlas\""_s);
            return;
        }
        Ref<TPAnimation::FrameArray> frames = TPAnimation::FrameArray::Create(1);
        (*frames)[0] = frame;
        flag->ClearFrames();
        flag->AddFrames(frames);
        Log("ready");
    }

    void OnGUI()
    {
        GUI::Label(Rect(10, 120, 200, 20), "Velmo GUI demo"_s);
        if (GUI::Button(Rect(10, 150, 120, 30), "Plain button"_s))
            Log("plain button clicked");
        // A layout window takes the width its content asks for; the field gets room for a name.
        Ref<GUILayout::OptionArray> width = GUILayout::OptionArray::Create(1);
        (*width)[0] = GUILayout::Width(kWindowWidth);
        m_WindowRect = GUILayout::Window(kWindowID, m_WindowRect,
                                         GUILayout::WindowFunction::Bind<&GuiWindowDemo::DrawWindow>(Ref<GuiWindowDemo>(this)),
                                         "Window"_s, width);
    }

    Ref<String> m_Name = ""_s;
    Rect m_WindowRect = Rect(200, 140, kWindowWidth, 100);
    float m_Slider = 0.0f;
    Vector2 m_ScrollPosition;
};

// The screen badge (a GUITexture): the scene's pointer messages reach it through the camera's GUI layer.
class GuiBadge : public MonoBehaviour
{
    VELMO_SCRIPT("Game", GuiBadge, MonoBehaviour)
    VELMO_METHODS(OnMouseClick)

public:
    void OnMouseClick() { Debug::Log("GUI badge clicked"_s); }
};

// The score text (a GUIText): tinted from white towards gold by the tween kit as the level starts.
class GuiScore : public MonoBehaviour
{
    VELMO_SCRIPT("Game", GuiScore, MonoBehaviour)

private:
    void Start() { Tweener::ColorTo(get_gameObject(), kScoreGold, kScoreTintSeconds); }
};

} // namespace guiwindowdemo

void DeclareGuiWindowDemo(managed::Image& image)
{
    using namespace guiwindowdemo;
    managed::DeclareScriptClasses<GuiWindowDemo, GuiBadge, GuiScore>(image);
}

} // namespace Game
