#include "Game/Combat/Effects/SFXManager.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Game {

using managed::Ref;
using VelmoEngine::GameObject;

SFXManager::SFXManager()
{
    instances = managed::New<StateMap>();
    finishedHandlers = managed::New<HandlerMap>();
    instanceObjects = managed::New<ObjectMap>();
    lifetimes = managed::New<TimeMap>();
}

bool SFXManager::IsKnownKind(int32_t kind) const
{
    return kind > 0 && kind < std::min(kindCount, kMaxKindCount);
}

bool SFXManager::CheckKind(int32_t kind) const
{
    if (IsKnownKind(kind))
        return true;
    VelmoEngine::Debug::LogWarning(std::string(GameStrings::kSfxUnknownKind) + std::to_string(kind));
    return false;
}

int32_t SFXManager::Take(int32_t kind)
{
    if (!CheckKind(kind))
        return -1;
    Ref<StateList> states;
    if (!instances->TryGetValue(kind, states) || !states)
    {
        states = managed::New<StateList>();
        instances->Set(kind, states);
        for (int32_t i = 0; i < kPoolSize; ++i)
            MakeObject(kind, i);
    }
    for (int32_t i = 0; i < states->GetCount(); ++i)
        if ((*states)[i] == kReleased || (*states)[i] == kFinished)
        {
            (*states)[i] = kPlaying;
            return i;
        }
    if (states->GetCount() >= kPoolSize)
        return -1;
    states->Add(kPlaying);
    return states->GetCount() - 1;
}

Ref<GameObject> SFXManager::MakeObject(int32_t kind, int32_t index)
{
    const Ref<GameObject> object = GameObject::Create(managed::String::FromUtf8(
        std::string(GameStrings::kSfxInstancePrefix) + std::to_string(kind) + "." + std::to_string(index)));
    object->SetActive(false);
    object->get_transform()->set_parent(get_transform());
    instanceObjects->Set(Key(kind, index), object);
    return object;
}

Ref<GameObject> SFXManager::PlaceObject(int32_t kind, int32_t index, VelmoEngine::Vector3 position,
                                        const Ref<VelmoEngine::Transform>& parent)
{
    Ref<GameObject> object;
    instanceObjects->TryGetValue(Key(kind, index), object);
    // A parent destroyed while the instance hung under it took the object along.
    if (!VelmoEngine::IsSome(object))
        object = MakeObject(kind, index);
    const Ref<VelmoEngine::Transform> transform = object->get_transform();
    transform->set_parent(VelmoEngine::IsSome(parent) ? parent : nullptr);
    transform->set_position(position);
    object->SetActive(true);
    return object;
}

int32_t SFXManager::Play(int32_t kind, VelmoEngine::Vector3 position, Ref<VelmoEngine::Transform> parent, bool loop)
{
    const int32_t index = Take(kind);
    if (index < 0)
        return -1;
    PlaceObject(kind, index, position, parent);
    if (loop)
        lifetimes->Remove(Key(kind, index));
    else
        lifetimes->Set(Key(kind, index), kLifetime);
    return index;
}

int32_t SFXManager::PlayAtManager(int32_t kind)
{
    const int32_t index = Take(kind);
    if (index < 0)
        return -1;
    PlaceObject(kind, index, get_transform()->get_position(), nullptr);
    lifetimes->Remove(Key(kind, index));
    return index;
}

void SFXManager::Update()
{
    const float delta = VelmoEngine::Time::get_deltaTime();
    std::vector<int32_t> ended;
    std::vector<std::pair<int32_t, float>> aged;
    for (const auto& entry : *lifetimes)
    {
        const int32_t kind = entry.key / kPoolSize;
        const int32_t index = entry.key % kPoolSize;
        if (StateOf(kind, index) != kPlaying)
            continue;
        if (entry.value - delta <= 0.0f)
            ended.push_back(entry.key);
        else
            aged.emplace_back(entry.key, entry.value - delta);
    }
    for (const auto& [key, left] : aged)
        lifetimes->Set(key, left);
    // After the walk: a finished handler may play or stop instances.
    for (const int32_t key : ended)
    {
        const int32_t state = StateOf(key / kPoolSize, key % kPoolSize);
        if (state == kPlaying || state == kPaused)
            End(key / kPoolSize, key % kPoolSize, kFinished);
    }
}

