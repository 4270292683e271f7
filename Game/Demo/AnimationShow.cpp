// Level 0's animation show, on the kept "Dancer": its Animation plays the looping clip "walk" (a position clip whose
// event at 0.5 s calls OnStep); the script logs the object's position every 15 frames and each event, and
// cross-fades to the clip "sway" at frame 60.
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Platform/Managed/Image.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

std::string ShowPositionText(const VelmoEngine::Vector3& value)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", value.x, value.y, value.z);
    return text;
}

namespace {
class AnimationShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", AnimationShow, MonoBehaviour)
    VELMO_METHODS(OnStep)
    VELMO_FIELDS(0, m_Frames)
    static constexpr int kCrossFadeFrame = 60;
    static constexpr float kFadeLength = 0.25f;

    void Start()
    {
        DontDestroyOnLoad(Ref<VelmoEngine::Object>(get_gameObject()));
        if (!GetComponent<VelmoEngine::Animation>())
            Debug::Log("Animation show: no Animation on " + get_gameObject()->get_name()->ToUtf8());
    }
    void Update()
    {
        ++m_Frames;
        if (m_Frames % 15 == 0)
            Debug::Log("Animation show: frame " + std::to_string(m_Frames) + " at " +
                       ShowPositionText(get_transform()->get_position()));
        if (m_Frames == kCrossFadeFrame)
        {
            Ref<VelmoEngine::Animation> animation = GetComponent<VelmoEngine::Animation>();
            if (animation)
            {
                animation->CrossFade("sway"_s, kFadeLength);
                Debug::Log("Animation show: cross-fade to sway at frame " + std::to_string(m_Frames));
            }
        }
    }
    void OnStep()
    {
        Debug::Log("Animation show: event OnStep at frame " + std::to_string(m_Frames) + ", position " +
                   ShowPositionText(get_transform()->get_position()));
    }

    int m_Frames = 0;
};
} // namespace

void DeclareAnimationShow(managed::Image& image)
{
    managed::DeclareScriptClasses<AnimationShow>(image);
}

} // namespace Game
