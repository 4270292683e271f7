/*
 * Holds the reverb filter's settings and sends them to its DSP. Reset gives the defaults,
 * CheckConsistency pulls values into range, and PushParameters first lets ApplyPreset replace the
 * room values with a preset's row, then sends the fields one by one. The fields are thus both the
 * user's settings and the working copy of the preset.
 */
#include "Runtime/Audio/AudioReverbFilter.h"

#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(AudioReverbFilter)

AudioReverbFilter::AudioReverbFilter(MemLabelId label, int mode) : AudioFilter(label, mode) {}

AudioReverbFilter::~AudioReverbFilter() {}

void AudioReverbFilter::Reset()
{
    AudioFilter::Reset();
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReflectionsDelay = 0.0f;
    // With the user preset, ApplyPreset finds no row and the defaults above reach the DSP
    // unchanged.
    m_ReverbPreset = kAudioReverbPresetUser;
}

void AudioReverbFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    // Out-of-range values are moved to the nearer limit: a dry level of 50 becomes 0, and one of
    // -20000 becomes -10000.
    m_DryLevel = ClampAudioFilterValue(m_DryLevel, -10000.0f, 0.0f);
    m_Room = ClampAudioFilterValue(m_Room, -10000.0f, 0.0f);
    m_RoomHF = ClampAudioFilterValue(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = ClampAudioFilterValue(m_RoomRolloff, 0.0f, 10.0f);
    m_DecayTime = ClampAudioFilterValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioFilterValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampAudioFilterValue(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampAudioFilterValue(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampAudioFilterValue(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = ClampAudioFilterValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioFilterValue(m_Density, 0.0f, 100.0f);
    m_HFReference = ClampAudioFilterValue(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = ClampAudioFilterValue(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = ClampAudioFilterValue(m_LFReference, 20.0f, 10000.0f);
}

// Overwrites the fields themselves, so the user's earlier values are lost once a preset is
// applied. Going from preset 0 back to 27 leaves the room at -10000 and the decay time at 1.0, not
// what they were before. The copied values are not clamped here; the table's rows already lie
// within the ranges of CheckConsistency.
void AudioReverbFilter::ApplyPreset()
{
    const soundkit::ReverbProperties* row = GetAudioReverbPreset(m_ReverbPreset);
    if (row == nullptr)
        return;
    // The table keeps levels as whole numbers and the filter as floats; values of this size
    // convert exactly.
    m_Room = static_cast<float>(row->Room);
    m_RoomHF = static_cast<float>(row->RoomHF);
    m_DecayTime = row->DecayTime;
    m_DecayHFRatio = row->DecayHFRatio;
    m_ReflectionsLevel = static_cast<float>(row->Reflections);
    m_ReverbLevel = static_cast<float>(row->Reverb);
    m_ReverbDelay = row->ReverbDelay;
    m_Diffusion = row->Diffusion;
    m_Density = row->Density;
    m_HFReference = row->HFReference;
    m_RoomLF = static_cast<float>(row->RoomLF);
    m_LFReference = row->LFReference;
}

void AudioReverbFilter::PushParameters(soundkit::DSP& dsp)
{
    // Must come before the sends, or the DSP would get the old room values after a preset change.
    ApplyPreset();
    SetParameter(dsp, kParamDryLevel, m_DryLevel);
    SetParameter(dsp, kParamRoom, m_Room);
    SetParameter(dsp, kParamRoomHF, m_RoomHF);
    SetParameter(dsp, kParamDecayTime, m_DecayTime);
    SetParameter(dsp, kParamDecayHFRatio, m_DecayHFRatio);
    SetParameter(dsp, kParamReflectionsLevel, m_ReflectionsLevel);
    // Comes from the field even under a preset: the row has a reflections delay of its own, but
    // ApplyPreset does not copy it.
    SetParameter(dsp, kParamReflectionsDelay, m_ReflectionsDelay);
    SetParameter(dsp, kParamReverbLevel, m_ReverbLevel);
    SetParameter(dsp, kParamReverbDelay, m_ReverbDelay);
    SetParameter(dsp, kParamDiffusion, m_Diffusion);
    SetParameter(dsp, kParamDensity, m_Density);
    SetParameter(dsp, kParamHFReference, m_HFReference);
    SetParameter(dsp, kParamRoomLF, m_RoomLF);
    SetParameter(dsp, kParamLFReference, m_LFReference);
}