void SFXManager::AddFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    if (!handler || !CheckKind(kind) || index < 0 || index >= kPoolSize)
        return;
    Ref<Handler> held;
    finishedHandlers->TryGetValue(Key(kind, index), held);
    finishedHandlers->Set(Key(kind, index), Handler::Combine(held, handler));
}

void SFXManager::RemoveFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    Ref<Handler> held;
    if (!CheckKind(kind) || index < 0 || index >= kPoolSize || !finishedHandlers->TryGetValue(Key(kind, index), held))
        return;
    finishedHandlers->Set(Key(kind, index), Handler::Remove(held, handler));
}

void SFXManager::CallFinished(int32_t kind, int32_t index)
{
    Ref<Handler> held;
    if (!finishedHandlers->TryGetValue(Key(kind, index), held))
        return;
    // Taken before the call: each handler runs once, and one that plays the kind again starts a fresh list.
    finishedHandlers->Remove(Key(kind, index));
    if (held)
        held->Invoke();
}

void SFXManager::End(int32_t kind, int32_t index, int32_t state)
{
    const int32_t before = StateOf(kind, index);
    SetState(kind, index, state);
    lifetimes->Remove(Key(kind, index));
    Ref<GameObject> object;
    if (instanceObjects->TryGetValue(Key(kind, index), object) && VelmoEngine::IsSome(object))
    {
        object->SetActive(false);
        object->get_transform()->set_parent(get_transform());
    }
    if (before == kPlaying || before == kPaused)
        CallFinished(kind, index);
}

void SFXManager::FinishInstance(int32_t kind, int32_t index)
{
    if (!CheckKind(kind))
        return;
    const int32_t state = StateOf(kind, index);
    if (state == kPlaying || state == kPaused)
        End(kind, index, kFinished);
}

int32_t SFXManager::StateOf(int32_t kind, int32_t index) const
{
    Ref<StateList> states;
    if (!instances || !instances->TryGetValue(kind, states) || !states || index < 0 || index >= states->GetCount())
        return kReleased;
    return (*states)[index];
}

void SFXManager::SetState(int32_t kind, int32_t index, int32_t state)
{
    Ref<StateList> states;
    if (instances && instances->TryGetValue(kind, states) && states && index >= 0 && index < states->GetCount())
        (*states)[index] = state;
}

bool SFXManager::IsPlaying(int32_t kind, int32_t index) const
{
    if (!CheckKind(kind))
        return false;
    const int32_t state = StateOf(kind, index);
    return state == kPlaying || state == kPaused;
}

bool SFXManager::IsPaused(int32_t kind, int32_t index) const
{
    return CheckKind(kind) && StateOf(kind, index) == kPaused;
}

bool SFXManager::IsReleased(int32_t kind, int32_t index) const
{
    return CheckKind(kind) && index >= 0 && index < Count(kind) && StateOf(kind, index) == kReleased;
}

int32_t SFXManager::GetInstanceCount(int32_t kind) const
{
    return CheckKind(kind) ? Count(kind) : 0;
}

int32_t SFXManager::Count(int32_t kind) const
{
    Ref<StateList> states;
    return instances && instances->TryGetValue(kind, states) && states ? states->GetCount() : 0;
}

void SFXManager::PauseInstance(int32_t kind, int32_t index)
{
    if (CheckKind(kind) && StateOf(kind, index) == kPlaying)
        SetState(kind, index, kPaused);
}

void SFXManager::ResumeInstance(int32_t kind, int32_t index)
{
    if (CheckKind(kind) && StateOf(kind, index) == kPaused)
        SetState(kind, index, kPlaying);
}

