// DSP units: custom (a read callback) or built-in (an effect algorithm).
// Bypassed and inactive units both pass their input on.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <cmath>

namespace soundkit
{

namespace
{
// Routes the DSP methods below through ObjectCall with DSPImpl as the type, so each body receives
// the owning system and the unit's implementation and only has to deal with its own fields.
template <class F> Result DSPCall(DSP* object, F&& body)
{
    return ObjectCall<DSPImpl>(object, std::forward<F>(body));
}

// Custom units accept indexes 0 to 15. The parameters array of DSPImpl must hold at least this
// many values.
const int kDSPCustomParameters = 16;
} // namespace

Result DSP::setParameter(int index, float value)
{
    SOUNDKIT_ENTER("DSP::setParameter");
    if (!std::isfinite(value))
        return kErrInvalidParam;
    return DSPCall(this, [index, value](SystemImpl&, DSPImpl& dsp) {
        // A unit with an effect is a built-in one and keeps its values in the effect; a custom
        // unit keeps them in its own array. The index is checked inside each branch because the
        // upper bound differs.
        if (dsp.effect)
        {
            if (index < 0 || index >= dsp.effect->ParameterCount())
                return kErrInvalidParam;
            dsp.effect->SetParameter(index, value);
            return kOK;
        }
        if (index < 0 || index >= kDSPCustomParameters)
            return kErrInvalidParam;
        dsp.parameters[index] = value;
        return kOK;
    });
}

Result DSP::getParameter(int index, float* value)
{
    SOUNDKIT_ENTER("DSP::getParameter");
    if (value == nullptr)
        return kErrInvalidParam;
    // Takes the same branch as setParameter, so a value is read from where it was written. On a
    // bad index the caller's value is left untouched.
    return DSPCall(this, [index, value](SystemImpl&, DSPImpl& dsp) {
        if (dsp.effect)
        {
            if (index < 0 || index >= dsp.effect->ParameterCount())
                return kErrInvalidParam;
            *value = dsp.effect->GetParameter(index);
            return kOK;
        }
        if (index < 0 || index >= kDSPCustomParameters)
            return kErrInvalidParam;
        *value = dsp.parameters[index];
        return kOK;
    });
}

Result DSP::setActive(bool active)
{
    SOUNDKIT_ENTER("DSP::setActive");
    return DSPCall(this, [active](SystemImpl&, DSPImpl& dsp) {
        // Reset only on the change from inactive to active. Calling this again on a running unit
        // does not cut off its sound.
        if (active && !dsp.active && dsp.effect)
            dsp.effect->Reset(); // no stale tail from before
        dsp.active = active;
        return kOK;
    });
}

Result DSP::getActive(bool* active)
{
    SOUNDKIT_ENTER("DSP::getActive");
    if (active == nullptr)
        return kErrInvalidParam;
    return DSPCall(this, [active](SystemImpl&, DSPImpl& dsp) {
        *active = dsp.active;
        return kOK;
    });
}

Result DSP::setBypass(bool bypass)
{
    SOUNDKIT_ENTER("DSP::setBypass");
    return DSPCall(this, [bypass](SystemImpl&, DSPImpl& dsp) {
        // Switching bypass leaves the effect's state alone, where setActive resets it on the way
        // back in.
        dsp.bypass = bypass;
        return kOK;
    });
}

Result DSP::getBypass(bool* bypass)
{
    SOUNDKIT_ENTER("DSP::getBypass");
    if (bypass == nullptr)
        return kErrInvalidParam;
    return DSPCall(this, [bypass](SystemImpl&, DSPImpl& dsp) {
        *bypass = dsp.bypass;
        return kOK;
    });
}

Result DSP::remove()
{
    SOUNDKIT_ENTER("DSP::remove");
    return DSPCall(this, [](SystemImpl& self, DSPImpl& dsp) {
        // Only detaches. The unit is neither marked dead nor unregistered here, which is what sets
        // this apart from release.
        self.DetachDSP(&dsp);
        return kOK;
    });
}

Result DSP::getUserData(void** userData)
{
    SOUNDKIT_ENTER("DSP::getUserData");
    if (userData == nullptr)
        return kErrInvalidParam;
    return DSPCall(this, [userData](SystemImpl&, DSPImpl& dsp) {
        *userData = dsp.description.userData;
        return kOK;
    });
}

Result DSP::setUserData(void* userData)
{
    SOUNDKIT_ENTER("DSP::setUserData");
    return DSPCall(this, [userData](SystemImpl&, DSPImpl& dsp) {
        dsp.description.userData = userData;
        return kOK;
    });
}

Result DSP::getType(DSPType* type)
{
    SOUNDKIT_ENTER("DSP::getType");
    if (type == nullptr)
        return kErrInvalidParam;
    return DSPCall(this, [type](SystemImpl&, DSPImpl& dsp) {
        *type = dsp.type;
        return kOK;
    });
}

Result DSP::release()
{
    SOUNDKIT_ENTER("DSP::release");
    return DSPCall(this, [](SystemImpl& self, DSPImpl& dsp) {
        // Holding the lock means no block (and so no callback of this unit)
        // runs on the mixer thread; from inside a callback the unit goes
        // when the block is done.
        self.DetachDSP(&dsp);
        // A negative generatorVoice means no voice plays this unit. Otherwise that voice is ended
        // before the unit goes, so it does not keep a generator that is about to disappear.
        if (dsp.generatorVoice >= 0)
            self.EndVoice(uint32_t(dsp.generatorVoice));
        // Marked and unregistered before the purge, so the unit is already out of the registry
        // while its memory may still be in use.
        dsp.dead = true;
        UnregisterObject(&dsp);
        // Skipped inside a callback, where the running block may still be using the unit.
        // Elsewhere the purge may free it at once, so nothing after this point may touch dsp.
        if (!self.InCallbackOfBlock())
            self.PurgeDead();
        return kOK;
    });
}

} // namespace soundkit
