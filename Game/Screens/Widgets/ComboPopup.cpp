/*
 * Shows a combo count over an anchor seen by the main camera, placed for a separate popup camera,
 * then lets it rise, grow and fade. Show sets the text and position, plays two effects and starts
 * the rise tween; OnRise starts the fade near the top, and the fade's finish leads to Recycle.
 * Recycle restores scale and alpha, which Show does not set itself, so it has to run between two
 * uses. Show does not activate the object either; that is left to the caller.
 */
#include "Game/Screens/Widgets/ComboPopup.h"

#include "Game/Combat/Effects/SFXEnum.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using VelmoEngine::Vector3;

namespace {

constexpr float kComboPopupRiseHeight = 0.2f;
constexpr float kComboPopupLift = 0.1f;
// The rise covers 0.2 units in 1 s at an even pace, so its last 0.033333 units take about 0.167 s,
// which matches the fade's 0.166 s. Rise and fade therefore end nearly together; a change to the
// height or either duration needs a new band.
constexpr float kComboPopupFadeBand = 0.033333f;
// Added per rise step and not scaled by time: 60 steps take a scale of 1 to 1.48.
constexpr float kComboPopupGrowth = 0.008f;
constexpr float kComboPopupRiseSeconds = 1.0f;
constexpr float kComboPopupFadeSeconds = 0.166f;
// Once the fade has begun, no later step starts another.
constexpr float kComboPopupNoTarget = 9999.0f;

Ref<VelmoEngine::Material> PopupMaterialOf(const Ref<VelmoEngine::Component>& part)
{
    const Ref<VelmoEngine::Renderer> renderer =
        IsSome(part) ? managed::As<VelmoEngine::Renderer>(part->get_renderer()) : nullptr;
    return IsSome(renderer) ? renderer->get_material() : nullptr;
}

// Runs a linear value tween on self that reports to the method named by step. The names are handed
// on through data(), without their length, so they must be null-terminated strings and not slices
// of longer ones.
void ComboPopupTween(const Ref<VelmoEngine::GameObject>& self, float from, float to, float seconds,
                     std::string_view step, std::string_view finish)
{
    using namespace Tween::Params;
    const Ref<managed::Object> host(self);
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, seconds);
    Tween::Table::Write(table, kEasing, Tween::Tweener::EaseType::Linear);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key(step.data()));
    Tween::Table::Set(table, kOnStepHost, host);
    // An empty finish means no finishing call; a default string_view has a null data(), which must
    // not reach Key.
    if (!finish.empty())
    {
        Tween::Table::Set(table, kOnFinish, Tween::Table::Key(finish.data()));
        Tween::Table::Set(table, kOnFinishHost, host);
    }
    Tween::Tweener::ValueTo(self, table);
}

} // namespace

void ComboPopup::Awake()
{
    // The depth the object starts with, read before Show moves it; Show uses it as the deepest z
    // allowed.
    zLimit = get_transform()->get_position().z;
    const Ref<VelmoEngine::Renderer> renderer =
        IsSome(backing) ? managed::As<VelmoEngine::Renderer>(backing->get_renderer()) : nullptr;
    if (IsSome(renderer))
        renderer->set_enabled(false);
}

