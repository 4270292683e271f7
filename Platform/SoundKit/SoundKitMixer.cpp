// One block of the mix: voices (resampled, panned, 3D), their groups' DSP
// chains bottom-up, the 3D reverb fed by the voices' sends, the output.
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soundkit
{

namespace
{
// The least number of frames fetched at once. Neighbouring reads then mostly hit the voice's cache
// and do not go to the source one frame at a time.
const uint32_t kMixCacheFrames = 512;
// Sizes the one-frame arrays in MixRenderSample. MixBlock clamps a source's channel count to it
// before rendering, which keeps those arrays from overflowing.
const int kMixMaxSourceChannels = 8;
const float kMixSpeedOfSound = 340.0f;

Vector MixSub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float MixDot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float MixLength(const Vector& a) { return std::sqrt(MixDot(a, a)); }
Vector MixCross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The loop-off bit wins when both bits are set, and with neither set the sound plays once.
bool MixLoops(uint32_t mode)
{
    return (mode & kModeLoopNormal) != 0 && (mode & kModeLoopOff) == 0;
}

// The frame at index of a random-access source, through the voice's cache.
const float* MixFetch(Voice& voice, int channels, uint64_t frame, bool backwards)
{
    // A miss refills the cache, which may move its storage. The pointer returned is therefore good
    // only until the next miss, and a caller that needs two frames must copy the first.
    if (frame < voice.cacheStart || frame >= voice.cacheStart + voice.cacheFrames || voice.cacheFrames == 0)
    {
        uint64_t start = frame;
        // Playing backwards, the window ends at the wanted frame so that the lower frames to come
        // are in it. Frame 1000 loads 489 to 1000; frame 100 loads from 0.
        if (backwards)
            start = frame >= kMixCacheFrames - 1 ? frame - (kMixCacheFrames - 1) : 0;
        voice.cache.resize(size_t(kMixCacheFrames) * size_t(channels));
        voice.source->ReadAt(start, kMixCacheFrames, voice.cache.data());
        voice.cacheStart = start;
        // The whole window counts as valid even where it passes the end of the sound, because
        // ReadAt fills such frames with 0.
        voice.cacheFrames = kMixCacheFrames;
    }
    return voice.cache.data() + size_t(frame - voice.cacheStart) * size_t(channels);
}

// Renders count frames (channels wide) from a sample; false once it ended.
bool MixRenderSample(Voice& voice, int channels, float* out, uint32_t count, double step)
{
    const uint64_t length = voice.source->LengthFrames();
    const bool loop = MixLoops(voice.mode);
    const double len = double(length);
    static const float kZeroFrame[kMixMaxSourceChannels] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        double pos = voice.position;
        // Forwards, while both frames of each step lie inside the sound: read
        // the whole run at once and interpolate straight from it.
        if (step > 0.0 && pos >= 0.0 && pos + 1.0 < len)
        {
            // Counts the steps that start before the last frame, so each has a right-hand
            // neighbour. With len 100, pos 10.5 and step 2 it is ceil(88.5 / 2) = 45, unless the
            // block needs fewer. A run of 1 is left to the general path below.
            uint32_t run = uint32_t(std::min<double>(double(count - i), std::ceil((len - 1.0 - pos) / step)));
            if (run > 1)
            {
                --run; // the last step may land on the edge: the general path takes it
                const uint64_t firstFrame = uint64_t(pos);
                // The last step also reads the frame after its own. In the same example 44 steps
                // remain, the last one starts at 96.5, and frames 10 to 97 are needed, a span of
                // 88.
                const uint64_t lastFrame = std::min<uint64_t>(uint64_t(pos + step * double(run - 1)) + 1, length - 1);
                const uint32_t span = uint32_t(lastFrame - firstFrame + 1);
                // The cached window is reused only if it also holds one frame beyond lastFrame, as
                // a spare for rounding in the fixed-point steps.
                if (voice.cacheFrames == 0 || firstFrame < voice.cacheStart ||
                    lastFrame + 1 >= voice.cacheStart + voice.cacheFrames)
                {
                    const uint32_t want = std::max(span + 2, kMixCacheFrames); // room for rounding in the steps
                    voice.cache.resize(size_t(want) * size_t(channels));
                    voice.source->ReadAt(firstFrame, want, voice.cache.data());
                    voice.cacheStart = firstFrame;
                    voice.cacheFrames = want;
                }
                const float* __restrict base = voice.cache.data();
                // Positions in the run are counted from the cache's start, which keeps the
                // whole-frame part small enough for the upper 32 bits.
                const double origin = double(voice.cacheStart);
                float* __restrict o = out + size_t(i) * size_t(channels);
                // 32.32 fixed point inside the run: no float-to-integer step per frame.
                const double kOne = 4294967296.0;
                // The upper 32 bits hold the frame and the lower 32 the fraction. At 1.5 frames
                // the shift gives 1 and the low half times kFrac gives 0.5.
                uint64_t fixed = uint64_t((pos - origin) * kOne);
                const uint64_t fixedStep = uint64_t(step * kOne);
                const float kFrac = 1.0f / 4294967296.0f;
                if (channels == 1)
                {
                    for (uint32_t k = 0; k < run; ++k)
                    {
                        const size_t at = size_t(fixed >> 32);
                        const float frac = float(uint32_t(fixed)) * kFrac;
                        o[k] = base[at] + (base[at + 1] - base[at]) * frac;
                        fixed += fixedStep;
                    }
                }
                else
                {
                    for (uint32_t k = 0; k < run; ++k)
                    {
                        const size_t at = size_t(fixed >> 32);
                        const float frac = float(uint32_t(fixed)) * kFrac;
                        const float* a = base + at * size_t(channels);
                        for (int c = 0; c < channels; ++c)
                            o[size_t(k) * size_t(channels) + size_t(c)] = a[c] + (a[channels + c] - a[c]) * frac;
                        fixed += fixedStep;
                    }
                }
                // Taken back from the fixed-point counter and not computed as pos plus run steps,
                // so the next run starts exactly where this one stopped and no jump is heard.
                voice.position = origin + double(fixed) / kOne;
                // The loop's own increment adds the last frame of the run.
                i += run - 1;
                continue;
            }
        }
        // A sound that does not loop ends here: the rest of the output is silenced and false tells
        // MixBlock to end the voice. Length 0 ends even a looping voice, which keeps the fmod
        // below from dividing by zero.
        if (length == 0 || (!loop && (pos >= len || pos < 0.0)))
        {
            std::memset(out + size_t(i) * size_t(channels), 0, sizeof(float) * size_t(channels) * (count - i));
            return false;
        }
        const uint64_t i0 = uint64_t(pos);
        const float frac = float(pos - double(i0));
        // The last frame needs a neighbour. With length 100 and position 99.25, a loop blends 0.75
        // of frame 99 with 0.25 of frame 0; without a loop the neighbour is a zero frame and the
        // sound fades out.
        uint64_t i1 = i0 + 1;
        if (i1 >= length && loop)
            i1 = 0;
        const float* a = MixFetch(voice, channels, i0, step < 0.0);
        float first[kMixMaxSourceChannels];
        // Copied because fetching the second frame may refill the cache under the first pointer.
        std::memcpy(first, a, sizeof(float) * size_t(channels));
        const float* b = i1 < length ? MixFetch(voice, channels, i1, step < 0.0) : kZeroFrame;
        float* o = out + size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            o[c] = first[c] + (b[c] - first[c]) * frac;
        pos += step;
        // Wraps in both directions: with len 100, 103.5 becomes 3.5 and -0.5 becomes 99.5. A voice
        // that does not loop keeps the position outside the sound, and the end test above finds it
        // on the next step.
        if (loop && (pos >= len || pos < 0.0))
        {
            pos = std::fmod(pos, len);
            if (pos < 0.0)
                pos += len;
        }
        voice.position = pos;
    }
    return true;
}

// Streams move forwards only (a negative frequency plays forwards at its size).
bool MixRenderStream(Voice& voice, int channels, float* out, uint32_t count, double step)
{
    step = std::fabs(step);
    // In frames, while streamBuffer.size() counts floats.
    const size_t capacity = voice.streamBuffer.size() / size_t(channels);
    const uint64_t length = voice.source->LengthFrames();
    const bool loop = MixLoops(voice.mode);
    for (uint32_t i = 0; i < count; ++i)
    {
        // streamCursor counts from the front of streamBuffer, streamFrames is how many frames
        // there are valid, and streamBase is how many have been dropped before them.
        uint64_t i0 = uint64_t(voice.streamCursor);
        bool dry = false;
        int seeks = 0;
        // Refills until the current frame and its neighbour are both buffered, or the stream has
        // ended or run dry.
        while (i0 + 1 >= voice.streamFrames && !voice.streamEnded)
        {
            if (i0 > 0)
            {
                // Drops what has been played to make room. With the cursor at 6.25 and 7 frames
                // held, 6 go, the last moves to the front and the cursor becomes 0.25. If a large
                // step went past the buffered data, everything is dropped and the rest of i0 is
                // skipped in the frames read next.
                const uint64_t drop = std::min<uint64_t>(i0, voice.streamFrames);
                std::memmove(voice.streamBuffer.data(), voice.streamBuffer.data() + drop * size_t(channels),
                             sizeof(float) * size_t(channels) * size_t(voice.streamFrames - drop));
                voice.streamFrames -= uint32_t(drop);
                voice.streamCursor -= double(drop);
                voice.streamBase += drop;
                i0 -= drop;
            }
            // Without room for another frame the read would ask for 0 frames and the loop would
            // not move on.
            if (voice.streamFrames >= capacity)
                break;
            bool ended = false;
            const uint32_t got = voice.source->ReadNext(voice.streamBuffer.data() + size_t(voice.streamFrames) * size_t(channels),
                                                        uint32_t(capacity - voice.streamFrames), &ended);
            voice.streamFrames += got;
            // The frames that came with the end are already counted, so a loop runs from the tail
            // straight into the start. At most two seeks are made for one output frame; after that
            // the stream counts as ended, so a stream that gives no data cannot hold the mixer
            // here.
            if (ended)
            {
                // Looping: the next frames are the start again (an empty stream stops).
                if (loop && seeks++ < 2 && voice.source->Seek(0))
                    continue;
                voice.streamEnded = true;
            }
            else if (got == 0)
            {
                dry = true;
                break;
            }
        }
        // Running dry is not the end: true keeps the voice alive, and the unmoved cursor picks up
        // at the same frame once data arrives.
        if (dry && i0 >= voice.streamFrames)
        {
            // Not decoded yet: silence, the cursor waits.
            std::memset(out + size_t(i) * size_t(channels), 0, sizeof(float) * size_t(channels) * (count - i));
            return true;
        }
        if (i0 >= voice.streamFrames)
        {
            std::memset(out + size_t(i) * size_t(channels), 0, sizeof(float) * size_t(channels) * (count - i));
            return !voice.streamEnded;
        }
        const float frac = float(voice.streamCursor - double(i0));
        const float* a = voice.streamBuffer.data() + size_t(i0) * size_t(channels);
        // When the neighbour is missing, an ended stream blends towards 0, while one that is
        // merely late holds the current frame to avoid a dip.
        const bool haveNext = i0 + 1 < voice.streamFrames;
        float* o = out + size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            o[c] = a[c] + ((haveNext ? a[channels + c] : voice.streamEnded ? 0.0f : a[c]) - a[c]) * frac;
        voice.streamCursor += step;
    }
    // streamBase goes on growing through loops, so the position is wrapped by the length: 1020.5
    // in a sound of 1000 frames becomes 20.5. When the length is not known it stays a running
    // count.
    voice.position = double(voice.streamBase) + voice.streamCursor;
    if (length > 0 && voice.position >= double(length))
        voice.position = std::fmod(voice.position, double(length));
    return true;
}

// What the 3D step hands to MixBlock: gain multiplies the voice's volume, pan runs from -1 (left)
// to 1 (right) and pitch multiplies the step through the source.
struct MixGains
{
    float gain = 1.0f;
    float pan = 0.0f;
    double pitch = 1.0; // Doppler
};

// 3D: distance gain (the rolloff callback or ours), cone, pan and Doppler,
// blended with the 2D values by the pan level.
MixGains MixVoice3D(SystemImpl* self, Voice& voice, uint32_t index)
{
    MixGains g;
    g.pan = voice.pan;
    if ((voice.mode & kMode3D) == 0)
        return g;
    const Vector toSource = MixSub(voice.position3D, self->listenerPosition);
    const float distance = MixLength(toSource);
    float gain3D = 1.0f;
    // The callback replaces the built-in curve altogether, so minDistance and maxDistance play no
    // part in this branch. It may also call back into the kit and stop the voice, which MixBlock
    // checks for afterwards.
    if (self->rolloff)
    {
        Channel channel;
        channel.system = self;
        channel.id = SystemImpl::VoiceId(index, voice.generation);
        gain3D = self->rolloff(channel, distance);
        // Only NaN differs from itself. The clamp below would let it through and it would spread
        // into the whole mix.
        if (!(gain3D == gain3D))
            gain3D = 0.0f;
        gain3D = std::clamp(gain3D, 0.0f, 1.0f);
    }
    else if (voice.minDistance > 0.0f)
    {
        // Gain is full up to minDistance and stops falling past maxDistance. With a minimum of 1,
        // a maximum of 100 and a scale of 1, distance 4 gives 1 / (1 + 3) = 0.25, and anything
        // from 100 on gives 0.01.
        const float d = std::clamp(distance, voice.minDistance, std::max(voice.minDistance, voice.maxDistance));
        gain3D = voice.minDistance / (voice.minDistance + self->rolloffScale * (d - voice.minDistance));
    }
    // Cone: full inside, outsideVolume past the outside angle, linear between.
    if (voice.coneInside < 360.0f || voice.coneOutside < 360.0f)
    {
        const float len = MixLength(voice.coneOrientation);
        if (len > 0.0f && distance > 0.0f)
        {
            const Vector toListener = MixSub(self->listenerPosition, voice.position3D);
            const float cosAngle = std::clamp(MixDot(toListener, voice.coneOrientation) / (len * distance), -1.0f, 1.0f);
            // acos gives the angle off the axis, and the cone's settings are full angles, hence
            // the doubling. A listener 45 degrees off is at 90; with inside 60, outside 120 and
            // outside volume 0, the gain is 1 - 30 / 60 = 0.5.
            const float angle = 2.0f * std::acos(cosAngle) * 57.29578f; // the full cone angle the listener is on
            float cone = 1.0f;
            if (angle > voice.coneOutside)
                cone = voice.coneOutsideVolume;
            else if (angle > voice.coneInside && voice.coneOutside > voice.coneInside)
                cone = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - voice.coneInside) / (voice.coneOutside - voice.coneInside);
            gain3D *= cone;
        }
    }
    // Pan from where the source is, seen from the listener; spread narrows it.
    float pan3D = 0.0f;
    // A source at the listener has no direction. The pan stays in the centre and the division by
    // distance is avoided.
    if (distance > 1e-6f)
    {
        // Up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0); swapping the arguments would
        // swap left and right. Dividing by its length below means the listener's vectors need not
        // be of unit length.
        Vector right = MixCross(self->listenerUp, self->listenerForward);
        const float rightLength = MixLength(right);
        if (rightLength > 0.0f)
            pan3D = std::clamp(MixDot(toSource, right) / (rightLength * distance), -1.0f, 1.0f);
        // A spread of 0 keeps the full pan, 180 halves it and 360 puts the sound in the centre.
        pan3D *= 1.0f - std::clamp(voice.spread, 0.0f, 360.0f) / 360.0f;
    }
    // At level 0 the voice sounds as in 2D and at 1 fully 3D. With level 0.5 a distance gain of
    // 0.2 becomes 1 - 0.8 * 0.5 = 0.6. Doppler is not scaled by it.
    const float level = std::clamp(voice.panLevel, 0.0f, 1.0f);
    g.gain = 1.0f + (gain3D - 1.0f) * level;
    g.pan = voice.pan + (pan3D - voice.pan) * level;
    // Doppler: the closing speeds of listener and source along the line.
    const float k = self->dopplerScale * voice.dopplerLevel;
    if (k > 0.0f && distance > 1e-6f)
    {
        const float c = kMixSpeedOfSound * self->distanceFactor;
        const Vector dir{toSource.x / distance, toSource.y / distance, toSource.z / distance};
        // dir points from listener to source, so a positive listener speed closes in and raises
        // the pitch, while a positive source speed moves away and lowers it. With c at 340, a
        // listener approaching a still source at 34 hears 374 / 340 = 1.1. Limiting both to 0.9 c
        // keeps the divisor above zero for a positive c.
        const float listenerSpeed = std::clamp(MixDot(self->listenerVelocity, dir) * k, -0.9f * c, 0.9f * c);
        const float sourceSpeed = std::clamp(MixDot(voice.velocity3D, dir) * k, -0.9f * c, 0.9f * c);
        g.pitch = std::clamp(double(c + listenerSpeed) / double(c + sourceSpeed), 0.1, 10.0);
    }
    return g;
}

