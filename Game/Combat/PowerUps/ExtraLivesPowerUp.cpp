/*
 * Flies a few objects down to the defended target and grants a life for each landing, with a label
 * timed against the last arrival. Activate schedules one delayed Launch per flyer and sets the
 * stage timer for the label; Launch marks a flyer as flying, and Update then moves it and adds the
 * life. The per-flyer arrays share one index, the flyer's place in `flyers`. Both ends of the
 * power-up stop the effects and park the flyers, ready for the next activation, and `paused` holds
 * Update still in between.
 */
#include "Game/Combat/PowerUps/ExtraLivesPowerUp.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/DelayedIndexedCall.h"
#include "Game/Core/MathUtil.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace Game {

using managed::Ref;
using VelmoEngine::Vector3;
using namespace VelmoEngine::prelude;
namespace ElStr = CombatStrings;

namespace {

constexpr int32_t kExtraLivesGlowKind = 10;
constexpr int32_t kExtraLivesTrailKind = 33;

Ref<LivesController> ExtraLivesTarget()
{
    return LivesController::get_Instance();
}

Vector3 ExtraLivesTargetPoint()
{
    const Ref<LivesController> target = ExtraLivesTarget();
    return target ? target->get_transform()->get_position() : Vector3();
}

void ExtraLivesSetColour(const Ref<VelmoEngine::GameObject>& object, const VelmoEngine::Color& colour)
{
    const Ref<VelmoEngine::Renderer> renderer = object ? managed::As<VelmoEngine::Renderer>(object->get_renderer()) : nullptr;
    if (const Ref<VelmoEngine::Material> material = renderer ? renderer->get_material() : nullptr)
        material->set_color(colour);
}

// Fades an object to white at the given alpha. A null object is passed over, which FadeOutLabel
// relies on since it does not check the label.
void ExtraLivesColourTween(const Ref<VelmoEngine::GameObject>& object, float alpha, float time, float delay)
{
    if (!object)
        return;
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kTint, VelmoEngine::Color(1.0f, 1.0f, 1.0f, alpha));
    Tween::Table::Set(table, kColorHint, managed::String::FromUtf8(std::string(ElStr::kExtraLivesColour)));
    Tween::Table::Write(table, kWithChildren, false);
    Tween::Table::Write(table, kDuration, time);
    Tween::Table::Write(table, kStartDelay, delay);
    Tween::Tweener::ColorTo(object, table);
}

} // namespace

// The arrays have the fixed size kMaxFlyers whatever the length of `flyers`, so loops up to that
// limit may index them without a further check.
ExtraLivesPowerUp::ExtraLivesPowerUp()
{
    pathStarts = PointArray::Create(kMaxFlyers);
    pathEnds = PointArray::Create(kMaxFlyers);
    flying = FlagArray::Create(kMaxFlyers);
    flightElapsed = TimeArray::Create(kMaxFlyers);
    trailEffects = IndexArray::Create(kMaxFlyers);
    // -1 stands for no trail, the value that pausing, resuming and stopping test for.
    for (int32_t i = 0; i < kMaxFlyers; ++i)
        (*trailEffects)[i] = -1;
}

void ExtraLivesPowerUp::Awake()
{
    BasePowerUp::Awake();
    const Ref<VelmoEngine::ComponentList> timers = managed::New<VelmoEngine::ComponentList>();
    get_gameObject()->GetComponents<CountdownTimer>(timers);
    // The base takes the first timer of the object for the duration, so the second one, or a new
    // one, serves the label.
    stageTimer = timers->GetCount() > 1 ? managed::As<CountdownTimer>((*timers)[1])
                                        : get_gameObject()->AddComponent<CountdownTimer>();
    const int32_t count = flyers ? flyers->GetLength() : 0;
    // When the last flyer lands: with three flyers and the default times, 1.0 + 0.66 + 0.33 * 2 =
    // 2.32 seconds.
    const float arrival = flightTime + launchDelay + launchSpacing * static_cast<float>(count - 1);
    const float labelPhase = labelFadeInTime + labelFadeOutTime + labelHoldTime;
    const float labelStart = arrival * labelAtFactor;
    // The label starts at 2.32 * 0.8 = 1.856 and needs 0.33 + 0.33 + 0.66 = 1.32 seconds. Only
    // 0.464 remain until the last arrival, so the label decides and the duration becomes 3.176.
    duration = labelPhase >= arrival - labelStart ? labelStart + labelPhase : arrival;
    // A mismatch is only logged; the real count is used everywhere else.
    if (expectedFlyerCount != count)
        VelmoEngine::Debug::LogError(ElStr::kExtraLivesFlyerCount);
    // The plane faces along the label camera and passes through the anchor. If either object is
    // missing, the default normal (0, 0, 1) and distance 0 stay in use.
    if (labelCameraObject && labelPlaneAnchor)
    {
        const VelmoEngine::Plane plane(labelCameraObject->get_transform()->get_forward(),
                                       labelPlaneAnchor->get_transform()->get_position());
        labelPlaneNormal = plane.normal;
        labelPlaneDistance = plane.distance;
    }
}

