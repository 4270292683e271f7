// The tween component's life cycle: launching, the record loaded from the table, delay, start, the per-frame
// step, completion, looping, callbacks and discarding.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"

#include <cmath>
#include <string>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Hashtable;
using managed::Ref;
using managed::String;

// Shared by all tweens: Launch puts a table in, LoadTable finds it by its host object, and Dispose
// takes it out by its id.
managed::Ref<Tweener::TweenTableList> Tweener::tweenList;

using Table::IsText;
using Table::SameText;

// Hands a table to a new component through tweenList, as AddComponent has no way to pass one. The
// id and host are written into the caller's own table, and values already there are kept.
void Tweener::Launch(Ref<VelmoEngine::GameObject> target, Ref<Hashtable> table)
{
    // tweenList comes with the image; a launch from C++ may be the kit's first use.
    RegisterTweenImage();
    if (!target || !table)
    {
        VelmoEngine::Debug::LogError(!target ? "Tweener.Launch: the target object is null"
                                             : "Tweener.Launch: the parameter table is null");
        return;
    }
    if (!table->ContainsKey(Table::Key(Params::kUid)))
        table->Set(Table::Key(Params::kUid), Ref<managed::Object>(NewId(target)));
    if (!table->ContainsKey(Table::Key(Params::kHost)))
        table->Set(Table::Key(Params::kHost), Ref<managed::Object>(target));
    // At the front, because LoadTable takes the first table that names its object. With an older
    // tween still on the same object, the new component thus finds the new table. It must also
    // come before AddComponent, which wakes the component.
    tweenList->Insert(0, table);
    // The engine wakes the new component during this call: it finds the table just inserted.
    // By type: the engine finds a script class by name only in the images its script list names.
    target->AddComponent(managed::TypeOf<Tweener>());
}

// The object's instance id followed by two random characters, which help tell apart several tweens
// on one object. A null target counts as id 0.
Ref<String> Tweener::NewId(Ref<VelmoEngine::GameObject> target)
{
    std::string text = std::to_string(target ? target->GetInstanceID() : 0);
    for (int i = 0; i < 2; ++i)
        text += kIdAlphabet[VelmoEngine::Random::Range(0, 60)];
    return Str(text);
}

// Runs inside the AddComponent call of Launch, so the record is filled before Start reads it. The
// clock value is the base for the first real-time difference in AdvanceProgress.
void Tweener::Awake()
{
    LoadTable();
    lastRealTime = VelmoEngine::Time::get_realtimeSinceStartup();
}

void Tweener::LoadTable()
{
    Ref<VelmoEngine::GameObject> self = get_gameObject();
    arguments = nullptr;
    for (int32_t i = 0; i < tweenList->GetCount(); ++i)
    {
        const Ref<Hashtable>& candidate = (*tweenList)[i];
        Ref<VelmoEngine::GameObject> host = VelmoEngine::Cast<VelmoEngine::GameObject>(
            candidate->Get(Table::Key(Params::kHost)));
        if (VelmoEngine::Object::op_Equality(host.Get(), self.Get()))
        {
            arguments = candidate;
            break;
        }
    }
    // With arguments left null, Start ends at once and running is not set, so neither update
    // method steps this component.
    if (!arguments)
    {
        // Added by hand, not launched: nothing to run.
        VelmoEngine::Debug::LogError("Tweener.LoadTable: no launched tween names this object");
        return;
    }
    tweenId = Table::ReadString(arguments, Params::kUid);
    kindName = Table::ReadString(arguments, Params::kKind);
    tweenName = Table::ReadString(arguments, Params::kLabel);
    variantName = Table::ReadString(arguments, Params::kVariant);
    tweenDuration = Table::ReadOr<float>(arguments, Params::kDuration, Defaults::defaultDuration);
    // Decided once, at load: it selects Update or FixedUpdate for stepping and whether the
    // hand-over methods use the body. A rigid body added later does not change it.
    usesPhysics = self && self->GetComponent<VelmoEngine::Rigidbody>();
    tweenDelay = Table::ReadOr<float>(arguments, Params::kStartDelay, Defaults::defaultDelay);
    // The delay counts from the launch until its routine starts, so a pause before the start step waits it out.
    delayBegan = VelmoEngine::Time::get_time();
    namedColor = Defaults::defaultColorProperty;
    loopKind = LoopType::None;
    easeKind = Table::Has(arguments, Params::kEasing)
                   ? managed::UnboxChecked<EaseType>(arguments->Get(Table::Key(Params::kEasing)))
                   : Defaults::defaultEaseKind;
    translateSpace = Defaults::defaultSpace;
    useLocal = Defaults::defaultLocal;
    useRealTime = Defaults::defaultRealTime;
    SelectEasing();
}

