/*
 * Fades the direct children of root between a shared tint and the material colours they started
 * with. Start records those colours in ownColours and then paints the children with the tint;
 * Reveal fades towards the recorded colours and Conceal back to the tint. Conceal also starts a
 * coroutine that calls FinishConceal after the fade time. While locked is set, Reveal and Conceal
 * do nothing.
 */
#include "Game/Screens/Widgets/TweenedWidget.h"

#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"

#include <utility>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

constexpr float kWidgetFadeSeconds = 0.6f;

Ref<VelmoEngine::Material> WidgetMaterial(const Ref<VelmoEngine::GameObject>& object)
{
    const Ref<VelmoEngine::Renderer> renderer =
        IsSome(object) ? managed::As<VelmoEngine::Renderer>(object->get_renderer()) : nullptr;
    return IsSome(renderer) ? renderer->get_material() : nullptr;
}

// Only the destination is given, so the fade sets out from the colour the material has at that
// moment.
void WidgetFadeTo(const Ref<VelmoEngine::GameObject>& object, VelmoEngine::Color colour)
{
    if (IsNone(object))
        return;
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kTint, colour);
    Tween::Table::Write(table, kDuration, kWidgetFadeSeconds);
    Tween::Tweener::ColorTo(object, table);
}

} // namespace

TweenedWidget::TweenedWidget()
{
    ownColours = managed::New<ColourMap>();
}

void TweenedWidget::Start()
{
    // Must come before the tint is applied, or the tint would be recorded as each child's own
    // colour.
    CollectColours();
    for (const auto& entry : *ownColours)
        if (const Ref<VelmoEngine::Material> material = WidgetMaterial(entry.key))
            material->set_color(tint);
    const Ref<managed::String> scene = VelmoEngine::Application::get_loadedLevelName();
    const std::string name = scene ? scene->ToUtf8() : std::string();
    if (name == ScreenTexts::kWidgetLockedSceneName)
    {
        // Reveal returns at once when locked is set, so the lock may only follow it. In a scene
        // with neither name, locked keeps its value.
        Reveal();
        locked = true;
    }
    else if (name == ScreenTexts::kWidgetUnlockedSceneName)
    {
        locked = false;
    }
}

void TweenedWidget::CollectColours()
{
    if (!ownColours)
        ownColours = managed::New<ColourMap>();
    if (IsNone(root))
        return;
    const Ref<VelmoEngine::Transform> group = root->get_transform();
    const int32_t count = group->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<VelmoEngine::Transform> child = group->GetChild(i);
        const Ref<VelmoEngine::GameObject> object = IsSome(child) ? child->get_gameObject() : nullptr;
        // A child without a material has no colour to fade.
        if (const Ref<VelmoEngine::Material> material = WidgetMaterial(object))
            ownColours->Set(object, material->get_color());
    }
}

void TweenedWidget::Reveal()
{
    if (locked)
        return;
    if (IsSome(root))
        root->SetActive(true);
    if (!ownColours)
        return;
    for (const auto& entry : *ownColours)
        WidgetFadeTo(entry.key, entry.value);
}

void TweenedWidget::Conceal()
{
    if (locked)
        return;
    if (ownColours)
        for (const auto& entry : *ownColours)
            WidgetFadeTo(entry.key, tint);
    // The wait equals the fade length, so root goes off as the fades end. It is started even with
    // no colours collected, so root is still switched off.
    StartCoroutine(WaitThenInvoke(kWidgetFadeSeconds,
                                  Action::Bind<&TweenedWidget::FinishConceal>(Ref<TweenedWidget>(this))));
}

void TweenedWidget::FinishConceal()
{
    if (ownColours)
        for (const auto& entry : *ownColours)
            if (IsSome(entry.key))
                Tween::Tweener::Stop(entry.key);
    if (IsSome(root))
        root->SetActive(false);
}

bool TweenedWidget::IsShown()
{
    // Still true while a concealing fade runs, since root goes off only in FinishConceal.
    return IsSome(root) && root->get_activeInHierarchy();
}

Ref<managed::IEnumerator> TweenedWidget::WaitThenInvoke(float seconds, Ref<Action> action)
{
    co_yield VelmoEngine::WaitForSeconds::Create(seconds);
    if (action)
        action->Invoke();
}

} // namespace Game