void ExtraLivesPowerUp::Activate()
{
    // Needed before the base's own check, since a second call would otherwise schedule the
    // launches again.
    if (active)
        return;
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        if (const Ref<LivesController> target = ExtraLivesTarget())
            glowEffect = effects->Play(kExtraLivesGlowKind, target->get_transform()->get_position(),
                                       target->get_transform(), true);
    const Ref<ExtraLivesPowerUp> self(this);
    const int32_t count = flyers ? flyers->GetLength() : 0;
    // By default the flyers leave at 0.66, 0.99 and 1.32 seconds. An empty slot gets its call too,
    // and Launch passes over it.
    for (int32_t i = 0; i < count; ++i)
        StartCoroutine(managed::New<DelayedIndexedCall>(launchDelay + launchSpacing * static_cast<float>(i),
                                                        DelayedIndexedCall::Callback::Bind<&ExtraLivesPowerUp::Launch>(self),
                                                        i));
    const int32_t flyerCount = flyers ? flyers->GetLength() : 0;
    // The same sum as in Awake. The two must agree, or the label would no longer fit into the
    // duration worked out there.
    const float arrival = flightTime + launchDelay + launchSpacing * static_cast<float>(flyerCount - 1);
    if (stageTimer)
        stageTimer->StartCountdown(arrival * labelAtFactor, Handler::Bind<&ExtraLivesPowerUp::ShowLabel>(self));
    BasePowerUp::Activate();
}