// Runs the group's units over its buffer in place. Each result is copied back before the next unit
// starts, so the units work in series.
void MixRunChain(SystemImpl* self, GroupImpl* group, uint32_t frames)
{
    const int channels = self->outChannels;
    const size_t count = size_t(frames) * size_t(channels);
    float* buffer = group->buffer.data();
    // [0] is the head, nearest the output: the chain runs from the back.
    for (size_t n = group->dsps.size(); n-- > 0;)
    {
        if (n >= group->dsps.size())
            continue; // a callback took units out
        DSPImpl* dsp = group->dsps[n];
        if (dsp->dead || dsp->bypass || !dsp->active)
            continue; // bypassed and inactive units pass their input
        float* in = self->dspIn.data();
        float* out = self->dspOut.data();
        // Units read a copy because EffectUnit::Process requires that its input and output do not
        // overlap.
        std::memcpy(in, buffer, sizeof(float) * count);
        if (dsp->effect)
        {
            dsp->effect->Process(in, out, frames, channels);
        }
        else if (dsp->description.read)
        {
            std::memcpy(out, in, sizeof(float) * count); // a custom unit's output starts as its input
            dsp->description.read(&dsp->state, in, out, frames, channels, channels);
        }
        else
            continue;
        std::memcpy(buffer, out, sizeof(float) * count);
    }
}

