/*
 * Keeps a button moving by chance: each decision plays either its own animation or a random effect
 * from its first child. Both ways lead to PlayAndReschedule, directly or through the effect's
 * finish event, and the countdown begun there leads to the next decision. Start links the effects
 * and adds the timer before the first decision, because the loop runs on them.
 */
#include "Game/Screens/Widgets/IdleEffectButton.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"

#include <cstdint>

namespace Game {

using managed::Ref;

namespace IdleEffectButtonDetail {

// The button sits this much lower than placed, its children where they were placed.
constexpr float kSettleDepth = 0.027f;

void ShiftY(VelmoEngine::Transform& transform, float by)
{
    VelmoEngine::Vector3 position = transform.get_localPosition();
    position.y += by;
    transform.set_localPosition(position);
}

} // namespace IdleEffectButtonDetail

void IdleEffectButton::Start()
{
    const Ref<VelmoEngine::Transform> transform = get_transform();
    if (transform->get_childCount() > 0)
        effects = transform->GetChild(0)->GetComponent<EffectController>();
    if (VelmoEngine::IsSome(effects))
        effects->add_ClipFinished(Handler::Bind<&IdleEffectButton::PlayAndReschedule>(Ref<IdleEffectButton>(this)));
    else
    {
        effects = nullptr;
        VelmoEngine::Debug::LogError(ScreenTexts::kIdleButtonNoEffects);
    }
    // Children move with their parent, so each is raised by what the button sinks: with an
    // unscaled button, a child at local y 0.1 goes to 0.127 and stays in place.
    IdleEffectButtonDetail::ShiftY(*transform, -IdleEffectButtonDetail::kSettleDepth);
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        IdleEffectButtonDetail::ShiftY(*transform->GetChild(i), IdleEffectButtonDetail::kSettleDepth);
    timer = get_gameObject()->AddComponent<CountdownTimer>();
    Decide();
}

void IdleEffectButton::OnDestroy()
{
    // Takes back the handler added at start, so the effects no longer call a destroyed button.
    if (VelmoEngine::IsSome(effects))
        effects->remove_ClipFinished(Handler::Bind<&IdleEffectButton::PlayAndReschedule>(Ref<IdleEffectButton>(this)));
}

void IdleEffectButton::Decide()
{
    // Without effects (said at start) the button only replays its animation.
    if (VelmoEngine::Random::get_value() >= 0.5f || !VelmoEngine::IsSome(effects))
    {
        PlayAndReschedule();
        return;
    }
    if (const Ref<VelmoEngine::Animation> animation = GetComponent<VelmoEngine::Animation>();
        VelmoEngine::IsSome(animation))
        animation->Stop();
    // No countdown starts on this path; the loop goes on when ClipFinished calls
    // PlayAndReschedule.
    effects->PlayRandom();
}

void IdleEffectButton::PlayAndReschedule()
{
    // The countdown lasts as long as the clip, so a 2 second clip puts the next decision 2 seconds
    // away; without an animation or clip it is 0.
    float length = 0.0f;
    if (const Ref<VelmoEngine::Animation> animation = GetComponent<VelmoEngine::Animation>();
        VelmoEngine::IsSome(animation))
    {
        animation->Play();
        if (const Ref<VelmoEngine::AnimationClip> clip = animation->get_clip(); VelmoEngine::IsSome(clip))
            length = clip->get_length();
    }
    if (VelmoEngine::IsSome(timer))
        timer->StartCountdown(length, Handler::Bind<&IdleEffectButton::Decide>(Ref<IdleEffectButton>(this)));
}

} // namespace Game
