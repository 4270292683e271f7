/*
 * Sends the game object's position, velocity and axes to the kit's listener 0 and gathers its
 * filter DSPs into one channel group. Enabling records a start position, joins the manager's list
 * and then routes the filters. After that the manager's frame and fixed passes both call in, and
 * the cached update mode lets at most one of them send. The last position links one update to the
 * next, as velocity comes from the difference.
 */
#include "Runtime/Audio/AudioListener.h"
#include <cmath>
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(AudioListener)

namespace audiolistener
{
soundkit::Vector ToKit(const Vector3f& v)
{
    soundkit::Vector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// Normalised, or zero when too short to have a direction.
Vector3f DirectionOrZero(const Vector3f& v)
{
    // The limit avoids dividing by a length near zero, as a transform scaled to nothing could
    // give.
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void OnDidAddComponent(Object& receiver, int, MessageData&)
{
    // The cast holds because the handler is registered for this class ID.
    AudioListener& listener = static_cast<AudioListener&>(receiver);
    // A listener not yet added needs nothing here: AddToManager routes all filters itself.
    if (listener.IsAddedToManager())
        listener.ApplyFilters();
}

} // namespace audiolistener

AudioListener::AudioListener(MemLabelId label, int mode) : AudioBehaviour(label, mode) {}

AudioListener::~AudioListener() { m_ListenerNode.RemoveFromList(); }

void AudioListener::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidAddComponent, &audiolistener::OnDidAddComponent, Component::kClassID);
}

void AudioListener::AddToManager()
{
    if (GameObject* go = GetGameObject())
        if (Transform* transform = static_cast<Transform*>(go->GetTransformComponent()))
            m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(m_ListenerNode);
    ApplyFilters();
}

void AudioListener::RemoveFromManager() { m_ListenerNode.RemoveFromList(); }

void AudioListener::EnsureUpdateMode()
{
    // Resolved once and then kept. Until a game object exists the mode stays unknown, and neither
    // pass sends anything.
    if (m_UpdateMode == kUpdateModeUnknown && GetGameObject() != nullptr)
        m_UpdateMode = AudioManager::GetUpdateMode(*GetGameObject());
}

void AudioListener::DoFrameUpdate()
{
    EnsureUpdateMode();
    if (m_UpdateMode == kUpdateModeFrame)
        Update3DAttributes();
}

void AudioListener::DoFixedUpdate()
{
    EnsureUpdateMode();
    if (m_UpdateMode == kUpdateModeFixed)
        Update3DAttributes();
}

void AudioListener::Update3DAttributes()
{
    GameObject* go = GetGameObject();
    Transform* transform = go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr || manager->GetSystem() == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    // Distance since the last update times the inverse time step: 0.5 units at an inverse of 50
    // gives 25 units per second.
    const Vector3f velocity = (position - m_LastPosition) * GetTimeManager().GetInvDeltaTime();
    const Vector3f up = audiolistener::DirectionOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = audiolistener::DirectionOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    const soundkit::Vector kitPosition = audiolistener::ToKit(position);
    const soundkit::Vector kitVelocity = audiolistener::ToKit(velocity);
    const soundkit::Vector kitForward = audiolistener::ToKit(forward);
    const soundkit::Vector kitUp = audiolistener::ToKit(up);
    const soundkit::Result result =
        manager->GetSystem()->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp);
    if (result != soundkit::kOK)
        ErrorString(KitErrorText(result));
    // Stored even after a kit failure, so the next velocity still covers one step only.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    GameObject* go = GetGameObject();
    AudioManager* manager = GetAudioManagerPtr();
    if (go == nullptr || manager == nullptr)
        return;
    // Walks every component, so a repeated call routes the DSPs again in component order.
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        soundkit::DSP* dsp = nullptr;
        const int classID = go->GetComponentClassIDAtIndex(i);
        // GetDSP makes a missing DSP, even for a disabled filter, whose DSP then starts bypassed.
        if (IsDerivedFromClassID(classID, kAudioFilterClassID))
            dsp = static_cast<AudioFilter*>(component)->GetDSP();
        else if (IsDerivedFromClassID(classID, kMonoBehaviourClassID))
            dsp = GetAudioScriptingHooks().GetBehaviourFilterDSP(*component, true);
        if (dsp == nullptr)
            continue;
        // Detached first, because the DSP may still sit in this group from an earlier call or in
        // another one.
        soundkit::Result result = dsp->remove();
        if (result == soundkit::kOK)
        {
            soundkit::ChannelGroup* group = manager->GetChannelGroupFXIgnoreVolume();
            // A missing group is reported as an invalid handle; the loop then goes on to the next
            // component.
            result = group != nullptr ? group->addDSP(dsp) : soundkit::kErrInvalidHandle;
        }
        if (result != soundkit::kOK)
            ErrorString(KitErrorText(result));
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    GameObject* go = GetGameObject();
    if (go == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (IsDerivedFromClassID(go->GetComponentClassIDAtIndex(i), kAudioFilterClassID))
            if (Component* component = go->GetComponentPtrAtIndex(i))
                static_cast<AudioFilter*>(component)->ReleaseDSP();
}