// Works depth first: a child is finished, its own chain included, before it is added here. Its
// volume therefore applies after its effects.
void MixGroup(SystemImpl* self, GroupImpl* group, uint32_t frames)
{
    const size_t count = size_t(frames) * size_t(self->outChannels);
    // Indexed with the size read afresh each time, since a DSP callback in a child's chain may
    // change this list, which would invalidate iterators.
    for (size_t i = 0; i < group->children.size(); ++i)
    {
        GroupImpl* child = group->children[i];
        if (child->dead)
            continue;
        MixGroup(self, child, frames);
        const float* in = child->buffer.data();
        float* out = group->buffer.data();
        const float volume = child->volume;
        for (size_t s = 0; s < count; ++s)
            out[s] += in[s] * volume;
    }
    // The reverb joins before the master's chain runs, so the master's units process it along with
    // everything else.
    if (group == self->master && self->reverbApplied.Room > -10000)
    {
        const float* wet = self->reverbOut.data();
        float* out = group->buffer.data();
        for (size_t s = 0; s < count; ++s)
            out[s] += wet[s];
    }
    MixRunChain(self, group, frames);
}

// The listener-weighted blend of the active 3D reverbs: weight 1 inside min,
// 0 past max, linear between; an overall weight under 1 lowers the room level.
ReverbProperties MixBlendReverbs(SystemImpl* self)
{
    double total = 0.0;
    double sums[20] = {};
    ReverbProperties first = ReverbOff();
    bool any = false;
    for (ReverbImpl* reverb : self->reverbs)
    {
        if (reverb->dead || !reverb->active)
            continue;
        const float d = MixLength(MixSub(self->listenerPosition, reverb->position));
        // With min 10 and max 30, distance 15 weighs 15 / 20 = 0.75. The min test comes first, so
        // equal distances give 1 or 0 and never reach the division.
        double w;
        if (d <= reverb->minDistance)
            w = 1.0;
        else if (d >= reverb->maxDistance)
            w = 0.0;
        else
            w = double(reverb->maxDistance - d) / double(reverb->maxDistance - reverb->minDistance);
        // Reverbs out of reach do not set any, so total is above zero whenever the averages are
        // taken.
        if (w <= 0.0)
            continue;
        const ReverbProperties& p = reverb->properties;
        if (!any)
            first = p;
        any = true;
        const double values[20] = {double(p.Instance), double(p.Environment), p.EnvDiffusion, double(p.Room),
                                   double(p.RoomHF), double(p.RoomLF), p.DecayTime, p.DecayHFRatio, p.DecayLFRatio,
                                   double(p.Reflections), p.ReflectionsDelay, double(p.Reverb), p.ReverbDelay,
                                   p.ModulationTime, p.ModulationDepth, p.HFReference, p.LFReference, p.Diffusion,
                                   p.Density, double(p.Flags)};
        for (int i = 0; i < 20; ++i)
            sums[i] += values[i] * w;
        total += w;
    }
    if (!any)
        return ReverbOff();
    // Instance, Environment and Flags are not averaged but stay as the first reverb in reach has
    // them, since a mean of such values would mean nothing.
    ReverbProperties p = first;
    const auto avg = [&](int i) { return sums[i] / total; };
    // A total weight of 0.5 lowers the levels by about 602 millibels, which is half the amplitude,
    // so a reverb fades as the listener leaves it. From a total of 1 upwards nothing is added:
    // overlapping reverbs are averaged, not summed.
    const double levelDrop = total < 1.0 ? 2000.0 * std::log10(total) : 0.0;
    // Used for Room, Reflections and Reverb, the levels that take the drop. They are kept at
    // -10000 or above, the value at which the rest of the mixer treats Room as off.
    const auto level = [&](int i) {
        const double v = avg(i);
        return v <= -10000.0 ? -10000 : int32_t(std::lround(std::max(-10000.0, v + levelDrop)));
    };
    p.EnvDiffusion = float(avg(2));
    p.Room = level(3);
    p.RoomHF = int32_t(std::lround(avg(4)));
    p.RoomLF = int32_t(std::lround(avg(5)));
    p.DecayTime = float(avg(6));
    p.DecayHFRatio = float(avg(7));
    p.DecayLFRatio = float(avg(8));
    p.Reflections = level(9);
    p.ReflectionsDelay = float(avg(10));
    p.Reverb = level(11);
    p.ReverbDelay = float(avg(12));
    p.ModulationTime = float(avg(13));
    p.ModulationDepth = float(avg(14));
    p.HFReference = float(avg(15));
    p.LFReference = float(avg(16));
    p.Diffusion = float(avg(17));
    p.Density = float(avg(18));
    return p;
}
} // namespace

