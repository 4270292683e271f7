/*
 * Two tween tables, built once in Start, drive the fade back and forth: each names the launch of
 * the other as its finishing step, and OnPulseAlpha writes the running value to the material.
 */
#include "Game/Screens/Widgets/AlphaPulse.h"

#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Widgets/FadingWidget.h"

#include "Tween/Tweener.h"

namespace Game {

void AlphaPulse::Start()
{
    const managed::Ref<VelmoEngine::GameObject> self = get_gameObject();
    // Later rounds reuse these tables, so halfPeriod has to be set before Start runs.
    fadeOutTween =
        PulseTables::Make(self, 1.0f, 0.0f, halfPeriod, ScreenTexts::kPulseAlphaStep, ScreenTexts::kPulseFadeIn);
    fadeInTween =
        PulseTables::Make(self, 0.0f, 1.0f, halfPeriod, ScreenTexts::kPulseAlphaStep, ScreenTexts::kPulseFadeOut);
    FadeOut();
}

void AlphaPulse::FadeOut()
{
    Tween::Tweener::ValueTo(get_gameObject(), fadeOutTween);
}

void AlphaPulse::FadeIn()
{
    Tween::Tweener::ValueTo(get_gameObject(), fadeInTween);
}

void AlphaPulse::OnPulseAlpha(float value)
{
    PulseTables::SetMaterialAlpha(get_gameObject(), value);
}

void AlphaPulse::StopPulse()
{
    Tween::Tweener::Stop(get_gameObject());
}

} // namespace Game
