/*
 * Gives small behaviours their engine callbacks. Start looks up and caches what the per-frame
 * methods use, so the held rotation and the pulse depend on Start having run first. No state is
 * shared between the classes: each works on its own object's transform, renderer or material. A
 * missing renderer, material or resource ends the work with an early return.
 */
#include "Game/Scene/SceneComponents.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Quality.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Cast.h"

#include <cmath>
#include <string>

namespace Game {

using managed::Ref;
using managed::String;
namespace GS = GameStrings;

void DestroyOnEvent::DestroyNow()
{
    VelmoEngine::Object::Destroy(get_gameObject());
}

void DestroyOnEvent::OnFinished()
{
    DestroyNow();
}

void PluginMessageLogger::OnPluginMessage(Ref<String> message)
{
    // A null message still gives a log line, holding just the prefix.
    const std::string text = message ? message->ToUtf8() : std::string();
    VelmoEngine::Debug::Log(std::string(GS::kPluginLogPrefix) + text);
}

void KeepWorldRotation::Start()
{
    cachedTransform = get_transform();
    // Taken once: LateUpdate writes this value back each frame, so later turns of the object
    // itself are undone as well as its parents'.
    fixedRotation = cachedTransform->get_rotation();
}

void KeepWorldRotation::LateUpdate()
{
    if (cachedTransform)
        cachedTransform->set_rotation(fixedRotation);
}

PulsingMaterial::PulsingMaterial()
{
    propertyName = String::FromUtf8(GS::kPulseDefaultProperty);
}

void PulsingMaterial::Start()
{
    target = managed::As<VelmoEngine::Renderer>(get_renderer());
    const Ref<VelmoEngine::Material> material = target ? target->get_material() : nullptr;
    valid = material && propertyName && material->HasProperty(propertyName);
    if (valid)
        return;
    // Tested in the order of the lookup, so the text names the first link that is missing:
    // renderer, then material, then property.
    if (!target)
        errorText = String::FromUtf8(GS::kPulseNoRenderer);
    else if (!material)
        errorText = String::FromUtf8(GS::kPulseNoMaterial);
    else
        errorText = String::FromUtf8(std::string(GS::kPulseNoPropertyPrefix) +
                                     (propertyName ? propertyName->ToUtf8() : std::string()) +
                                     std::string(GS::kPulseNoPropertySuffix));
    VelmoEngine::Debug::LogError(errorText->ToUtf8());
}

float PulsingMaterial::LevelAt(float time) const
{
    constexpr float kTwoPi = 6.2831855f;
    // Folded into one turn before the sine. With the defaults, time 2.25 gives 14.14, folded to
    // 1.57, and a level of 0.5 + 0.5 = 1.
    const float angle = std::fmod(kTwoPi * time * speed, kTwoPi);
    return baseLevel + amplitude * std::sin(angle);
}

void PulsingMaterial::Update()
{
    if (!valid || !target)
        return;
    // The renderer may have lost its material since start-up.
    const Ref<VelmoEngine::Material> material = target->get_material();
    if (!material)
        return;
    const float v = LevelAt(VelmoEngine::Time::get_time());
    material->set_color(VelmoEngine::Color(v, v, v, 1.0f));
}

void HighResTexture::Start()
{
    // The device check comes before the load, so other devices do not pay for a texture they will
    // not use.
    if (!resourcePath || resourcePath->GetLength() == 0 || !Quality::IsHighEndDevice())
        return;
    const Ref<VelmoEngine::Texture2D> texture =
        managed::As<VelmoEngine::Texture2D>(VelmoEngine::Resources::Load(resourcePath));
    if (!texture)
        return;
    const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(get_renderer());
    const Ref<VelmoEngine::Material> material = renderer ? renderer->get_material() : nullptr;
    if (material)
        material->set_mainTexture(texture);
}

} // namespace Game
