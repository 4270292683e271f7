// Channel calls: a handle names a voice and its generation; once the voice
// ended (or was taken) the handle answers 36.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <algorithm>
#include <cmath>

namespace soundkit
{

namespace
{
// Runs body on the voice a handle names, as the shared path of the Channel methods below. The
// system pointer is looked up with FindObjectSystem before anything is read through it, and it
// must come back as itself, so a pointer that belongs to some other object is refused too. The
// lock is then held across both FindVoice and body: the voice found cannot be swapped for another
// between the check and the change. Callers check their own arguments first, so a bad argument
// wins over a dead handle in the returned code.
template <class F> Result ChannelCall(const Channel& channel, F&& body)
{
    if (channel.system == nullptr)
        return kErrInvalidHandle;
    SystemImpl* self = FindObjectSystem(channel.system);
    if (self == nullptr || self != channel.system)
        return kErrInvalidHandle;
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    Voice* voice = self->FindVoice(channel.id);
    if (voice == nullptr)
        return kErrInvalidHandle;
    return body(*self, *voice);
}

// One NaN or infinite component is enough to refuse the whole vector.
bool ChannelFinite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Frames per millisecond of the voice's own rate.
double ChannelSourceRate(SystemImpl& self, const Voice& voice)
{
    // A voice without a source, or whose source reports no rate, counts its frames at the mix
    // rate. A zero source rate must not get through, because getPosition divides by this result.
    if (voice.source && voice.source->Frequency() > 0.0f)
        return double(voice.source->Frequency());
    return double(SystemSampleRate(&self));
}
} // namespace

Result Channel::stop()
{
    SOUNDKIT_ENTER("Channel::stop");
    const uint64_t id = this->id;
    // ChannelCall has already matched the full 64-bit id, so only the low 32 bits, the voice
    // index, go to EndVoice: id 0x0000000500000003 ends voice 3. The lock is still held, so the
    // index cannot pass to a newer voice in between.
    return ChannelCall(*this, [id](SystemImpl& self, Voice&) {
        self.EndVoice(uint32_t(id & 0xffffffffu));
        return kOK;
    });
}

Result Channel::setPaused(bool paused)
{
    SOUNDKIT_ENTER("Channel::setPaused");
    return ChannelCall(*this, [paused](SystemImpl&, Voice& v) {
        v.paused = paused;
        return kOK;
    });
}

Result Channel::getPaused(bool* paused)
{
    SOUNDKIT_ENTER("Channel::getPaused");
    if (paused == nullptr)
        return kErrInvalidParam;
    return ChannelCall(*this, [paused](SystemImpl&, Voice& v) {
        *paused = v.paused;
        return kOK;
    });
}

Result Channel::isPlaying(bool* playing)
{
    SOUNDKIT_ENTER("Channel::isPlaying");
    if (playing == nullptr)
        return kErrInvalidParam;
    *playing = false;
    // The false written above stands when the handle no longer names a voice, so the caller gets a
    // usable answer along with the error code.
    return ChannelCall(*this, [playing](SystemImpl&, Voice&) {
        *playing = true; // paused and delayed voices still play
        return kOK;
    });
}

Result Channel::setVolume(float volume)
{
    SOUNDKIT_ENTER("Channel::setVolume");
    // NaN has to be caught here, since std::clamp would hand it through unchanged.
    if (!std::isfinite(volume))
        return kErrInvalidParam;
    return ChannelCall(*this, [volume](SystemImpl&, Voice& v) {
        // Out-of-range volumes are limited, not refused: 1.7 is stored as 1 and -0.2 as 0, both
        // with kOK.
        v.volume = std::clamp(volume, 0.0f, 1.0f);
        return kOK;
    });
}

Result Channel::setFrequency(float frequency)
{
    SOUNDKIT_ENTER("Channel::setFrequency");
    if (!std::isfinite(frequency))
        return kErrInvalidParam;
    return ChannelCall(*this, [frequency](SystemImpl& self, Voice& v) {
        // Limited to eight times the mix rate either way.
        const float top = 8.0f * float(SystemSampleRate(&self));
        // The sign survives the limit. At a mix rate of 48000 the range is -384000 to 384000, so
        // -500000 becomes -384000.
        v.frequency = std::clamp(frequency, -top, top);
        return kOK;
    });
}

Result Channel::getFrequency(float* frequency)
{
    SOUNDKIT_ENTER("Channel::getFrequency");
    if (frequency == nullptr)
        return kErrInvalidParam;
    // A request that setFrequency had to limit reads back as the limited value, not as the one
    // asked for.
    return ChannelCall(*this, [frequency](SystemImpl&, Voice& v) {
        *frequency = v.frequency;
        return kOK;
    });
}

Result Channel::setPan(float pan)
{
    SOUNDKIT_ENTER("Channel::setPan");
    if (!std::isfinite(pan))
        return kErrInvalidParam;
    return ChannelCall(*this, [pan](SystemImpl&, Voice& v) {
        // Limited like the volume, but around zero: -3 is stored as -1.
        v.pan = std::clamp(pan, -1.0f, 1.0f);
        return kOK;
    });
}

Result Channel::setMute(bool mute)
{
    SOUNDKIT_ENTER("Channel::setMute");
    return ChannelCall(*this, [mute](SystemImpl&, Voice& v) {
        v.mute = mute;
        return kOK;
    });
}

Result Channel::setPriority(int priority)
{
    SOUNDKIT_ENTER("Channel::setPriority");
    // Both ends are valid, and values outside are refused, leaving the old priority in place.
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    return ChannelCall(*this, [priority](SystemImpl&, Voice& v) {
        v.priority = priority;
        return kOK;
    });
}

Result Channel::setDelay(DelayType type, uint64_t dspClock)
{
    SOUNDKIT_ENTER("Channel::setDelay");
    // Checking the type before the call lets the last branch below stand for kDelayDSPClockPause
    // without testing it.
    if (type != kDelayDSPClockStart && type != kDelayDSPClockEnd && type != kDelayDSPClockPause)
        return kErrInvalidParam;
    // Each type has its own clock field, so setting one leaves the other two alone. The values are
    // stored as given, with no check of their order.
    return ChannelCall(*this, [type, dspClock](SystemImpl&, Voice& v) {
        if (type == kDelayDSPClockStart)
            v.startClock = dspClock;
        else if (type == kDelayDSPClockEnd)
            v.endClock = dspClock;
        else
            v.pauseClock = dspClock;
        return kOK;
    });
}

Result Channel::getDelay(DelayType type, uint64_t* dspClock)
{
    SOUNDKIT_ENTER("Channel::getDelay");
    // As in setDelay, the last arm of the nested conditional relies on this check to mean the
    // pause clock.
    if (dspClock == nullptr || (type != kDelayDSPClockStart && type != kDelayDSPClockEnd && type != kDelayDSPClockPause))
        return kErrInvalidParam;
    return ChannelCall(*this, [type, dspClock](SystemImpl&, Voice& v) {
        *dspClock = type == kDelayDSPClockStart ? v.startClock : type == kDelayDSPClockEnd ? v.endClock : v.pauseClock;
        return kOK;
    });
}

Result Channel::setPosition(uint32_t position, TimeUnit unit)
{
    SOUNDKIT_ENTER("Channel::setPosition");
    if (unit != kTimeUnitMS && unit != kTimeUnitPCM)
        return kErrInvalidParam;
    return ChannelCall(*this, [position, unit](SystemImpl& self, Voice& v) {
        if (v.source == nullptr)
            return kErrInvalidParam; // a DSP voice has no position
        // Kept in 64 bits because a long time in milliseconds can give more frames than 32 bits
        // hold.
        uint64_t frame = position;
        // Milliseconds become frames at the source's rate, rounded down: 500 ms at 44100 Hz is 500
        // * 44100 / 1000 = 22050.
        if (unit == kTimeUnitMS)
            frame = uint64_t(double(position) * ChannelSourceRate(self, v) / 1000.0);
        const uint64_t length = v.source->LengthFrames();
        // A length of 0 turns the bound off. Otherwise the last valid frame is length - 1: with
        // 48000 frames, 47999 is accepted and 48000 is refused.
        if (length > 0 && frame >= length)
            return kErrInvalidParam;
        // With random access the voice's position is all that has to move; the source itself needs
        // no seek.
        if (v.source->RandomAccess())
        {
            v.position = double(frame);
            return kOK;
        }
        // The seek comes before any field of the voice is written, so a failed one leaves the
        // voice's own bookkeeping as it was.
        if (!v.source->Seek(frame))
            return kErrFileCouldNotSeek;
        // The counters described the stream before the seek, so they restart at zero with the new
        // frame as their base. Clearing streamEnded matters when a stream that had run out is
        // moved back. These fields and position must change together.
        v.streamFrames = 0;
        v.streamCursor = 0.0;
        v.streamBase = frame;
        v.streamEnded = false;
        v.position = double(frame);
        return kOK;
    });
}

Result Channel::getPosition(uint32_t* position, TimeUnit unit)
{
    SOUNDKIT_ENTER("Channel::getPosition");
    if (position == nullptr || (unit != kTimeUnitMS && unit != kTimeUnitPCM))
        return kErrInvalidParam;
    return ChannelCall(*this, [position, unit](SystemImpl& self, Voice& v) {
        // Whole frames only, and never below zero: a position of -0.5 floors to -1 and is reported
        // as 0.
        const double frame = std::max(0.0, std::floor(v.position));
        // Rounding down on both ways can lose a millisecond: 1 ms at 44100 Hz is set as frame 44,
        // which reads back as 0.99 and so 0. The result is capped at the largest 32-bit value,
        // because converting a larger double to uint32_t is undefined. Unlike setPosition, a voice
        // without a source is answered, using the mix rate.
        double value = unit == kTimeUnitMS ? frame * 1000.0 / ChannelSourceRate(self, v) : frame;
        *position = value >= 4294967295.0 ? 0xffffffffu : uint32_t(value);
        return kOK;
    });
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    SOUNDKIT_ENTER("Channel::setReverbProperties");
    if (properties == nullptr)
        return kErrInvalidParam;
    // Working on a copy keeps the limit on Room below from changing the caller's structure.
    const ReverbChannelProperties copy = *properties;
    return ChannelCall(*this, [copy](SystemImpl&, Voice& v) {
        v.reverb = copy;
        // Room is the one field limited here, so 2000 is stored as 1000; the others are kept as
        // passed.
        v.reverb.Room = std::clamp(v.reverb.Room, -10000, 1000);
        return kOK;
    });
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    SOUNDKIT_ENTER("Channel::getReverbProperties");
    if (properties == nullptr)
        return kErrInvalidParam;
    return ChannelCall(*this, [properties](SystemImpl&, Voice& v) {
        *properties = v.reverb;
        return kOK;
    });
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    SOUNDKIT_ENTER("Channel::setChannelGroup");
    return ChannelCall(*this, [group](SystemImpl& self, Voice& v) {
        // Passing null is the way to send a voice back to the master group, not an error.
        if (group == nullptr)
        {
            v.group = self.master;
            return kOK;
        }
        // The lookup comes before the cast, so the group is not read until it is known to belong
        // to this voice's system. Groups of another system are refused.
        if (FindObjectSystem(group) != &self)
            return kErrInvalidHandle;
        GroupImpl* target = static_cast<GroupImpl*>(group);
        // A released group may still be in memory, and a voice must not be attached to it.
        if (target->dead)
            return kErrInvalidHandle;
        v.group = target;
        return kOK;
    });
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    SOUNDKIT_ENTER("Channel::getChannelGroup");
    if (group == nullptr)
        return kErrInvalidParam;
    // A voice with no group of its own reports the master group.
    return ChannelCall(*this, [group](SystemImpl& self, Voice& v) {
        *group = v.group ? v.group : self.master;
        return kOK;
    });
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    SOUNDKIT_ENTER("Channel::set3DAttributes");
    // A null vector means leave that attribute alone. Both are checked before either is stored, so
    // a bad velocity cannot leave a half-done update with a new position.
    if ((position && !ChannelFinite(*position)) || (velocity && !ChannelFinite(*velocity)))
        return kErrInvalidParam;
    // Capturing the caller's pointers is enough here, since the body runs before this method
    // returns.
    return ChannelCall(*this, [position, velocity](SystemImpl&, Voice& v) {
        if (position)
            v.position3D = *position;
        if (velocity)
            v.velocity3D = *velocity;
        return kOK;
    });
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    SOUNDKIT_ENTER("Channel::set3DMinMaxDistance");
    // Equal distances are allowed, as is a minimum of 0. The finite tests are needed because
    // comparisons with NaN are false and would let it pass.
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    return ChannelCall(*this, [minDistance, maxDistance](SystemImpl&, Voice& v) {
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
        return kOK;
    });
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    SOUNDKIT_ENTER("Channel::set3DConeSettings");
    // The angles must satisfy 0 <= inside <= outside <= 360: 60 and 90 pass, 90 and 60 do not. One
    // bad value refuses all three, so the stored cone stays consistent.
    if (!std::isfinite(insideAngle) || !std::isfinite(outsideAngle) || !std::isfinite(outsideVolume) ||
        insideAngle < 0.0f || outsideAngle < insideAngle || outsideAngle > 360.0f || outsideVolume < 0.0f ||
        outsideVolume > 1.0f)
        return kErrInvalidParam;
    return ChannelCall(*this, [=](SystemImpl&, Voice& v) {
        v.coneInside = insideAngle;
        v.coneOutside = outsideAngle;
        v.coneOutsideVolume = outsideVolume;
        return kOK;
    });
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    SOUNDKIT_ENTER("Channel::set3DConeOrientation");
    if (orientation == nullptr || !ChannelFinite(*orientation))
        return kErrInvalidParam;
    // The vector is stored at the length given; nothing here normalises it.
    const Vector copy = *orientation;
    return ChannelCall(*this, [copy](SystemImpl&, Voice& v) {
        v.coneOrientation = copy;
        return kOK;
    });
}

Result Channel::set3DSpread(float angle)
{
    SOUNDKIT_ENTER("Channel::set3DSpread");
    // Refused outside 0 to 360 rather than limited as setVolume does, so the old spread stays.
    if (!std::isfinite(angle) || angle < 0.0f || angle > 360.0f)
        return kErrInvalidParam;
    return ChannelCall(*this, [angle](SystemImpl&, Voice& v) {
        v.spread = angle;
        return kOK;
    });
}

Result Channel::set3DPanLevel(float level)
{
    SOUNDKIT_ENTER("Channel::set3DPanLevel");
    // Both 0 and 1 are accepted; anything beyond is an error and changes nothing.
    if (!std::isfinite(level) || level < 0.0f || level > 1.0f)
        return kErrInvalidParam;
    return ChannelCall(*this, [level](SystemImpl&, Voice& v) {
        v.panLevel = level;
        return kOK;
    });
}

Result Channel::set3DDopplerLevel(float level)
{
    SOUNDKIT_ENTER("Channel::set3DDopplerLevel");
    // The same refusal as the other 3D settings, with 5 as the highest level.
    if (!std::isfinite(level) || level < 0.0f || level > 5.0f)
        return kErrInvalidParam;
    return ChannelCall(*this, [level](SystemImpl&, Voice& v) {
        v.dopplerLevel = level;
        return kOK;
    });
}

Result Channel::getCurrentSound(Sound** sound)
{
    SOUNDKIT_ENTER("Channel::getCurrentSound");
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    // The caller's pointer was cleared above, so a handle whose voice has ended yields null beside
    // the error, not a leftover value.
    return ChannelCall(*this, [sound](SystemImpl&, Voice& v) {
        *sound = v.sound;
        return kOK;
    });
}

Result Channel::getCurrentDSP(DSP** dsp)
{
    SOUNDKIT_ENTER("Channel::getCurrentDSP");
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    // Cleared beforehand for the same reason as in getCurrentSound.
    return ChannelCall(*this, [dsp](SystemImpl&, Voice& v) {
        *dsp = v.generator;
        return kOK;
    });
}

Result Channel::setMode(uint32_t mode)
{
    SOUNDKIT_ENTER("Channel::setMode");
    return ChannelCall(*this, [mode](SystemImpl&, Voice& v) {
        // Only the loop and 2D/3D bits change on a playing channel.
        const uint32_t changeable = kModeLoopOff | kModeLoopNormal | kMode2D | kMode3D | kMode3DCustomRolloff;
        // Bits outside the mask keep their old value, and those inside are replaced, not added.
        // Leaving out both loop bits therefore clears both, and leaving out kMode3DCustomRolloff
        // drops it.
        uint32_t next = (v.mode & ~changeable) | (mode & changeable);
        // When a caller passes both loop bits, kModeLoopNormal wins, so the stored mode does not
        // hold the two together.
        if (mode & kModeLoopNormal)
            next &= ~kModeLoopOff;
        else if (mode & kModeLoopOff)
            next &= ~kModeLoopNormal;
        // The same rule for the other pair: 3D wins over 2D.
        if (mode & kMode3D)
            next &= ~kMode2D;
        else if (mode & kMode2D)
            next &= ~kMode3D;
        v.mode = next;
        return kOK;
    });
}

Result Channel::getMode(uint32_t* mode)
{
    SOUNDKIT_ENTER("Channel::getMode");
    if (mode == nullptr)
        return kErrInvalidParam;
    return ChannelCall(*this, [mode](SystemImpl&, Voice& v) {
        *mode = v.mode;
        return kOK;
    });
}

Result Channel::setUserData(void* userData)
{
    SOUNDKIT_ENTER("Channel::setUserData");
    return ChannelCall(*this, [userData](SystemImpl&, Voice& v) {
        // Belongs to the voice, so it can no longer be read through this handle once the voice has
        // ended.
        v.userData = userData;
        return kOK;
    });
}

Result Channel::getUserData(void** userData)
{
    SOUNDKIT_ENTER("Channel::getUserData");
    if (userData == nullptr)
        return kErrInvalidParam;
    return ChannelCall(*this, [userData](SystemImpl&, Voice& v) {
        *userData = v.userData;
        return kOK;
    });
}

} // namespace soundkit
