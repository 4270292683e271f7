// The tween component's life cycle: launching, the record loaded from the table, delay, start, the per-frame
// step, completion, looping, callbacks and discarding.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"

#include <cmath>
#include <string>

namespace Tween {

using managed::Hashtable;
using managed::Ref;
using managed::String;

managed::Ref<Tweener::TweenTableList> Tweener::tweenList;

using Table::IsText;
using Table::SameText;

void Tweener::Launch(Ref<VelmoEngine::GameObject> target, Ref<Hashtable> table)
{
    // tweenList comes with the image; a launch from C++ may be the kit's first use.
    RegisterTweenImage();
    if (!target || !table)
    {
        VelmoEngine::Debug::LogError(String::FromUtf8(!target ? "Tweener.Launch: the target object is null"
                                                              : "Tweener.Launch: the parameter table is null"));
        return;
    }
    if (!table->ContainsKey(Table::Key(Params::kUid)))
        table->Set(Table::Key(Params::kUid), Ref<managed::Object>(NewId(target)));
    if (!table->ContainsKey(Table::Key(Params::kHost)))
        table->Set(Table::Key(Params::kHost), Ref<managed::Object>(target));
    tweenList->Insert(0, table);
    // The engine wakes the new component during this call: it finds the table just inserted.
    target->AddComponent(String::FromUtf8("Tweener"));
}

Ref<String> Tweener::NewId(Ref<VelmoEngine::GameObject> target)
{
    std::string text = std::to_string(target ? target->GetInstanceID() : 0);
    for (int i = 0; i < 2; ++i)
        text += kIdAlphabet[VelmoEngine::Random::Range(0, 60)];
    return String::FromUtf8(text);
}

void Tweener::Awake()
{
    LoadTable();
    lastRealTime = VelmoEngine::Time::get_realtimeSinceStartup();
}

void Tweener::LoadTable()
{
    Ref<VelmoEngine::GameObject> self = get_gameObject();
    table = nullptr;
    for (int32_t i = 0; i < tweenList->GetCount(); ++i)
    {
        const Ref<Hashtable>& candidate = (*tweenList)[i];
        Ref<VelmoEngine::GameObject> host = VelmoEngine::Cast<VelmoEngine::GameObject>(
            candidate->Get(Table::Key(Params::kHost)));
        if (VelmoEngine::Object::op_Equality(host.Get(), self.Get()))
        {
            table = candidate;
            break;
        }
    }
    if (!table)
    {
        // Added by hand, not launched: nothing to run.
        VelmoEngine::Debug::LogError(String::FromUtf8("Tweener.LoadTable: no launched tween names this object"));
        return;
    }
    id = Table::ReadString(table, Params::kUid);
    kind = Table::ReadString(table, Params::kKind);
    tweenName = Table::ReadString(table, Params::kName);
    variant = Table::ReadString(table, Params::kVariant);
    duration = Table::ReadOr<float>(table, Params::kDuration, Defaults::defaultDuration);
    usePhysics = self && self->GetComponent<VelmoEngine::Rigidbody>();
    delay = Table::ReadOr<float>(table, Params::kStartDelay, Defaults::defaultDelay);
    // The delay counts from the launch until its routine starts, so a pause before the start step waits it out.
    delayStarted = VelmoEngine::Time::get_time();
    colorProperty = Defaults::defaultColorProperty;
    loopKind = LoopType::None;
    easeKind = Table::Has(table, Params::kEasing)
                   ? managed::UnboxChecked<EaseType>(table->Get(Table::Key(Params::kEasing)))
                   : Defaults::defaultEaseKind;
    space = Defaults::defaultSpace;
    useLocal = Defaults::defaultLocal;
    useRealTime = Defaults::defaultRealTime;
    SelectEasing();
}

Ref<managed::IEnumerator> Tweener::Start()
{
    if (!table)
        co_return;
    if (delay > 0.0f)
        co_yield StartCoroutine(String::FromUtf8("DelayRoutine"));
    BeginTween();
}

Ref<managed::IEnumerator> Tweener::DelayRoutine()
{
    delayStarted = VelmoEngine::Time::get_time();
    co_yield VelmoEngine::WaitForSeconds::Create(delay);
    if (startAfterDelay)
    {
        startAfterDelay = false;
        BeginTween();
    }
}

Ref<managed::IEnumerator> Tweener::RestartRoutine()
{
    if (delay > 0.0f)
    {
        delayStarted = VelmoEngine::Time::get_time();
        co_yield VelmoEngine::WaitForSeconds::Create(delay);
    }
    looping = true;
    BeginTween();
}

void Tweener::RestartDelay()
{
    StartCoroutine(String::FromUtf8("DelayRoutine"));
}

void Tweener::BeginTween()
{
    InvokeCallback(String::FromUtf8(Params::kOnBegin));
    if (!looping)
    {
        CheckConflicts();
        PrepareTween();
    }
    running = true;
}

// Whether the two tables hold the same keys with equal values, the ids apart.
static bool SameSettings(const Ref<Hashtable>& mine, const Ref<Hashtable>& theirs)
{
    if (!mine || !theirs)
        return mine.Get() == theirs.Get();
    const Ref<managed::Object> uid = Table::Key(Params::kUid);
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
        if (IsText(other->kind, Kinds::kNumeric))
            return;
        if (!other->running || !SameText(other->kind, kind))
            continue;
        if (!SameText(other->variant, variant))
            return;
        const int32_t mine = table ? table->GetCount() : 0;
        const int32_t theirs = other->table ? other->table->GetCount() : 0;
        if (mine != theirs || !SameSettings(table, other->table))
        {
            // New settings replace the running tween.
            other->Discard();
            return;
        }
        // A duplicate of a running tween is dropped.
        Discard();
    }
}

