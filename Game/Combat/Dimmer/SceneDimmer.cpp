/*
 * Fades a set of scene objects by tweening two float values into their materials, and swaps the
 * objects' shaders around the fade. An opened overlay triggers Dim, while Undim is not tied to any
 * event here and has to be called. Each tween step comes back by method name into SetPrimaryDim or
 * SetSecondaryDim, which store the value before passing it on, so a new change can start wherever
 * the last one was cut off. The tweening flag is raised when a change starts and cleared by its
 * finish handler, and the pause and resume handlers act only while it is set.
 */
#include "Game/Combat/Dimmer/SceneDimmer.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::IsSome;

namespace {

Ref<managed::String> DimmerText(std::string_view text)
{
    return managed::String::FromUtf8(std::string(text));
}

// The renderer's own material of a dimmed object; none without a renderer.
Ref<VelmoEngine::Material> DimmerMaterial(const Ref<VelmoEngine::GameObject>& object)
{
    const Ref<VelmoEngine::Renderer> renderer = object->GetComponent<VelmoEngine::Renderer>();
    return IsSome(renderer) ? renderer->get_material() : nullptr;
}

// Starts one value tween whose steps, and optionally its end, are delivered to the target by
// method name. The names must therefore match methods the script class registers, and renaming one
// of those means changing its string too.
void DimmerTween(const Ref<VelmoEngine::GameObject>& target, float from, float to, float time,
                 std::string_view step, std::string_view finish)
{
    using namespace Tween::Params;
    const Ref<managed::Object> host(target);
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    // Linear, so a partial change's time matches the share of the range it covers.
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    Tween::Table::Set(table, kOnStep, DimmerText(step));
    Tween::Table::Set(table, kOnStepHost, host);
    // Dim and Undim each start two tweens of equal length and name a finish method on the second
    // only, so the finish handler runs once per change.
    if (!finish.empty())
    {
        Tween::Table::Set(table, kOnFinish, DimmerText(finish));
        Tween::Table::Set(table, kOnFinishHost, host);
    }
    Tween::Tweener::ValueTo(target, table);
}

} // namespace

void SceneDimmer::OnEnable()
{
    // The look-up finds the scene's manager by name and never makes one.
    const Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    const Ref<SceneDimmer> self(this);
    game->add_OverlayOpened(GameManager::Handler::Bind<&SceneDimmer::Dim>(self));
    game->add_LevelQuit(GameManager::Handler::Bind<&SceneDimmer::OnLevelQuit>(self));
    game->add_Paused(GameManager::Handler::Bind<&SceneDimmer::OnPaused>(self));
    game->add_Resumed(GameManager::Handler::Bind<&SceneDimmer::OnResumed>(self));
}

void SceneDimmer::OnDisable()
{
    if (!GameManager::get_Exists())
        return;
    const Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    // The handlers are bound again from the same methods and object as in OnEnable, which is what
    // lets the manager match them for removal. The two lists have to stay in step.
    const Ref<SceneDimmer> self(this);
    game->remove_OverlayOpened(GameManager::Handler::Bind<&SceneDimmer::Dim>(self));
    game->remove_LevelQuit(GameManager::Handler::Bind<&SceneDimmer::OnLevelQuit>(self));
    game->remove_Paused(GameManager::Handler::Bind<&SceneDimmer::OnPaused>(self));
    game->remove_Resumed(GameManager::Handler::Bind<&SceneDimmer::OnResumed>(self));
}

float SceneDimmer::GetDimDuration() const
{
    // Written as a negated comparison so that a NaN target also ends here, before the division.
    if (!(primaryTarget < 1.0f))
        return 0.0f;
    // With a target of 0.5 and a current value of 0.75, half the range is left: 0.6 * 0.25 / 0.5 =
    // 0.3 seconds. A value already below the target would give a negative time, which the clamp
    // turns into 0.
    return std::max(0.0f, kFullChangeTime * (primaryValue - primaryTarget) / (1.0f - primaryTarget));
}

float SceneDimmer::GetUndimDuration() const
{
    if (!(primaryTarget < 1.0f))
        return 0.0f;
    // From 0.5 with a target of 0.5 this is 0.6 * 0.5 / 0.5 = 0.6 seconds, and from 0.75 it is
    // 0.3.
    return std::max(0.0f, kFullChangeTime * (1.0f - primaryValue) / (1.0f - primaryTarget));
}

