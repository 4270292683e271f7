/*
 * Flies a bonus target across the playfield and hands it back to its loader. Init must run before
 * Launch, as the stored home position supplies the launch x, the depth and the height used when
 * there is no camera. Launch detaches the flyer and sets it going, Update then moves it each frame
 * until it passes the far edge, and Despawn returns it. Two flags steer this: flying says a run is
 * on and paused holds the movement, with Catch, Pause, Flee and Resume switching them in between.
 */
#include "Game/Level/BonusFlyer.h"

#include "Game/Core/GameStrings.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Rendering/Camera.h"

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;

namespace {

constexpr int32_t kFlyerHintMode = 5;

const Ref<managed::String>& FlyClip()
{
    static const auto* name = new Ref<managed::String>(managed::String::FromUtf8(GameStrings::kFlyerClipFly));
    return *name;
}

// While the flyer hint shows, a paused flyer keeps its animation running.
bool FlyerHintShowing()
{
    if (!PanelController::get_IsAvailable())
        return false;
    const Ref<PanelController> panel = PanelController::get_Instance();
    return panel && panel->get_HintMode() == kFlyerHintMode;
}

} // namespace

void BonusFlyer::Init()
{
    effects = get_gameObject()->GetComponent<EffectController>();
    const Ref<VelmoEngine::Transform> self = get_transform();
    // Home is read before the local position is zeroed; the other way round it would hold the
    // parent's place.
    homePosition = self->get_position();
    self->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
}

float BonusFlyer::ScreenFractionToWorldY(float fraction) const
{
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (!camera)
        return homePosition.y;
    // The projected point keeps the flyer's depth, so the way back lands on its own plane. Screen
    // y grows upwards while the fraction counts from the top: a height of 800 and a fraction of
    // 0.25 give 600.
    Vector3 screen = camera->WorldToScreenPoint(homePosition);
    const float height = static_cast<float>(VelmoEngine::Screen::get_height());
    screen.y = height - fraction * height;
    return camera->ScreenToWorldPoint(screen).y;
}

void BonusFlyer::Launch(float launchSpeed, float bandStart, float bandEnd)
{
    const float lo = ScreenFractionToWorldY(bandStart);
    const float hi = ScreenFractionToWorldY(bandEnd);
    if (effects)
    {
        effects->Resume();
        effects->speed = 1.0f;
        effects->Play(FlyClip(), true);
    }
    float x = homePosition.x;
    // With a home x of 4, about half the launches start at -4 and head right, the rest start at 4
    // and head left.
    if (VelmoEngine::Random::get_value() <= 0.5f)
    {
        x = -homePosition.x;
        direction = 1;
    }
    else
        direction = -1;
    if (effects)
        effects->SetFlipped(direction == 1);
    position = Vector3(x, VelmoEngine::Random::Range(lo, hi), homePosition.z);
    const Ref<VelmoEngine::Transform> self = get_transform();
    self->set_position(position);
    self->set_parent(nullptr);
    speed = launchSpeed;
    flying = true;
    caught = false;
    paused = false;
}

void BonusFlyer::Update()
{
    if (!flying || paused)
        return;
    position.x += speed * static_cast<float>(direction) * VelmoEngine::Time::get_deltaTime();
    get_transform()->set_position(position);
    // Each direction tests only its far edge, so a start outside the near one does not end the
    // run.
    if ((direction == 1 && position.x > kExitX) || (direction == -1 && position.x < -kExitX))
        Despawn();
}

void BonusFlyer::Catch()
{
    // Flee leaves caught set, so one flight can be caught once; Launch clears it.
    if (caught)
        return;
    caught = true;
    if (effects)
        effects->Play(managed::String::FromUtf8(GameStrings::kFlyerClipCatch));
    paused = true;
}

void BonusFlyer::Flee()
{
    if (effects)
        effects->PlayAtSpeed(FlyClip(), LevelContentLoader::kFleeFactor);
    speed *= LevelContentLoader::kFleeFactor;
    flying = true;
    paused = false;
}

void BonusFlyer::Pause()
{
    if (!flying)
        return;
    if (effects && !FlyerHintShowing())
        effects->Pause();
    paused = true;
}

void BonusFlyer::Resume()
{
    if (!flying)
        return;
    if (effects && !FlyerHintShowing())
        effects->Resume();
    paused = false;
}

void BonusFlyer::OnDespawned()
{
    if (LevelContentLoader::get_IsAvailable())
        if (const Ref<LevelContentLoader> loader = LevelContentLoader::get_Instance())
            loader->ReturnFlyer(Ref<BonusFlyer>(this));
    if (effects)
        effects->Stop();
    flying = false;
}

void BonusFlyer::Despawn()
{
    OnDespawned();
    position = homePosition;
    flying = false;
    get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    get_gameObject()->SetActive(false);
}

} // namespace Game