// A step while the end is not reached, else the completion: it follows the last step a frame later.
void Tweener::FrameStep()
{
    if (reverse ? percentage > 0.0f : percentage < 1.0f)
        StepTween();
    else
        CompleteTween();
}

void Tweener::Update()
{
    if (running && !usePhysics)
        FrameStep();
}

void Tweener::FixedUpdate()
{
    if (running && usePhysics)
        FrameStep();
}

void Tweener::OnEnable()
{
    if (!paused)
        return;
    paused = false;
    if (delay > 0.0f)
    {
        startAfterDelay = true;
        RestartDelay();
    }
}

void Tweener::OnDisable() {}

void Tweener::StepTween()
{
    if (applyStep)
        (this->*applyStep)();
    InvokeCallback(String::FromUtf8(Params::kOnStep));
    AdvanceProgress();
}

void Tweener::AdvanceProgress()
{
    if (useRealTime)
        runningTime += VelmoEngine::Time::get_realtimeSinceStartup() - lastRealTime;
    else
        runningTime += VelmoEngine::Time::get_deltaTime();
    percentage = reverse ? 1.0f - runningTime / duration : runningTime / duration;
    lastRealTime = VelmoEngine::Time::get_realtimeSinceStartup();
}

void Tweener::CompleteTween()
{
    running = false;
    percentage = percentage > 0.5f ? 1.0f : 0.0f;
    if (applyStep)
        (this->*applyStep)();
    if (IsText(kind, Kinds::kNumeric))
        InvokeCallback(String::FromUtf8(Params::kOnStep));
    if (loopKind == LoopType::None)
        Discard();
    else
        LoopTween();
    InvokeCallback(String::FromUtf8(Params::kOnFinish));
}

void Tweener::LoopTween()
{
    switch (loopKind)
    {
    case LoopType::Loop:
        percentage = 0.0f;
        runningTime = 0.0f;
        if (applyStep)
            (this->*applyStep)();
        StartCoroutine(String::FromUtf8("RestartRoutine"));
        break;
    case LoopType::PingPong:
        reverse = !reverse;
        runningTime = 0.0f;
        StartCoroutine(String::FromUtf8("RestartRoutine"));
        break;
    default:
        break;
    }
}

void Tweener::Discard()
{
    for (int32_t i = 0; i < tweenList->GetCount(); ++i)
    {
        if (SameText(Table::ReadString((*tweenList)[i], Params::kUid), id))
        {
            tweenList->RemoveAt(i);
            break;
        }
    }
    VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(this));
}

void Tweener::InvokeCallback(Ref<String> callbackKey)
{
    if (!table || !callbackKey)
        return;
    const std::string key = callbackKey->ToUtf8();
    if (!Table::Has(table, key.c_str()) || Table::Has(table, Params::kAsChild))
        return;
    Ref<VelmoEngine::GameObject> receiver = get_gameObject();
    const std::string hostKey = key + Params::kHostSuffix;
    if (Table::Has(table, hostKey.c_str()))
        receiver = VelmoEngine::Cast<VelmoEngine::GameObject>(table->Get(Table::Key(hostKey.c_str())));
    Ref<managed::Object> method = table->Get(Table::Key(key.c_str()));
    if (!method || !dynamic_cast<String*>(method.Get()))
    {
        VelmoEngine::Debug::LogError(
            String::FromUtf8("Tweener.InvokeCallback: '" + key + "' must name a method with a string"));
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(this));
        return;
    }
    if (!receiver)
        return;
    const std::string argKey = key + Params::kArgSuffix;
    receiver->SendMessage(Ref<String>(static_cast<String*>(method.Get())), table->Get(Table::Key(argKey.c_str())),
                          VelmoEngine::SendMessageOptions::DontRequireReceiver);
}

} // namespace Tween
