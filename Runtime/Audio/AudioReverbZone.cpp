/*
 * Keeps a kit reverb in step with a zone's position, distances and environment values. Enabling a
 * zone creates the reverb if needed, switches it on, sends its settings and joins the manager's
 * list, which then drives it through the zone node. Disabling switches the reverb off but keeps it
 * for the next enable. Zones that hold a reverb are therefore also kept in a second list, so that
 * closing audio can release the reverbs of disabled zones too. Without a reverb, the methods that
 * talk to the kit do nothing.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>
#include <limits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_OBJECT_CLASS(AudioReverbZone)

namespace audioreverbzone
{
// Zones holding a reverb, for ReleaseAllReverbs.
IntrusiveList<AudioReverbZone>& ZonesWithReverb()
{
    // A static local is built on first use, so the list is ready however early a zone asks for it.
    static IntrusiveList<AudioReverbZone> list;
    return list;
}

void LogKitFailure(soundkit::Result result, const Object* object) { LogAudioKitFailure(result, object); }

float ClampFloat(float v, float low, float high)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends up at the low
    // limit.
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

int ClampInt(int v, int low, int high) { return std::clamp(v, low, high); }
} // namespace audioreverbzone

AudioReverbZone::AudioReverbZone(MemLabelId label, int mode)
    : Behaviour(label, mode), m_ZoneNode(*this), m_ReverbNode(this)
{
    // The member defaults have already set preset 1, so this replaces the plain field defaults
    // with its row: room -1000, high-frequency room -100, decay time 1.49.
    CopyPresetToFields();
}

AudioReverbZone::~AudioReverbZone()
{
    // Leaves the manager's list first, so the manager can't call into a zone that is being
    // destroyed. The call is static and needs no live manager.
    AudioManager::RemoveReverbZone(m_ZoneNode);
    ReleaseReverb();
}

void AudioReverbZone::Reset()
{
    Behaviour::Reset();
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    m_ReverbPreset = 1;
    // Must follow the preset assignment, since the values copied are those of the current preset.
    CopyPresetToFields();
}

void AudioReverbZone::CheckConsistency()
{
    using namespace audioreverbzone;
    Behaviour::CheckConsistency();
    m_MinDistance = ClampFloat(m_MinDistance, 0.0f, std::numeric_limits<float>::max());
    // Uses the minimum just clamped above, so the order matters: a minimum of 20 with a maximum of
    // 15 gives 20 for both.
    m_MaxDistance = ClampFloat(m_MaxDistance, m_MinDistance, std::numeric_limits<float>::max());
    m_Room = ClampInt(m_Room, -10000, 0);
    m_RoomHF = ClampInt(m_RoomHF, -10000, 0);
    m_DecayTime = ClampFloat(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampFloat(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = ClampInt(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = ClampFloat(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = ClampInt(m_Reverb, -10000, 2000);
    m_ReverbDelay = ClampFloat(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = ClampFloat(m_HFReference, 1000.0f, 20000.0f);
    m_RoomRolloffFactor = ClampFloat(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = ClampFloat(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampFloat(m_Density, 0.0f, 100.0f);
    m_LFReference = ClampFloat(m_LFReference, 20.0f, 1000.0f);
    m_RoomLF = ClampInt(m_RoomLF, -10000, 0);
}

soundkit::ReverbProperties AudioReverbZone::GetProperties() const
{
    // A preset row wins over the fields, so editing a field such as m_Room has no effect on the
    // record until the preset is a user one. The rolloff factor is not part of the record either
    // way.
    if (const soundkit::ReverbProperties* row = GetAudioReverbPreset(m_ReverbPreset))
        return *row;
    AudioReverbUserValues values;
    values.room = m_Room;
    values.roomHF = m_RoomHF;
    values.roomLF = m_RoomLF;
    values.decayTime = m_DecayTime;
    values.decayHFRatio = m_DecayHFRatio;
    values.reflections = m_Reflections;
    values.reflectionsDelay = m_ReflectionsDelay;
    values.reverb = m_Reverb;
    values.reverbDelay = m_ReverbDelay;
    values.hfReference = m_HFReference;
    values.lfReference = m_LFReference;
    values.diffusion = m_Diffusion;
    values.density = m_Density;
    return MakeAudioReverbUserRecord(values);
}

void AudioReverbZone::CopyPresetToFields()
{
    // With a user preset the record is built from these same fields, so the copy below gives each
    // its own value back and just the rolloff factor changes.
    soundkit::ReverbProperties record = GetProperties();
    m_Room = record.Room;
    m_RoomHF = record.RoomHF;
    m_RoomLF = record.RoomLF;
    m_DecayTime = record.DecayTime;
    m_DecayHFRatio = record.DecayHFRatio;
    m_Reflections = record.Reflections;
    m_ReflectionsDelay = record.ReflectionsDelay;
    m_Reverb = record.Reverb;
    m_ReverbDelay = record.ReverbDelay;
    m_HFReference = record.HFReference;
    m_LFReference = record.LFReference;
    m_Diffusion = record.Diffusion;
    m_Density = record.Density;
    m_RoomRolloffFactor = 0.0f;
}

void AudioReverbZone::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Loaded environment values are replaced when the preset has a row, which keeps the fields in
    // agreement with what the kit is sent.
    CopyPresetToFields();
    Apply();
}

// Creates the reverb and registers the zone in the second list, but leaves switching it on and
// sending its settings to the caller. A missing kit system gives false without a log entry.
bool AudioReverbZone::EnsureReverb()
{
    if (m_KitReverb != nullptr)
        return true;
    soundkit::System* system = GetAudioKitSystem();
    if (system == nullptr)
        return false;
    soundkit::Reverb* reverb = nullptr;
    soundkit::Result result = system->createReverb(&reverb);
    if (result != soundkit::kOK || reverb == nullptr)
    {
        // The kit may report success and still hand back no reverb; that is logged as an internal
        // error, because logging the result itself would show a success code.
        audioreverbzone::LogKitFailure(result != soundkit::kOK ? result : soundkit::kErrInternal, this);
        return false;
    }
    m_KitReverb = reverb;
    audioreverbzone::ZonesWithReverb().PushBack(m_ReverbNode);
    return true;
}

void AudioReverbZone::SetReverbActive(bool active)
{
    if (m_KitReverb == nullptr)
        return;
    soundkit::Result result = m_KitReverb->setActive(active);
    if (result != soundkit::kOK)
        audioreverbzone::LogKitFailure(result, this);
}

void AudioReverbZone::UpdateZone()
{
    if (m_KitReverb == nullptr)
        return;
    // The origin is used when there is no game object or transform.
    Vector3f position(0.0f, 0.0f, 0.0f);
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr)
        if (Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent()))
            position = transform->GetPosition();
    soundkit::Vector kitPosition;
    kitPosition.x = position.x;
    kitPosition.y = position.y;
    kitPosition.z = position.z;
    soundkit::Result result = m_KitReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
    if (result != soundkit::kOK)
        audioreverbzone::LogKitFailure(result, this);
}

void AudioReverbZone::Apply()
{
    if (m_KitReverb == nullptr)
        return;
    UpdateZone();
    soundkit::ReverbProperties record = GetProperties();
    soundkit::Result result = m_KitReverb->setProperties(&record);
    if (result != soundkit::kOK)
        audioreverbzone::LogKitFailure(result, this);
}

void AudioReverbZone::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // The zone joins the list even if this fails, so a later ZoneRecreate can try again to make
    // the reverb.
    if (EnsureReverb())
    {
        SetReverbActive(true);
        Apply();
        manager->RunKitUpdate();
    }
    manager->AddReverbZone(m_ZoneNode);
}

void AudioReverbZone::RemoveFromManager()
{
    // The reverb is kept, so the next AddToManager finds it and does not create another.
    SetReverbActive(false);
    AudioManager::RemoveReverbZone(m_ZoneNode);
}

void AudioReverbZone::RecreateReverb()
{
    // The old reverb has to go first, because EnsureReverb would otherwise find the pointer set
    // and keep it. If creation then fails, the zone is left without a reverb.
    ReleaseReverb();
    if (EnsureReverb())
    {
        SetReverbActive(true);
        Apply();
    }
}

void AudioReverbZone::ReleaseReverb()
{
    m_ReverbNode.RemoveFromList();
    if (m_KitReverb == nullptr)
        return;
    soundkit::Reverb* reverb = m_KitReverb;
    // Cleared before the release call, so even a failed release leaves no pointer to the old
    // reverb and a second ReleaseReverb does nothing.
    m_KitReverb = nullptr;
    soundkit::Result result = reverb->release();
    if (result != soundkit::kOK)
        audioreverbzone::LogKitFailure(result, this);
}

void AudioReverbZone::ReleaseAllReverbs()
{
    IntrusiveList<AudioReverbZone>& list = audioreverbzone::ZonesWithReverb();
    // Takes the front node afresh each time because ReleaseReverb unlinks it; that is also what
    // ends the loop.
    while (IntrusiveListNode<AudioReverbZone>* node = list.Front())
        node->GetOwner()->ReleaseReverb();
}
