/*
 * Fades a backdrop object's material colour in and out while a second tween drives a float
 * property of the same material. Open and Close each start both tweens on target; the messages go
 * back to the object carrying this component, where OnShadeStep writes the float and Deactivate
 * ends the fade-out. Both tweens last equally long, and closing records which direction was asked
 * for last.
 */
#include "Game/Screens/Widgets/PauseBackdrop.h"

#include "Game/Level/LevelsManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;

namespace {

constexpr float kBackdropFadeSeconds = 0.6f;

// Gives null at whichever link is absent: no object, no renderer of the expected type, or no
// material. Callers need only test the result.
Ref<VelmoEngine::Material> BackdropMaterial(const Ref<VelmoEngine::GameObject>& object)
{
    const Ref<VelmoEngine::Renderer> renderer =
        IsSome(object) ? managed::As<VelmoEngine::Renderer>(object->get_renderer()) : nullptr;
    return IsSome(renderer) ? renderer->get_material() : nullptr;
}

// A callback entry and its receiver, the backdrop's own object.
void BackdropCallback(const Ref<managed::Hashtable>& table, const char* key, const char* hostKey,
                      std::string_view name, const Ref<VelmoEngine::GameObject>& host)
{
    // The message needs both entries, the method's name and its receiver, since the tween runs on
    // target while the handlers live on the host.
    Tween::Table::Set(table, key, Tween::Table::Key(name.data()));
    Tween::Table::Set(table, hostKey, Ref<managed::Object>(host));
}

void BackdropShade(const Ref<VelmoEngine::GameObject>& target, float from, float to,
                   const Ref<VelmoEngine::GameObject>& host)
{
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, kBackdropFadeSeconds);
    BackdropCallback(table, kOnStep, kOnStepHost, ScreenTexts::kBackdropShadeStep, host);
    Tween::Tweener::ValueTo(target, table);
}

} // namespace

void PauseBackdrop::FadeInColour()
{
    if (IsSome(root))
        root->SetActive(true);
    // Read anew at every fade: the level group may have changed since the last one.
    if (const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr)
        shownColour = levels->GetWorldColor();
    // Root is already on and shownColour already refreshed by now. With no LevelsManager
    // available, shownColour keeps its previous value, at first transparent black.
    if (IsNone(target))
        return;
    // The tween is given only its destination, so the starting colour has to be put on the
    // material first.
    if (const Ref<VelmoEngine::Material> material = BackdropMaterial(target))
        material->set_color(hiddenColour);
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kTint, shownColour);
    Tween::Table::Write(table, kDuration, kBackdropFadeSeconds);
    Tween::Tweener::ColorTo(target, table);
}

void PauseBackdrop::Open()
{
    closing = false;
    FadeInColour();
    if (IsSome(target))
        BackdropShade(target, 1.0f, 0.0f, get_gameObject());
}

void PauseBackdrop::FadeOutColour()
{
    if (IsNone(target))
        return;
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kTint, hiddenColour);
    Tween::Table::Write(table, kDuration, kBackdropFadeSeconds);
    // Root can go off only once the fade has been seen, so switching it off hangs on the colour
    // tween's finish message.
    BackdropCallback(table, kOnFinish, kOnFinishHost, ScreenTexts::kBackdropDeactivate, get_gameObject());
    Tween::Tweener::ColorTo(target, table);
}

void PauseBackdrop::Close()
{
    closing = true;
    FadeOutColour();
    if (IsSome(target))
        BackdropShade(target, 0.0f, 1.0f, get_gameObject());
}

void PauseBackdrop::OnShadeStep(float v)
{
    const Ref<VelmoEngine::Material> material = BackdropMaterial(target);
    if (IsSome(material))
        material->SetFloat(managed::String::FromUtf8(ScreenTexts::kBackdropShadeProperty), v);
}

void PauseBackdrop::Deactivate()
{
    // Colour and shade tweens both run on target, so this ends whatever is still running there
    // before root goes off.
    if (IsSome(target))
        Tween::Tweener::Stop(target);
    if (IsSome(root))
        root->SetActive(false);
}

bool PauseBackdrop::IsShown()
{
    // Stays true during the closing fade, and is false when a parent of root is off.
    return IsSome(root) && root->get_activeInHierarchy();
}

} // namespace Game