void SceneDimmer::Dim()
{
    // The durations divide by the distance below 1.
    if (!(primaryTarget < 1.0f))
    {
        VelmoEngine::Debug::LogError(DimmerText(CombatStrings::kDimBadTarget));
        return;
    }
    tweening = true;
    if (overlayObjects)
        for (const Ref<VelmoEngine::GameObject>& object : *overlayObjects)
            if (IsSome(object))
                object->SetActive(true);
    // The shaders go on before the tweens start because SetProperty skips a material whose shader
    // lacks the property.
    ApplyShaders(dimShaders);
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    // Ends a change still under way before starting this one. An undim left running would keep
    // writing the same two values, and its finish handler would hide the overlay objects again.
    Tween::Tweener::Stop(self);
    // The time comes from the primary value alone and the secondary tween shares it, so both end
    // together however far the secondary has to go.
    const float time = GetDimDuration();
    DimmerTween(self, primaryValue, primaryTarget, time, CombatStrings::kDimOnPrimaryStep, {});
    DimmerTween(self, secondaryValue, secondaryTarget, time, CombatStrings::kDimOnSecondaryStep,
                CombatStrings::kDimOnDimDone);
}

void SceneDimmer::Undim()
{
    // The dimming shaders and overlay objects stay in place during the way back, and only
    // OnUndimFinished changes them.
    tweening = true;
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    Tween::Tweener::Stop(self);
    const float time = GetUndimDuration();
    DimmerTween(self, primaryValue, 1.0f, time, CombatStrings::kDimOnPrimaryStep, {});
    DimmerTween(self, secondaryValue, 1.0f, time, CombatStrings::kDimOnSecondaryStep,
                CombatStrings::kDimOnUndimDone);
}

void SceneDimmer::SetPrimaryDim(float value)
{
    // Stored even when no material takes the property, since the durations and the start of the
    // next tween are read from this field.
    primaryValue = value;
    SetProperty(CombatStrings::kDimPrimaryProperty, value);
}

void SceneDimmer::SetSecondaryDim(float value)
{
    secondaryValue = value;
    SetProperty(CombatStrings::kDimSecondaryProperty, value);
}

void SceneDimmer::OnDimFinished()
{
    tweening = false;
}

void SceneDimmer::OnUndimFinished()
{
    tweening = false;
    ApplyShaders(normalShaders);
    if (overlayObjects)
        for (const Ref<VelmoEngine::GameObject>& object : *overlayObjects)
            if (IsSome(object))
                object->SetActive(false);
}

void SceneDimmer::OnPaused()
{
    if (tweening)
        Tween::Tweener::Pause(get_gameObject());
}

void SceneDimmer::OnResumed()
{
    if (tweening)
        Tween::Tweener::Resume(get_gameObject());
}

void SceneDimmer::OnLevelQuit()
{
    // Stopping comes first so that no later step overwrites the values set below. Those are
    // written while the dimming shaders are still on, because the normal shaders may lack the
    // properties. OnUndimFinished then clears the flag, which stopping the tweens here does not do
    // itself.
    Tween::Tweener::Stop(get_gameObject());
    SetPrimaryDim(1.0f);
    SetSecondaryDim(1.0f);
    OnUndimFinished();
}

// Pairs shaders with dimmedObjects by index. A bad entry is logged and skipped without ending the
// loop: with three objects and two shaders, objects 0 and 1 are changed and index 2 is reported.
void SceneDimmer::ApplyShaders(const Ref<ShaderArray>& shaders)
{
    if (!dimmedObjects)
        return;
    const int32_t count = dimmedObjects->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<VelmoEngine::GameObject>& object = (*dimmedObjects)[i];
        if (!IsSome(object))
            continue;
        if (!shaders || i >= shaders->GetLength())
        {
            VelmoEngine::Debug::LogError(std::string(CombatStrings::kDimShortShaders) + std::to_string(i));
            continue;
        }
        const Ref<VelmoEngine::Material> material = DimmerMaterial(object);
        if (!IsSome(material))
        {
            VelmoEngine::Debug::LogWarning(std::string(CombatStrings::kDimNoRenderer) + object->get_name()->ToUtf8());
            continue;
        }
        // An empty slot keeps the object's shader.
        if (IsSome((*shaders)[i]))
            material->set_shader((*shaders)[i]);
    }
}

void SceneDimmer::SetProperty(std::string_view property, float value)
{
    if (!dimmedObjects)
        return;
    const Ref<managed::String> name = DimmerText(property);
    for (const Ref<VelmoEngine::GameObject>& object : *dimmedObjects)
    {
        if (!IsSome(object))
            continue;
        const Ref<VelmoEngine::Material> material = DimmerMaterial(object);
        // An object that kept a shader without this property is passed over silently, as this runs
        // on each tween step.
        if (IsSome(material) && material->HasProperty(name))
            material->SetFloat(name, value);
    }
}

} // namespace Game