// Runs as a coroutine, so the delay can be waited out before BeginTween without blocking the
// frame.
Ref<managed::IEnumerator> Tweener::Start()
{
    if (!arguments)
        co_return;
    if (tweenDelay > 0.0f)
        co_yield StartCoroutine("DelayRoutine"_s);
    BeginTween();
}

Ref<managed::IEnumerator> Tweener::DelayRoutine()
{
    delayBegan = VelmoEngine::Time::get_time();
    co_yield VelmoEngine::WaitForSeconds::Create(tweenDelay);
    // On a plain launch the flag is false, and Start begins the tween once this routine ends.
    // After a pause OnEnable has started the routine by itself, so the tween has to be begun from
    // here.
    if (resumedFromPause)
    {
        resumedFromPause = false;
        BeginTween();
    }
}

Ref<managed::IEnumerator> Tweener::RestartRoutine()
{
    // The start delay is waited again before each further pass of a loop.
    if (tweenDelay > 0.0f)
    {
        delayBegan = VelmoEngine::Time::get_time();
        co_yield VelmoEngine::WaitForSeconds::Create(tweenDelay);
    }
    // Set before BeginTween, which then skips the conflict check and the preparation, so later
    // passes reuse the values prepared for the first.
    looping = true;
    BeginTween();
}

void Tweener::RestartDelay()
{
    StartCoroutine("DelayRoutine"_s);
}

void Tweener::BeginTween()
{
    // Sent before the conflict check, so a tween that is then dropped as a duplicate has still
    // reported its beginning.
    InvokeCallback(Table::KeyString(Params::kOnBegin));
    if (!looping)
    {
        CheckConflicts();
        PrepareTween();
    }
    // A duplicate or a refused preparation disposed the tween: it never runs.
    if (disposed)
        return;
    // Reached again on each loop pass, so a looping clip shot plays its clip once per pass.
    if (IsText(kindName, Kinds::kClipShot) && audioTarget)
        audioTarget->PlayOneShot(audioTarget->get_clip());
    running = true;
}

// Whether the two tables hold the same keys with equal values, the ids apart.
static bool SameSettings(const Ref<Hashtable>& mine, const Ref<Hashtable>& theirs)
{
    // Two missing tables count as the same, one missing table as different.
    if (!mine || !theirs)
        return mine.Get() == theirs.Get();
    const Ref<managed::Object> uid = Table::Key(Params::kUid);
    // Walks one table only. That is enough because CheckConflicts has compared the entry counts
    // first: with equal counts, finding each of my keys in the other table leaves no room for an
    // extra one there.
    for (const auto& entry : *mine)
    {
        if (!theirs->ContainsKey(entry.key))
            return false;
        if (!managed::ObjectsEqual(theirs->Get(entry.key).Get(), entry.value.Get()) &&
            !managed::ObjectsEqual(entry.key.Get(), uid.Get()))
            return false;
    }
    return true;
}

// Looks for a running tween of the same kind and variant on this object. The outcome is that the
// other is replaced, this one is dropped, or both go on.
void Tweener::CheckConflicts()
{
    Ref<VelmoEngine::GameObject> self = get_gameObject();
    if (!self)
        return;
    Ref<VelmoEngine::ObjectArray> tweens = self->GetComponents<Tweener>();
    const int32_t count = tweens ? tweens->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Tweener> other(dynamic_cast<Tweener*>(tweens->GetItemObject(i).Get()));
        if (!other)
            continue;
        // Value tweens never conflict, and one on the object ends the check.
        if (IsText(other->kindName, Kinds::kNumeric))
            return;
        // This also skips the tween itself, which is among the components found but is not running
        // yet.
        if (!other->running || !SameText(other->kindName, kindName))
            continue;
        // Same kind but another variant: both may run, and the search ends here.
        if (!SameText(other->variantName, variantName))
            return;
        const int32_t mine = arguments ? arguments->GetCount() : 0;
        const int32_t theirs = other->arguments ? other->arguments->GetCount() : 0;
        if (mine != theirs || !SameSettings(arguments, other->arguments))
        {
            // New settings replace the running tween.
            other->Dispose();
            return;
        }
        // A duplicate of a running tween is dropped.
        Dispose();
    }
}

