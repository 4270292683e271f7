// Level 1's tweens and bindings, beside the UI screen's controls. ScoreDemo, on the score label's object, counts
// its Score property up by 1 every 0.5 s of real time (from its Start) to 5 and logs each value ("Tweens: score
// ..."); the label's dfMemberBinding shows it formatted. TweenLog, on the score label's and the sliding panel's
// objects, logs the messages it is sent: the label's OnTextChanged with the new text, and TweenStarted and
// TweenCompleted (of the panel's group and of each of its tweens) with the tween's name, the real time and the
// panel's relative position. Real time is 1/60 s a refresh headless, so every line is the same on every run.
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace scoredemo {

constexpr int32_t kLastScore = 5;
constexpr float kScoreStep = 0.5f;

std::string Seconds(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(value));
    return text;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value) + 0.0); // no "-0"
    return text;
}

void Log(const std::string& line)
{
    Debug::Log("Tweens: " + line);
}

float Now()
{
    return VelmoEngine::Time::get_realtimeSinceStartup();
}

class ScoreDemo : public MonoBehaviour
{
    VELMO_SCRIPT("Game", ScoreDemo, MonoBehaviour)
    // Declared: the label's binding finds it by name.
    VELMO_PROPERTIES(Score)

public:
    int32_t get_Score() const { return m_Score; }
    void set_Score(int32_t value) { m_Score = value; }

private:
    void Start()
    {
        m_Since = Now();
        Log("score " + std::to_string(m_Score) + " at " + Seconds(m_Since));
    }

    void Update()
    {
        if (m_Score >= kLastScore)
            return;
        const float now = Now();
        if (now - m_Since < kScoreStep)
            return;
        // Stepped by the period, not to now: the ticks keep their 0.5 s spacing whatever a frame's length.
        m_Since += kScoreStep;
        ++m_Score;
        Log("score " + std::to_string(m_Score) + " at " + Seconds(now));
    }

    int32_t m_Score = 0;
    float m_Since = 0.0f;
};

class TweenLog : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TweenLog, MonoBehaviour)
    VELMO_METHODS(OnTextChanged, TweenStarted, TweenCompleted)

public:
    // The kit's observer messages carry the sending control first.
    void OnTextChanged(Ref<GuiKit::dfControl>, Ref<String> text)
    {
        Log("label text \"" + (text ? text->ToUtf8() : std::string()) + "\" at " + Seconds(Now()));
    }
    void TweenStarted(Ref<GuiKit::dfTweenPlayableBase> tween) { LogTween("TweenStarted", tween); }
    void TweenCompleted(Ref<GuiKit::dfTweenPlayableBase> tween) { LogTween("TweenCompleted", tween); }

private:
    void LogTween(const char* message, const Ref<GuiKit::dfTweenPlayableBase>& tween)
    {
        const std::string name = tween && tween->get_TweenName() ? tween->get_TweenName()->ToUtf8() : "nothing";
        std::string at = "no panel";
        if (Ref<GuiKit::dfControl> panel = GetComponent<GuiKit::dfControl>())
        {
            const VelmoEngine::Vector3 position = panel->get_RelativePosition();
            at = "panel at (" + Number(position.x) + ", " + Number(position.y) + ")";
        }
        Log(name + " " + message + " at " + Seconds(Now()) + ", " + at);
    }
};

} // namespace scoredemo

void DeclareScoreDemo(managed::Image& image)
{
    managed::DeclareScriptClasses<scoredemo::ScoreDemo, scoredemo::TweenLog>(image);
}

} // namespace Game
