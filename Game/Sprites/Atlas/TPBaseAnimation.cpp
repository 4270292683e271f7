#include "Game/Sprites/Atlas/TPBaseAnimation.h"

#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

namespace {

Ref<String> BaseAnimationRoutineName()
{
    return Str(SpriteStrings::kFrameRoutineName);
}

} // namespace

Ref<managed::IEnumerator> TPBaseAnimation::FrameRoutine()
{
    const int32_t token = routineToken;
    for (;;)
    {
        ShowFrame(currentFrame);
        if (currentFrame >= LastFrameIndex())
        {
            if (loop)
                currentFrame = 0;
            else
                Stop();
        }
        else
            ++currentFrame;
        // fps 0 gives an endless wait: the frame stays.
        co_yield VelmoEngine::WaitForSeconds::Create(static_cast<float>(1.0 / static_cast<double>(fps)));
        // Stopped (or stopped and played again) while waiting: this run is over.
        if (!playing || token != routineToken)
            co_return;
    }
}

void TPBaseAnimation::GotoAndPlay(int32_t n)
{
    ShowFrame(n);
    Resume();
}

void TPBaseAnimation::GotoAndStop(int32_t n)
{
    ShowFrame(n);
    Pause();
}

void TPBaseAnimation::Stop()
{
    if (!playing)
        return;
    playing = false;
    StopCoroutine(BaseAnimationRoutineName());
}

void TPBaseAnimation::Pause()
{
    Stop();
}

void TPBaseAnimation::Play()
{
    if (playing)
        return;
    playing = true;
    ++routineToken;
    StartCoroutine(BaseAnimationRoutineName());
}

void TPBaseAnimation::Resume()
{
    Play();
}

void TPBaseAnimation::Redraw()
{
    Refresh();
}

void TPBaseAnimation::Start()
{
    if (VelmoEngine::Application::get_isPlaying() && playOnStart)
        Play();
}

VelmoEngine::Vector3 TPBaseAnimation::GetLossyScale()
{
    Ref<VelmoEngine::Transform> transform = get_transform();
    if (!transform)
        return VelmoEngine::Vector3(1.0f, 1.0f, 1.0f);
    VelmoEngine::Vector3 scale = transform->get_localScale();
    for (Ref<VelmoEngine::Transform> parent = transform->get_parent(); parent; parent = parent->get_parent())
    {
        const VelmoEngine::Vector3 s = parent->get_localScale();
        scale = VelmoEngine::Vector3(scale.x * s.x, scale.y * s.y, scale.z * s.z);
    }
    return scale;
}

} // namespace Game