// A step while the end is not reached, else the completion: it follows the last step a frame later.
void Tweener::FrameStep()
{
    // A forward pass counts up to 1, a reversed one down to 0. With duration 1 and frames of 0.4,
    // a forward pass from 0 applies 0, 0.4 and 0.8; the fraction is then 1.2, and the next frame
    // completes at exactly 1.
    if (reverse ? fraction > 0.0f : fraction < 1.0f)
        StepTween();
    else
        CompleteTween();
}

void Tweener::Update()
{
    if (running && !usesPhysics)
        FrameStep();
}

void Tweener::FixedUpdate()
{
    if (running && usesPhysics)
        FrameStep();
}

void Tweener::OnEnable()
{
    // Enabling also happens when the component is first added; without this test that would start
    // a second delay.
    if (!paused)
        return;
    paused = false;
    if (tweenDelay > 0.0f)
    {
        resumedFromPause = true;
        RestartDelay();
    }
}

void Tweener::OnDisable() {}

// Applies the current fraction first and advances afterwards, so the first step shows the start
// value and the step callback sees what was just applied.
void Tweener::StepTween()
{
    if (applyStep)
        (this->*applyStep)();
    // Without the key the callback would return at once.
    if (ProbeTable().hasOnStep)
        InvokeCallback(Table::KeyString(Params::kOnStep));
    AdvanceProgress();
}

// Remembers whether two keys are present, so the frame methods need not search the table each
// time. If no table has changed since the last call, the first test answers. If the newest stamp
// went from 40 to 41 through another table while this one still has 12, the flags are kept and
// just the newest stamp is updated.
const Tweener::TableProbe& Tweener::ProbeTable()
{
    const Hashtable* table = arguments.Get();
    const uint64_t newest = Hashtable::LastStamp();
    if (table == tableProbe.table && newest == tableProbe.newestStamp)
        return tableProbe;
    tableProbe.newestStamp = newest;
    if (table != tableProbe.table || (table && table->GetStamp() != tableProbe.stamp))
    {
        tableProbe.table = table;
        tableProbe.stamp = table ? table->GetStamp() : 0;
        tableProbe.hasOnStep = Table::Has(arguments, Params::kOnStep);
        tableProbe.hasWatchPoint = Table::Has(arguments, Params::kWatchPoint);
    }
    return tableProbe;
}

// Caches the transform and fetches it again when the component's native pointer differs from the
// one it was cached for. The result is null once the transform is destroyed, so callers must test
// it.
VelmoEngine::Transform* Tweener::OwnTransform()
{
    if (m_InstanceID == 0 || m_CachedPtr == nullptr || m_CachedPtr != ownTransformOf || !ownTransform.Get())
    {
        ownTransform = get_transform();
        ownTransformOf = m_CachedPtr;
    }
    // A set native pointer is alive without the virtual test (as Object::IsAlive answers it).
    VelmoEngine::Transform* transform = ownTransform.Get();
    return transform && (transform->m_CachedPtr || transform->IsAlive()) ? transform : nullptr;
}

// Gives raw access to the work array. If it is shorter than count, the slots are first touched
// through the normal indexing, so its range handling applies before a plain pointer goes out.
VelmoEngine::Vector3* Tweener::WorkSlots(Vector3Array& work, int32_t count)
{
    if (work.GetLength() < count)
        for (int32_t i = 0; i < count; ++i)
            (void)work[i];
    return work.begin();
}

// Call it after the transform has been moved, with positionBefore holding the world position from
// before the move. Without physics it merely records the new position.
void Tweener::HandOverMove(VelmoEngine::Transform& transform)
{
    positionAfter = transform.get_position();
    if (!usesPhysics)
        return;
    transform.set_position(positionBefore);
    if (Ref<VelmoEngine::Rigidbody> body = get_gameObject()->GetComponent<VelmoEngine::Rigidbody>())
        body->MovePosition(positionAfter);
}

// The turning counterpart of HandOverMove. The same two fields hold Euler angles here, so
// positionBefore must have been filled with angles.
void Tweener::HandOverTurn(VelmoEngine::Transform& transform)
{
    positionAfter = transform.get_eulerAngles();
    if (!usesPhysics)
        return;
    transform.set_eulerAngles(positionBefore);
    if (Ref<VelmoEngine::Rigidbody> body = get_gameObject()->GetComponent<VelmoEngine::Rigidbody>())
        body->MoveRotation(VelmoEngine::Quaternion::Euler(positionAfter));
}