void ExtraLivesPowerUp::Launch(int32_t flyer)
{
    if (!flyers || flyer < 0 || flyer >= flyers->GetLength() || !(*flyers)[flyer])
        return;
    const Ref<VelmoEngine::GameObject>& object = (*flyers)[flyer];
    object->SetActive(true);
    // Taken off the parent that ParkFlyers gave it, so it does not move along with that object
    // during the flight.
    object->get_transform()->set_parent(nullptr);
    ExtraLivesSetColour(object, VelmoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // With the defaults the fade starts 0.65 seconds into the flight and ends at 0.98, just before
    // the landing at 1.0.
    ExtraLivesColourTween(object, 0.0f, flyerFadeTime, flightTime * fadeDelayFactor);
    // The arrays have no slot for a flyer past the limit: it is shown and fades, but does not fly
    // and adds no life.
    if (flyer >= kMaxFlyers)
        return;
    // With the default offsets the start lies 3 units to the negative x side of the target, 10
    // above it and 1 back along z.
    const Vector3 start = Vector3::op_Addition(ExtraLivesTargetPoint(), Vector3(startSide, startHeight, -1.0f));
    (*pathStarts)[flyer] = start;
    object->get_transform()->set_position(start);
    (*flightElapsed)[flyer] = 0.0f;
    (*flying)[flyer] = true;
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        (*trailEffects)[flyer] = effects->Play(kExtraLivesTrailKind, start, object->get_transform(), true);
}

void ExtraLivesPowerUp::Update()
{
    // Flight time is summed here from frame times, so returning early freezes the flights and
    // nothing needs correcting after a pause.
    if (!active || paused)
        return;
    for (int32_t i = 0; i < kMaxFlyers; ++i)
    {
        if (!(*flying)[i])
            continue;
        (*flightElapsed)[i] += VelmoEngine::Time::get_deltaTime();
        // A flight time of zero counts as already past the end, so the flyer lands on its first
        // update and nothing is divided by zero.
        const float t = flightTime > 0.0f ? (*flightElapsed)[i] / flightTime : 2.0f;
        if (t > 1.0f)
        {
            if ((*trailEffects)[i] != -1)
                if (const Ref<SFXManager> effects = SFXManager::get_Instance())
                    effects->Stop(kExtraLivesTrailKind, (*trailEffects)[i], false);
            // The flying flag is cleared right after, so each flight adds one life at most.
            // Without a target the flight still ends, but no life is added.
            if (const Ref<LivesController> target = ExtraLivesTarget())
                target->AddLives(1, false);
            (*flying)[i] = false;
            continue;
        }
        // The target may move: the path follows it.
        const Vector3 target = ExtraLivesTargetPoint();
        (*pathStarts)[i] = Vector3::op_Addition(target, Vector3(startSide, startHeight, -1.0f));
        (*pathEnds)[i] = Vector3::op_Addition(target, Vector3(0.0f, 0.0f, 0.002f));
        const Ref<Tween::Tweener::Vector3Array> path = Tween::Tweener::Vector3Array::Create({(*pathStarts)[i], (*pathEnds)[i]});
        // Here t is at most 1, the fraction of the way from the start point to the end point.
        if (flyers && i < flyers->GetLength() && (*flyers)[i])
            (*flyers)[i]->get_transform()->set_position(Tween::Tweener::PathPoint(path, t));
    }
}

void ExtraLivesPowerUp::ShowLabel()
{
    if (!label)
        return;
    const Ref<VelmoEngine::Camera> hudCamera =
        labelCameraObject ? labelCameraObject->GetComponent<VelmoEngine::Camera>() : nullptr;
    VelmoEngine::Plane plane;
    plane.normal = labelPlaneNormal;
    plane.distance = labelPlaneDistance;
    // Takes the target's point as the main camera sees it and places the label for the HUD camera
    // on the plane kept from Awake.
    label->get_transform()->set_position(
        MathUtil::ProjectBetweenCameras(VelmoEngine::Camera::get_main(), hudCamera, plane, ExtraLivesTargetPoint()));
    using namespace Tween::Params;
    const Ref<managed::Hashtable> rise = managed::New<managed::Hashtable>();
    // The goal is measured from the position just set, so the label has to be placed before this
    // tween is built.
    Tween::Table::Write(rise, kPlace, Vector3::op_Addition(label->get_transform()->get_position(), Vector3(0.0f, labelRise, 0.0f)));
    Tween::Table::Write(rise, kDuration, labelRiseTime);
    Tween::Tweener::MoveTo(label, rise);
    // Made fully transparent first, so the fade-in starts from nothing and not from the alpha of
    // an earlier run.
    ExtraLivesSetColour(label, VelmoEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    if (label->get_transform()->get_childCount() > 0)
        ExtraLivesSetColour(label->get_transform()->GetChild(0)->get_gameObject(), VelmoEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    ExtraLivesColourTween(label, 1.0f, labelFadeInTime, 0.0f);
    // The stage timer is free again, as its first countdown led here. Fading out starts 0.66 +
    // 0.33 = 0.99 seconds later and takes 0.33, which gives the 1.32 that Awake counted. The rise
    // lasts 2 seconds by default, so the label is still moving while it fades.
    if (stageTimer)
        stageTimer->StartCountdown(labelHoldTime + labelFadeInTime,
                                   Handler::Bind<&ExtraLivesPowerUp::FadeOutLabel>(Ref<ExtraLivesPowerUp>(this)));
}

void ExtraLivesPowerUp::FadeOutLabel()
{
    ExtraLivesColourTween(label, 0.0f, labelFadeOutTime, 0.0f);
}

void ExtraLivesPowerUp::Pause()
{
    // The own flag makes a repeated pause harmless and lets Resume act only after a real one.
    if (!active || paused)
        return;
    BasePowerUp::Pause();
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
    {
        if (glowEffect != -1)
            effects->PauseInstance(kExtraLivesGlowKind, glowEffect);
        for (int32_t i = 0; i < kMaxFlyers; ++i)
            if ((*trailEffects)[i] != -1)
                effects->PauseInstance(kExtraLivesTrailKind, (*trailEffects)[i]);
    }
    // The flyers' fades and the label's tweens run outside Update, so the paused flag alone would
    // not hold them.
    for (int32_t i = 0; flyers && i < flyers->GetLength(); ++i)
        if ((*flyers)[i])
            Tween::Tweener::Pause((*flyers)[i]);
    if (label)
        Tween::Tweener::Pause(label);
    if (stageTimer)
        stageTimer->Pause();
    paused = true;
}

void ExtraLivesPowerUp::Resume()
{
    if (!active || !paused)
        return;
    BasePowerUp::Resume();
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
    {
        if (glowEffect != -1)
            effects->ResumeInstance(kExtraLivesGlowKind, glowEffect);
        for (int32_t i = 0; i < kMaxFlyers; ++i)
            if ((*trailEffects)[i] != -1)
                effects->ResumeInstance(kExtraLivesTrailKind, (*trailEffects)[i]);
    }
    for (int32_t i = 0; flyers && i < flyers->GetLength(); ++i)
        if ((*flyers)[i])
            Tween::Tweener::Resume((*flyers)[i]);
    if (label)
        Tween::Tweener::Resume(label);
    if (stageTimer)
        stageTimer->Resume();
    paused = false;
}

void ExtraLivesPowerUp::OnCountdownFinished()
{
    // Tested before the cleanup, so a countdown that ends after a cancel does not stop effects or
    // park flyers again.
    if (!active)
        return;
    StopEffects(false);
    // Done before the base raises Finished, so a listener that activates again starts with parked
    // flyers.
    ParkFlyers();
    BasePowerUp::OnCountdownFinished();
}

void ExtraLivesPowerUp::Cancel()
{
    // Comes first: a launch still waiting would otherwise bring a flyer back after it was parked.
    StopAllCoroutines();
    for (int32_t i = 0; flyers && i < flyers->GetLength(); ++i)
        if ((*flyers)[i])
            Tween::Tweener::Stop((*flyers)[i]);
    if (label)
        Tween::Tweener::Stop(label);
    StopEffects(true);
    ParkFlyers();
    // A flag left set would let Update carry on the old flight in the next activation, before that
    // flyer is launched.
    for (int32_t i = 0; i < kMaxFlyers; ++i)
        (*flying)[i] = false;
    if (stageTimer)
        stageTimer->Stop();
    // A level can be quit while paused; a flag left set would keep Update still throughout the
    // next activation.
    paused = false;
    BasePowerUp::Cancel();
}

// Puts the flyers away, hidden under the effects manager or without a parent if there is none.
// Launch reverses this by activating and detaching them.
void ExtraLivesPowerUp::ParkFlyers()
{
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    for (int32_t i = 0; flyers && i < flyers->GetLength(); ++i)
        if (const Ref<VelmoEngine::GameObject>& object = (*flyers)[i])
        {
            object->get_transform()->set_parent(effects ? effects->get_transform() : nullptr);
            object->get_transform()->set_localPosition(Vector3());
            object->SetActive(false);
        }
}

// Stops the glow and the trails. Cancel passes true, which also resets the indices to -1; after a
// normal finish they keep their values.
void ExtraLivesPowerUp::StopEffects(bool release)
{
    const Ref<SFXManager> effects = SFXManager::get_Instance();
    if (!effects)
        return;
    if (glowEffect != -1)
        effects->Stop(kExtraLivesGlowKind, glowEffect, release);
    for (int32_t i = 0; i < kMaxFlyers; ++i)
        if ((*trailEffects)[i] != -1)
            effects->Stop(kExtraLivesTrailKind, (*trailEffects)[i], release);
    if (release)
    {
        glowEffect = -1;
        for (int32_t i = 0; i < kMaxFlyers; ++i)
            (*trailEffects)[i] = -1;
    }
}

} // namespace Game
