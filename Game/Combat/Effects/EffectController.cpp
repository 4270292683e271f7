#include "Game/Combat/Effects/EffectController.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"

#include <string>

namespace Game {

namespace {
bool SameText(const managed::Ref<managed::String>& a, const managed::Ref<managed::String>& b)
{
    return a && b && a->GetChars() == b->GetChars();
}
} // namespace

bool EffectController::HasClip(const managed::Ref<managed::String>& name) const
{
    for (int32_t i = 0; name && clipNames && i < clipNames->GetLength(); ++i)
        if (SameText((*clipNames)[i], name))
            return true;
    return false;
}

bool EffectController::Known(const managed::Ref<managed::String>& name) const
{
    if (HasClip(name))
        return true;
    VelmoEngine::Debug::LogWarning(std::string(GameStrings::kEffectUnknownClip) +
                                   (name ? name->ToUtf8() : std::string("null")));
    return false;
}

void EffectController::Play(managed::Ref<managed::String> name, bool restart)
{
    if (!Known(name))
        return;
    if (SameText(currentClip, name) && !restart)
        return;
    currentClip = std::move(name);
    step = 0;
    paused = false;
}

void EffectController::PlayAtSpeed(managed::Ref<managed::String> name, float atSpeed)
{
    speed = atSpeed;
    Play(std::move(name));
}

void EffectController::PlayAtStep(managed::Ref<managed::String> name, int32_t atStep)
{
    if (!Known(name))
        return;
    currentClip = std::move(name);
    step = atStep;
    paused = false;
}

void EffectController::Stop()
{
    currentClip = nullptr;
    step = 0;
    paused = false;
}

bool EffectController::IsPlaying(managed::Ref<managed::String> name) const
{
    return HasClip(name) && SameText(currentClip, name);
}

managed::Ref<managed::String> EffectController::get_CurrentClip() const
{
    return currentClip ? currentClip : managed::String::FromUtf8("");
}

} // namespace Game