// Mixes one block in a fixed order: clear the buffers, settle the reverb, add every voice to its
// group and to the send, run the reverb, then mix the group tree and write it out. The group,
// voice, DSP and reverb buffers must hold frames times outChannels samples.
void SystemImpl::MixBlock(uint32_t frames)
{
    mixing = true;
    const int oc = outChannels;
    const size_t count = size_t(frames) * size_t(oc);
    // dspClock stays at the block's start until the output is written, so every start, end and
    // pause time below is measured from the same point.
    const uint64_t clock0 = dspClock;

    for (GroupImpl* group : groups)
        std::memset(group->buffer.data(), 0, sizeof(float) * count);
    std::memset(reverbOut.data(), 0, sizeof(float) * count);
    // With no reverb in reach the unit gives exactly nothing: no sends, no run.
    bool reverbOn = false;
    if (reverbUnit)
    {
        const ReverbProperties blend = MixBlendReverbs(this);
        // Properties are passed on only when the blend has changed. The flag forces the first
        // block through, when reverbApplied holds nothing to compare with.
        if (!reverbAppliedValid || std::memcmp(&blend, &reverbApplied, sizeof(blend)) != 0)
        {
            if (reverbAppliedValid && reverbApplied.Room <= -10000 && blend.Room > -10000)
                reverbUnit->Reset(); // no stale tail from before it went off
            reverbUnit->SetProperties(blend);
            reverbApplied = blend;
            reverbAppliedValid = true;
        }
        reverbOn = blend.Room > -10000;
    }
    if (reverbOn)
        std::memset(sendBuffer.data(), 0, sizeof(float) * count);

    for (uint32_t index = 0; index < voices.size(); ++index)
    {
        Voice& voice = voices[index];
        if (!voice.used)
            continue;
        // An end time at or before this block ends the voice before it renders anything.
        if (voice.endClock != 0 && voice.endClock <= clock0)
        {
            EndVoice(index);
            continue;
        }
        if (voice.pauseClock != 0 && voice.pauseClock <= clock0)
        {
            voice.paused = true;
            voice.pauseClock = 0;
        }
        if (voice.paused)
            continue;
        uint32_t first = 0, last = frames;
        // A delayed start may fall inside the block. With the clock at 4096 and 1024 frames, a
        // start at 4196 leaves 100 frames silent, and one at 5120 or later skips the voice for
        // now.
        if (voice.startClock > clock0)
        {
            if (voice.startClock - clock0 >= frames)
                continue;
            first = uint32_t(voice.startClock - clock0);
        }
        bool endsHere = false;
        // Cuts the render short at the exact frame. An end that falls just on the block's border
        // is not taken here; the test above finds it in the next block.
        if (voice.endClock != 0 && voice.endClock < clock0 + frames)
        {
            last = uint32_t(voice.endClock - clock0);
            endsHere = true;
        }
        if (voice.pauseClock != 0 && voice.pauseClock < clock0 + frames)
            last = std::min(last, uint32_t(voice.pauseClock - clock0));
        // Nothing is left to play, as when the end or pause comes no later than the start. A pause
        // needs no action here, since the next block's test applies it.
        if (last <= first)
        {
            if (endsHere)
                EndVoice(index);
            continue;
        }
        const uint32_t n = last - first;
        // Callbacks may stop this voice, and its slot may then be taken by another. The used flag
        // alone would not show that, so the generation is compared as well.
        const uint32_t generation = voice.generation;
        const MixGains g = MixVoice3D(this, voice, index);
        // The rolloff callback may have stopped this voice.
        if (!voice.used || voice.generation != generation)
            continue;

        int channels;
        float* buffer = voiceBuffer.data();
        bool alive = true;
        // A DSP played as a channel gets silence as input. If it is bypassed, inactive or dead the
        // cleared buffer stands, so the voice is silent but stays alive.
        if (voice.generator)
        {
            channels = oc;
            DSPImpl* dsp = voice.generator;
            std::memset(dspIn.data(), 0, sizeof(float) * size_t(n) * size_t(oc));
            std::memset(buffer, 0, sizeof(float) * size_t(n) * size_t(oc));
            if (!dsp->dead && dsp->active && !dsp->bypass)
            {
                if (dsp->effect)
                    dsp->effect->Process(dspIn.data(), buffer, n, oc);
                else if (dsp->description.read)
                    dsp->description.read(&dsp->state, dspIn.data(), buffer, n, oc, oc);
            }
            if (!voice.used || voice.generation != generation)
                continue;
        }
        else
        {
            channels = std::clamp(voice.source->Channels(), 1, kMixMaxSourceChannels);
            // Source frames to move for each output frame: 24000 Hz into a 48000 Hz mix gives 0.5.
            // A negative frequency makes the step negative, which plays samples backwards.
            const double step = double(voice.frequency) / double(SystemSampleRate(this)) * g.pitch;
            if (voice.source->RandomAccess())
                alive = MixRenderSample(voice, channels, buffer, n, step);
            else
                alive = MixRenderStream(voice, channels, buffer, n, step);
        }

        // A muted voice is still rendered, so it keeps its place and is where it should be when
        // the mute is lifted.
        const float gain = voice.mute ? 0.0f : voice.volume * g.gain;
        // Constant power; sines of both sides so the far side is exactly 0 at ±1.
        const float pan = std::clamp(g.pan, -1.0f, 1.0f);
        // At pan 0 both sides get about 0.707, and at pan 1 the left gets 0 and the right 1. The
        // squares add up to 1, which holds the loudness steady across the pan.
        const float leftPower = std::sin((1.0f - pan) * 0.78539816f);
        const float rightPower = std::sin((1.0f + pan) * 0.78539816f);
        // A voice whose group is missing or dead goes to the master and stays audible. The offset
        // places a delayed start at its frame.
        float* out = (voice.group && !voice.group->dead ? voice.group : master)->buffer.data() + size_t(first) * size_t(oc);
        if (oc == 1)
        {
            // With one output channel the pan has no effect, and a stereo voice is averaged so
            // that two equal sides do not double the level.
            const float scale = gain / float(std::min(channels, 2));
            for (uint32_t f = 0; f < n; ++f)
            {
                const float* in = buffer + size_t(f) * size_t(channels);
                out[f] += (channels == 1 ? in[0] : in[0] + in[1]) * scale;
            }
        }
        else if (channels == 1)
        {
            const float left = gain * leftPower, right = gain * rightPower;
            float* __restrict o = out;
            const float* __restrict in = buffer;
            for (uint32_t f = 0; f < n; ++f)
            {
                o[2 * f] += in[f] * left;
                o[2 * f + 1] += in[f] * right;
            }
        }
        else
        {
            // Stereo and wider: pan balances the first two channels, centre unchanged.
            const float left = gain * std::min(1.0f, 1.41421356f * leftPower);
            // The factor brings the centre back to 1 and the limit stops either side from being
            // boosted. At pan 0.5 the left falls to about 0.54 while the right stays at 1.
            const float right = gain * std::min(1.0f, 1.41421356f * rightPower);
            for (uint32_t f = 0; f < n; ++f)
            {
                const float* in = buffer + size_t(f) * size_t(channels);
                out[2 * f] += in[0] * left;
                out[2 * f + 1] += in[1] * right;
            }
        }
        // Reverb send: the voice before pan, at its room level.
        if (reverbOn && voice.reverb.Room > -10000)
        {
            const float send = gain * MillibelsToGain(float(voice.reverb.Room));
            if (send > 0.0f)
            {
                float* s = sendBuffer.data() + size_t(first) * size_t(oc);
                for (uint32_t f = 0; f < n; ++f)
                {
                    const float* in = buffer + size_t(f) * size_t(channels);
                    // A mono voice feeds every output channel; a wider one repeats its last
                    // channel when the output has more.
                    for (int c = 0; c < oc; ++c)
                        s[size_t(f) * size_t(oc) + size_t(c)] += in[channels == 1 ? 0 : std::min(c, channels - 1)] * send;
                }
            }
        }
        // Ending comes after the mixing, so the voice's last frames are still heard.
        if (!alive || endsHere)
        {
            EndVoice(index);
        }
        else if (voice.pauseClock != 0 && voice.pauseClock <= clock0 + frames)
        {
            voice.paused = true; // it paused inside this block
            voice.pauseClock = 0;
        }
    }

    if (reverbOn)
        reverbUnit->Process(sendBuffer.data(), reverbOut.data(), frames, oc); // its tail goes on after the sends stop

    // Must follow the reverb's run, as the master takes in reverbOut while the tree is mixed.
    MixGroup(this, master, frames);
    float* mix = master->buffer.data();
    // MixGroup applies a group's volume when it adds the group to its parent. The master has no
    // parent, so its volume is applied here.
    const float volume = master->volume;
    if (volume != 1.0f)
        for (size_t s = 0; s < count; ++s)
            mix[s] *= volume;
    WriteOutput(mix, frames);
    dspClock = clock0 + frames;
    mixing = false;
    // Objects released by callbacks during the block were only marked dead. They can go now that
    // the mixer has stopped walking the groups, chains and reverbs.
    PurgeDead();
}

} // namespace soundkit