void Tweener::AdvanceProgress()
{
    if (useRealTime)
        elapsed += VelmoEngine::Time::get_realtimeSinceStartup() - lastRealTime;
    else
        elapsed += VelmoEngine::Time::get_deltaTime();
    // With duration 2 and 0.5 elapsed this gives 0.25 forward and 0.75 reversed. The value may
    // pass the end, as CompleteTween snaps it. A duration of 0 with some time elapsed gives an
    // infinite value, which ends the pass on the next frame.
    fraction = reverse ? 1.0f - elapsed / tweenDuration : elapsed / tweenDuration;
    // Only the real-time clock reads it; the clock costs a system call per tween and frame.
    if (useRealTime)
        lastRealTime = VelmoEngine::Time::get_realtimeSinceStartup();
}

void Tweener::CompleteTween()
{
    running = false;
    // Snaps an overshoot to the nearer end, 1.03 to 1 and -0.02 to 0, so that the last application
    // lands on the end value.
    fraction = fraction > 0.5f ? 1.0f : 0.0f;
    if (applyStep)
        (this->*applyStep)();
    // A value tween has its result delivered through the step callback, so it needs one more call
    // for the final value.
    if (IsText(kindName, Kinds::kNumeric))
        InvokeCallback(Table::KeyString(Params::kOnStep));
    if (loopKind == LoopType::None)
        Dispose();
    else
        LoopTween();
    // Sent after Dispose, which works because the engine carries out a destruction later and not
    // inside the call. A looping tween sends it at the end of each pass.
    InvokeCallback(Table::KeyString(Params::kOnFinish));
}

void Tweener::LoopTween()
{
    switch (loopKind)
    {
    case LoopType::Loop:
        // Jumps back to the start and shows it at once, so during a repeated delay the object
        // waits at the start and not at the end.
        fraction = 0.0f;
        elapsed = 0.0f;
        if (applyStep)
            (this->*applyStep)();
        StartCoroutine("RestartRoutine"_s);
        break;
    case LoopType::PingPong:
        // The fraction stays at the end just reached, and the next pass counts away from it, so
        // nothing jumps. Clearing elapsed makes the reversed fraction begin at 1.
        reverse = !reverse;
        elapsed = 0.0f;
        StartCoroutine("RestartRoutine"_s);
        break;
    default:
        break;
    }
}

void Tweener::Dispose()
{
    // The component outlives the Destroy request for a while, so BeginTween needs this flag to see
    // that it must not set running again.
    disposed = true;
    running = false;
    for (int32_t i = 0; i < tweenList->GetCount(); ++i)
    {
        if (SameText(Table::ReadString((*tweenList)[i], Params::kUid), tweenId))
        {
            tweenList->RemoveAt(i);
            break;
        }
    }
    VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(this));
}

// Sends the message named in the table under the callback key. Two further keys, made from it with
// suffixes, may name another receiver and an argument. A table marked as a child sends no
// callbacks.
void Tweener::InvokeCallback(Ref<String> callbackKey)
{
    // Most tables name no callback: that answer needs no text made.
    if (!arguments || !callbackKey || !arguments->ContainsKey(Ref<managed::Object>(callbackKey)) ||
        Table::Has(arguments, Params::kAsChild))
        return;
    const std::string key = callbackKey->ToUtf8();
    Ref<VelmoEngine::GameObject> receiver = get_gameObject();
    const std::string hostKey = key + Params::kHostSuffix;
    if (Table::Has(arguments, hostKey.c_str()))
        receiver = VelmoEngine::Cast<VelmoEngine::GameObject>(arguments->Get(Table::Key(hostKey.c_str())));
    Ref<managed::Object> method = arguments->Get(Table::Key(key.c_str()));
    if (!method || !dynamic_cast<String*>(method.Get()))
    {
        VelmoEngine::Debug::LogError("Tweener.InvokeCallback: '"_s + key + "' must name a method with a string");
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(this));
        return;
    }
    // A receiver that is null or destroyed means the callback is skipped without an error.
    if (!receiver)
        return;
    const std::string argKey = key + Params::kArgSuffix;
    receiver->SendMessage(Ref<String>(static_cast<String*>(method.Get())), arguments->Get(Table::Key(argKey.c_str())),
                          VelmoEngine::SendMessageOptions::DontRequireReceiver);
}

} // namespace Tween
