#include "Game/Combat/Effects/SFXManager.h"

namespace Game {

using managed::Ref;

SFXManager::SFXManager()
{
    instances = managed::New<StateMap>();
    finishedHandlers = managed::New<HandlerMap>();
}

int32_t SFXManager::Play(int32_t kind, VelmoEngine::Vector3 position, Ref<VelmoEngine::Transform> parent, bool loop)
{
    (void)position, (void)parent, (void)loop;
    return PlayAtManager(kind);
}

void SFXManager::AddFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    if (!handler || index < 0 || index >= kPoolSize)
        return;
    Ref<Handler> held;
    finishedHandlers->TryGetValue(Key(kind, index), held);
    finishedHandlers->Set(Key(kind, index), Handler::Combine(held, handler));
}

void SFXManager::RemoveFinishedHandler(int32_t kind, int32_t index, Ref<Handler> handler)
{
    Ref<Handler> held;
    if (index < 0 || index >= kPoolSize || !finishedHandlers->TryGetValue(Key(kind, index), held))
        return;
    finishedHandlers->Set(Key(kind, index), Handler::Remove(held, handler));
}

void SFXManager::CallFinished(int32_t kind, int32_t index)
{
    Ref<Handler> held;
    if (index < 0 || index >= kPoolSize || !finishedHandlers->TryGetValue(Key(kind, index), held))
        return;
    finishedHandlers->Remove(Key(kind, index));
    if (held)
        held->Invoke();
}

void SFXManager::FinishInstance(int32_t kind, int32_t index)
{
    const int32_t state = StateOf(kind, index);
    if (state != kPlaying && state != kPaused)
        return;
    SetState(kind, index, kFinished);
    CallFinished(kind, index);
}

int32_t SFXManager::PlayAtManager(int32_t kind)
{
    if (kind <= 0)
        return -1;
    Ref<StateList> states;
    if (!instances->TryGetValue(kind, states) || !states)
    {
        states = managed::New<StateList>();
        instances->Set(kind, states);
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
    const int32_t state = StateOf(kind, index);
    return state == kPlaying || state == kPaused;
}

bool SFXManager::IsPaused(int32_t kind, int32_t index) const
{
    return StateOf(kind, index) == kPaused;
}

bool SFXManager::IsReleased(int32_t kind, int32_t index) const
{
    return index >= 0 && index < GetInstanceCount(kind) && StateOf(kind, index) == kReleased;
}

int32_t SFXManager::GetInstanceCount(int32_t kind) const
{
    Ref<StateList> states;
    return instances && instances->TryGetValue(kind, states) && states ? states->GetCount() : 0;
}

void SFXManager::PauseInstance(int32_t kind, int32_t index)
{
    if (StateOf(kind, index) == kPlaying)
        SetState(kind, index, kPaused);
}

void SFXManager::ResumeInstance(int32_t kind, int32_t index)
{
    if (StateOf(kind, index) == kPaused)
        SetState(kind, index, kPlaying);
}

void SFXManager::Stop(int32_t kind, int32_t index, bool releaseNow)
{
    const int32_t state = StateOf(kind, index);
    if (releaseNow)
    {
        SetState(kind, index, kReleased);
        if (state == kPlaying || state == kPaused)
            CallFinished(kind, index);
    }
    else if (state == kPlaying)
        SetState(kind, index, kFinished);
}

void SFXManager::PauseAll(int32_t kind, bool flag)
{
    (void)flag;
    for (int32_t i = 0; i < GetInstanceCount(kind); ++i)
        PauseInstance(kind, i);
}

void SFXManager::ResumeAll(int32_t kind, bool flag)
{
    (void)flag;
    for (int32_t i = 0; i < GetInstanceCount(kind); ++i)
        ResumeInstance(kind, i);
}

void SFXManager::StopAll(int32_t kind, bool releaseNow)
{
    for (int32_t i = 0; i < GetInstanceCount(kind); ++i)
        Stop(kind, i, releaseNow);
}

managed::Ref<managed::Array<managed::Ref<VelmoEngine::GameObject>>> SFXManager::GetInstanceObjects(int32_t kind) const
{
    (void)kind;
    return managed::Array<managed::Ref<VelmoEngine::GameObject>>::Create(0);
}

} // namespace Game