void SFXManager::Stop(int32_t kind, int32_t index, bool releaseNow)
{
    if (!CheckKind(kind))
        return;
    const int32_t state = StateOf(kind, index);
    if (releaseNow && index >= 0 && index < Count(kind))
        End(kind, index, kReleased);
    else if (state == kPlaying)
        End(kind, index, kFinished);
}

void SFXManager::PauseAll(int32_t kind, bool flag)
{
    (void)flag;
    for (int32_t i = 0; CheckKind(kind) && i < Count(kind); ++i)
        PauseInstance(kind, i);
}

void SFXManager::ResumeAll(int32_t kind, bool flag)
{
    (void)flag;
    for (int32_t i = 0; CheckKind(kind) && i < Count(kind); ++i)
        ResumeInstance(kind, i);
}

void SFXManager::StopAll(int32_t kind, bool releaseNow)
{
    for (int32_t i = 0; CheckKind(kind) && i < Count(kind); ++i)
        Stop(kind, i, releaseNow);
}

Ref<GameObject> SFXManager::GetInstanceObject(int32_t kind, int32_t index) const
{
    Ref<GameObject> object;
    if (!CheckKind(kind) || index < 0 || index >= Count(kind) ||
        !instanceObjects->TryGetValue(Key(kind, index), object))
        return nullptr;
    return VelmoEngine::IsSome(object) ? object : nullptr;
}

Ref<managed::Array<Ref<GameObject>>> SFXManager::GetInstanceObjects(int32_t kind) const
{
    std::vector<Ref<GameObject>> found;
    for (int32_t i = 0; CheckKind(kind) && i < Count(kind); ++i)
        if (Ref<GameObject> object = GetInstanceObject(kind, i))
            found.push_back(object);
    Ref<managed::Array<Ref<GameObject>>> objects =
        managed::Array<Ref<GameObject>>::Create(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        (*objects)[static_cast<int32_t>(i)] = found[i];
    return objects;
}

} // namespace Game

namespace Game {

int32_t SFXManager::Play(int32_t kind, VelmoEngine::Vector3 position, Ref<VelmoEngine::Transform> parent,
                         Ref<managed::Hashtable> table, bool loop)
{
    (void)table;
    return Play(kind, position, std::move(parent), loop);
}

int32_t SFXManager::PlayWithParameters(int32_t kind, VelmoEngine::Vector3 position, Ref<managed::Hashtable> table,
                                       bool loop)
{
    return Play(kind, position, nullptr, std::move(table), loop);
}

int32_t SFXManager::PlayAttached(int32_t kind, VelmoEngine::Vector3 position, Ref<VelmoEngine::Transform> parent,
                                 bool loop)
{
    return Play(kind, position, std::move(parent), loop);
}

int32_t SFXManager::PlayAtManager(int32_t kind, bool loop)
{
    (void)loop;
    return PlayAtManager(kind);
}

bool SFXManager::IsAlive(int32_t kind, int32_t index) const
{
    return IsKnownKind(kind) && IsPlaying(kind, index);
}

void SFXManager::Pause(int32_t kind, int32_t index) { PauseInstance(kind, index); }
void SFXManager::Resume(int32_t kind, int32_t index) { ResumeInstance(kind, index); }

void SFXManager::AddReleasedHandler(int32_t kind, int32_t& slot, Ref<SFXReleasedHandler> handler,
                                    Ref<managed::Object> owner)
{
    (void)kind;
    (void)slot;
    (void)handler;
    (void)owner;
}

void SFXManager::RemoveReleasedHandler(int32_t kind, int32_t& slot, Ref<SFXReleasedHandler> handler)
{
    (void)kind;
    (void)slot;
    (void)handler;
}

void SFXManager::AddPool(Ref<GameObject> prefab, int32_t kind, int32_t size)
{
    (void)prefab;
    (void)kind;
    (void)size;
}

Ref<managed::Hashtable> SFXManager::Hash(Ref<ValueArray> values)
{
    (void)values;
    return nullptr;
}

Ref<managed::Hashtable> SFXManager::Hash(std::initializer_list<Ref<managed::Object>> values)
{
    (void)values;
    return nullptr;
}

} // namespace Game
