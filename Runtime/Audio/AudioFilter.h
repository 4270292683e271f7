#pragma once
// AudioFilter (class 181, abstract): a component that puts one built-in kit
// DSP on the sound of its game object. The filter only creates, bypasses and
// parameterises its DSP; listeners and sources move it into their groups.
// The DSP is made on demand and is bypassed while the behaviour is disabled
// or out of its lists. Main thread.
#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Scene/Behaviour.h"

// v kept inside [low, high]; NaN becomes low.
inline float ClampAudioFilterValue(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter, Behaviour, kAudioFilterClassID)
public:
    AudioFilter(MemLabelId label, int mode);
    ~AudioFilter() override; // releases the DSP

    // The DSP, made with the kit's built-in type when missing (bypassed when
    // the behaviour is disabled, its parameters pushed). Null without a
    // started sound system or when the kit fails (logged).
    soundkit::DSP* GetDSP();
    soundkit::DSP* GetExistingDSP() const { return m_DSP; }
    // Releases the DSP (audio close, destruction); the next GetDSP makes a new one.
    void ReleaseDSP();

    // Sends every parameter to the DSP, when one exists.
    void Push();
    // The object operation "Update": Push.
    void Update() override { Push(); }

    // GetDSP, Push, then on. RemoveFromManager: bypassed.
    void AddToManager() override;
    void RemoveFromManager() override;
    // The behaviour's PostLoad, then Push.
    void PostLoad(int mode) override;

    virtual soundkit::DSPType GetDSPType() const = 0;

    // Every filter of the process that holds a DSP releases it (audio close:
    // the kit's objects go with the system).
    static void ReleaseAllDSPs();

protected:
    // The subclass's setParameter calls, in index order.
    virtual void PushParameters(soundkit::DSP& dsp) = 0;
    // setParameter, logging a kit failure.
    void SetParameter(soundkit::DSP& dsp, int index, float value);

private:
    soundkit::DSP* m_DSP = nullptr;
    IntrusiveListNode<AudioFilter> m_DSPNode;
};

// Audio close: every built-in filter's DSP, every zone's reverb and every
// script filter's DSP is released (the kit's objects go with its system);
// each is made again on demand. Main thread.
void ReleaseAudioFilterKitObjects();

// Declares AudioFilter and its six filters, then AudioReverbZone, in the
// module's order of registration. Once per process.
void DeclareAudioFilterClasses();