void ComboPopup::Show(Ref<VelmoEngine::GameObject> anchor, int32_t comboCount)
{
    if (IsNone(anchor))
    {
        VelmoEngine::Debug::LogError(ScreenTexts::kComboPopupNoAnchor);
        return;
    }
    if (IsSome(label))
        label->set_Text(managed::String::FromUtf8(std::string(ScreenTexts::kComboPopupPrefix) +
                                                  std::to_string(comboCount)));
    // Looked up on first use and kept; a camera that has since been destroyed is searched for
    // again.
    if (IsNone(popupCamera))
        popupCamera = VelmoEngine::GameObject::Find(managed::String::FromUtf8(ScreenTexts::kComboPopupCameraName));
    const Ref<VelmoEngine::Camera> mainCamera = VelmoEngine::Camera::get_main();
    const Ref<VelmoEngine::Camera> camera =
        IsSome(popupCamera) ? managed::As<VelmoEngine::Camera>(popupCamera->get_camera()) : nullptr;
    if (IsNone(mainCamera) || IsNone(camera))
    {
        // Unplaceable: back to the pool rather than left where it last was.
        VelmoEngine::Debug::LogError(ScreenTexts::kComboPopupNoCamera);
        Recycle();
        return;
    }
    const Vector3 place = anchor->get_transform()->get_position();
    // Going through screen space puts the popup where the anchor appears on screen, although
    // another camera draws it.
    const Vector3 screen = mainCamera->WorldToScreenPoint(place);
    const Vector3 w = camera->ScreenToWorldPoint(screen);
    const Vector3 c = popupCamera->get_transform()->get_position();
    const Vector3 towardCamera = Vector3::op_Subtraction(w, c);
    const Vector3 dir = towardCamera.get_normalized();
    const float dist = towardCamera.get_magnitude();
    // Pulled along the camera ray from halfway, in steps of 1 % of the distance, until no deeper than zLimit.
    Vector3 p = w;
    // A point already within zLimit is not moved. Example: popup camera at z = -10, w straight
    // ahead at z = 10, zLimit = -0.9. Half of the distance 20 gives z = 0, each further step takes
    // off 0.2, and t = 0.55 stops at z = -1. The bound on t ends the loop before the camera is
    // reached, even if zLimit never is.
    float t = 0.5f;
    while (t < 1.0f && zLimit < p.z)
    {
        p = Vector3::op_Subtraction(w, Vector3::op_Multiply(dir, t * dist));
        t += 0.01f;
    }
    p.y += kComboPopupLift;
    get_transform()->set_position(p);

    // Not after the level scene has begun to go.
    if (const Ref<SFXManager> effects = SFXManager::get_IsAvailable() ? SFXManager::get_Instance() : nullptr)
    {
        // Played at the anchor's own world position, not at the popup's; the handles are kept for
        // Pause and Resume.
        effectA = effects->PlayAt(kSfxComboPopup, place, false);
        effectB = effects->PlayAt(kSfxComboBurst, place, false);
    }
    // Set before the tween starts, since OnRise measures the remaining height against it; this
    // also replaces the kComboPopupNoTarget left by the previous use.
    riseTarget = p.y + kComboPopupRiseHeight;
    ComboPopupTween(get_gameObject(), p.y, p.y + kComboPopupRiseHeight, kComboPopupRiseSeconds, ScreenTexts::kComboPopupRise, {});
}

void ComboPopup::OnRise(float y)
{
    // A less-than test, so a long frame that jumps past the start of the band still begins the
    // fade. The rise goes on beneath it.
    if (riseTarget - y < kComboPopupFadeBand)
    {
        FadeOut();
        riseTarget = kComboPopupNoTarget;
    }
    const Ref<VelmoEngine::Transform> self = get_transform();
    Vector3 position = self->get_position();
    position.y = y;
    self->set_position(position);
    Vector3 scale = self->get_localScale();
    scale.x += kComboPopupGrowth;
    scale.y += kComboPopupGrowth;
    self->set_localScale(scale);
}

void ComboPopup::FadeOut()
{
    ComboPopupTween(get_gameObject(), 1.0f, 0.0f, kComboPopupFadeSeconds, ScreenTexts::kComboPopupFadeStep,
                    ScreenTexts::kComboPopupRecycle);
}

void ComboPopup::OnFadeStep(float a)
{
    if (const Ref<VelmoEngine::Material> material = PopupMaterialOf(Ref<VelmoEngine::Component>(label)))
        material->set_color(VelmoEngine::Color(1.0f, 1.0f, 1.0f, a));
    // The backing keeps its own colour and changes only in alpha, while the label is always
    // written as white.
    if (const Ref<VelmoEngine::Material> material = PopupMaterialOf(backing))
    {
        VelmoEngine::Color colour = material->get_color();
        colour.a = a;
        material->set_color(colour);
    }
}

void ComboPopup::Recycle()
{
    // Stops the tweens first, so that no later rise or fade step overwrites the scale and alpha
    // restored below.
    Tween::Tweener::Stop(get_gameObject());
    get_gameObject()->SetActive(false);
    get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    OnFadeStep(1.0f);
}

void ComboPopup::Pause()
{
    // The tween is paused before the effects manager is checked, so the popup halts even when
    // there is no manager.
    Tween::Tweener::Pause(get_gameObject());
    if (!SFXManager::get_IsAvailable())
        return;
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    if (!effects)
        return;
    if (effects->IsAlive(kSfxComboPopup, effectA))
        effects->PauseInstance(kSfxComboPopup, effectA);
    if (effects->IsAlive(kSfxComboBurst, effectB))
        effects->PauseInstance(kSfxComboBurst, effectB);
}

void ComboPopup::Resume()
{
    Tween::Tweener::Resume(get_gameObject());
    if (!SFXManager::get_IsAvailable())
        return;
    // Both, ended or not.
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
    {
        effects->ResumeInstance(kSfxComboPopup, effectA);
        effects->ResumeInstance(kSfxComboBurst, effectB);
    }
}

} // namespace Game
