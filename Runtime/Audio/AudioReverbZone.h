#pragma once
// AudioReverbZone (class 167): a kit 3D reverb at its game object's position
// with an environment preset (0..26) or user values (any other number).
// Inside the minimum distance the listener hears it fully, past the maximum
// not at all. While enabled it is in the manager's zone list, which updates
// its position every frame, remakes it on reload and releases it on close.
// Main thread.
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Scene/Behaviour.h"

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, kAudioReverbZoneClassID)
public:
    AudioReverbZone(MemLabelId label, int mode);
    ~AudioReverbZone() override; // leaves the list, releases the reverb

    // Distances 10 and 15, preset 1 and its values, rolloff factor 0.
    void Reset() override;
    // Each field kept in its range; the maximum at least the minimum.
    void CheckConsistency() override;
    // The behaviour's PostLoad, the preset's values into the fields (the
    // rolloff factor to 0), then Apply.
    void PostLoad(int mode) override;
    // Makes the reverb when missing, on, Apply, the kit update; joins the list.
    void AddToManager() override;
    // Off; leaves the list.
    void RemoveFromManager() override;

    // Position and distances, then the record of the current preset (with a reverb).
    void Apply();
    // Every frame: position and distances.
    void UpdateZone();
    // Reload: a new reverb, on, Apply.
    void RecreateReverb();
    void ReleaseReverb();
    soundkit::Reverb* GetReverb() const { return m_KitReverb; }

    // The preset's row, or the user record built from the fields.
    soundkit::ReverbProperties GetProperties() const;
    // The current preset's values into the environment fields, the rolloff
    // factor to 0 (a user preset keeps its fields).
    void CopyPresetToFields();

    // Every zone holding a reverb releases it (audio close).
    static void ReleaseAllReverbs();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = 0;
    int m_RoomHF = 0;
    float m_DecayTime = 1.0f;
    float m_DecayHFRatio = 0.5f;
    int m_Reflections = 0;
    float m_ReflectionsDelay = 0.0f;
    int m_Reverb = 0;
    float m_ReverbDelay = 0.0f;
    float m_HFReference = 5000.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;
    float m_LFReference = 250.0f;
    int m_RoomLF = 0;

private:
    // The manager's zone list sees the zone through this node.
    struct ZoneNode : AudioReverbZoneNode
    {
        explicit ZoneNode(AudioReverbZone& owner) : zone(owner) {}
        void ZoneUpdate() override { zone.UpdateZone(); }
        void ZoneRecreate() override { zone.RecreateReverb(); }
        void ZoneRelease() override { zone.ReleaseReverb(); }
        AudioReverbZone& zone;
    };

    // With a reverb: true (created when missing; a failure is logged).
    bool EnsureReverb();
    void SetReverbActive(bool active);

    soundkit::Reverb* m_KitReverb = nullptr;
    ZoneNode m_ZoneNode;
    IntrusiveListNode<AudioReverbZone> m_ReverbNode;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
