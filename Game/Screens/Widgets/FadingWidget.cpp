/*
 * Runs an endless pulse from four tween tables that are built once and replayed. Each half starts
 * a scale tween and an alpha tween on the same object, and only the scale tween carries a finish
 * message, which starts the opposite half. The tweener reaches the step methods by name on the
 * host object, so no code here calls them directly. Textures are loaded by path at start and
 * swapped by state, and setting a state also begins a pulse.
 */
#include "Game/Screens/Widgets/FadingWidget.h"

#include "Game/Screens/ScreenTexts.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;

namespace fading_widget_detail {

// Gives null for a missing object as well as for one without a renderer, so callers need to test
// only the result.
Ref<VelmoEngine::Material> MaterialOf(const Ref<GameObject>& object)
{
    if (VelmoEngine::IsNone(object))
        return nullptr;
    const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(object->get_renderer());
    return VelmoEngine::IsSome(renderer) ? renderer->get_material() : nullptr;
}

bool Given(const Ref<managed::String>& path)
{
    return path && path->GetLength() > 0;
}

// The resource when it is a texture; none otherwise.
Ref<VelmoEngine::Texture2D> LoadTexture(const Ref<managed::String>& path)
{
    return managed::As<VelmoEngine::Texture2D>(VelmoEngine::Resources::Load(path));
}

void ShowTexture(const Ref<GameObject>& object, const Ref<VelmoEngine::Texture2D>& texture)
{
    if (const Ref<VelmoEngine::Material> material = MaterialOf(object); VelmoEngine::IsSome(material))
        material->set_mainTexture(texture);
}

} // namespace fading_widget_detail

namespace PulseTables {

Ref<managed::Hashtable> Make(const Ref<GameObject>& host, float from, float to, float seconds, std::string_view step,
                             std::string_view finish)
{
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, seconds);
    Tween::Table::Set(table, kOnStep, managed::String::FromUtf8(step));
    Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(host));
    // Without a finish name neither finish key is written and the tween ends silently; the alpha
    // tweens use this to leave the chaining to the scale tweens.
    if (!finish.empty())
    {
        Tween::Table::Set(table, kOnFinish, managed::String::FromUtf8(finish));
        Tween::Table::Set(table, kOnFinishHost, Ref<managed::Object>(host));
    }
    return table;
}

void SetMaterialAlpha(const Ref<GameObject>& object, float alpha)
{
    if (const Ref<VelmoEngine::Material> material = fading_widget_detail::MaterialOf(object);
        VelmoEngine::IsSome(material))
    {
        // The colour is a local copy, so the new alpha reaches the material only through
        // set_color.
        VelmoEngine::Color colour = material->get_color();
        colour.a = alpha;
        material->set_color(colour);
    }
}

} // namespace PulseTables

void FadingWidget::Start()
{
    BuildTables();
    using fading_widget_detail::Given;
    using fading_widget_detail::LoadTexture;
    if (Given(offTexturePath) && Given(onTexturePath))
    {
        offTexture = LoadTexture(offTexturePath);
        onTexture = LoadTexture(onTexturePath);
    }
    if (Given(offChildTexturePath) && Given(onChildTexturePath))
    {
        offChildTexture = LoadTexture(offChildTexturePath);
        onChildTexture = LoadTexture(onChildTexturePath);
    }
}

// halfPeriod is copied into the tables here, so a later change to it has no effect until they are
// built again.
void FadingWidget::BuildTables()
{
    const Ref<GameObject> self = get_gameObject();
    // Grow finishes into the down half and shrink into the up half, which closes the loop. With
    // halfPeriod 0.5 a full pulse takes one second.
    growTween = PulseTables::Make(self, 0.4f, 0.6f, halfPeriod, ScreenTexts::kPulseScaleStep, ScreenTexts::kPulseDown);
    shrinkTween = PulseTables::Make(self, 0.6f, 0.4f, halfPeriod, ScreenTexts::kPulseScaleStep, ScreenTexts::kPulseUp);
    fadeOutTween = PulseTables::Make(self, 1.0f, 0.0f, halfPeriod, ScreenTexts::kPulseAlphaStep, {});
    fadeInTween = PulseTables::Make(self, 0.0f, 1.0f, halfPeriod, ScreenTexts::kPulseAlphaStep, {});
}

void FadingWidget::SetState(bool on)
{
    const Ref<GameObject> self = get_gameObject();
    fading_widget_detail::ShowTexture(self, on ? onTexture : offTexture);
    const Ref<VelmoEngine::Transform> frame = get_transform();
    // The count is tested first because a childless object has no child 0.
    if (frame->get_childCount() > 0)
        if (const Ref<VelmoEngine::Transform> child = frame->GetChild(0); IsSome(child))
            fading_widget_detail::ShowTexture(child->get_gameObject(), on ? onChildTexture : offChildTexture);
    PulseUp();
}

void FadingWidget::StartPulse()
{
    PulseUp();
}

void FadingWidget::PulseUp()
{
    // The loader may start a widget in the frame it was made, before its Start.
    if (!growTween)
        BuildTables();
    // Both tweens start in the same call and share one duration, which keeps size and alpha in
    // step.
    Tween::Tweener::ValueTo(get_gameObject(), growTween);
    Tween::Tweener::ValueTo(get_gameObject(), fadeOutTween);
}

void FadingWidget::PulseDown()
{
    // BuildTables fills all four tables together, so testing one is enough.
    if (!shrinkTween)
        BuildTables();
    Tween::Tweener::ValueTo(get_gameObject(), shrinkTween);
    Tween::Tweener::ValueTo(get_gameObject(), fadeInTween);
}

void FadingWidget::OnPulseScale(float value)
{
    // Replaces the object's scale on all three axes, so a scale set elsewhere does not last while
    // the pulse runs.
    get_transform()->set_localScale(VelmoEngine::Vector3(value, value, value));
}

void FadingWidget::OnPulseAlpha(float value)
{
    // Only this object's own material fades; the child's keeps its alpha.
    PulseTables::SetMaterialAlpha(get_gameObject(), value);
}

void FadingWidget::StopPulse()
{
    // Scale and alpha stay where the last step left them; a later PulseUp begins again from 0.4
    // and full alpha.
    Tween::Tweener::Stop(get_gameObject());
}

} // namespace Game
