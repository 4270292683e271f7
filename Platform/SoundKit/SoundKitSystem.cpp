// The system: set-up, init/close, outputs, the clock and the kit's threads.
// Sections, in order (each but the first opens with a "// ---- name ----" line):
//   (top)            live-system look-up, little-endian writers, System_Create, sound registration
//   voices           FindVoice, EndVoice
//   objects          groups and DSPs made and freed, PurgeDead
//   output           OpenOutput, CloseOutput, WriteOutput (to memory or a WAV file)
//   threads          FillStreams, device events, MixerLoop, StreamLoop, StopThreads, ShutDown
//   System calls     the public System members: drivers, formats, init, groups, DSPs, reverbs,
//                    playSound/playDSP, the clock, update, close, release, the manual clock
#include "Platform/SoundKit/SoundKitSystemImpl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace soundkit
{

namespace
{
// Runs a sound system from creation to release: public calls change shared state under a recursive
// mutex, a mixer thread turns that state into blocks of audio, and a stream thread decodes ahead
// of it. Settings such as output, speaker mode and block size are taken first; init then builds
// the buffers and starts the threads, and close or release joins the threads before freeing what
// the system owns. With the manual clock there is no stream thread: advance hands frames to the
// mixer thread and waits for them. Where both locks are needed, soundsMutex is taken before mutex.
int gKitSampleRate = 44100; // the mix rate of systems started after setSoftwareFormat

// The look-up also accepts sounds and DSPs and answers with the system they belong to, so the
// result must equal the pointer passed in before it counts as a system.
SystemImpl* KitLiveSystem(System* system)
{
    SystemImpl* found = FindObjectSystem(system);
    return found == system ? found : nullptr;
}

// Opens a public call: it declares self and guard in the function's own scope, so the system stays
// locked until the function returns. Calls that must wait for the mixer thread can't use it,
// because that thread needs the same mutex for each block.
#define SOUNDKIT_SYSTEM(name)                     \
    SOUNDKIT_ENTER(name);                         \
    SystemImpl* self = KitLiveSystem(this);          \
    if (self == nullptr)                          \
        return kErrInvalidHandle;                 \
    std::lock_guard<std::recursive_mutex> guard(self->mutex)

bool KitFinite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Written byte by byte, so the order doesn't depend on the host: 44100, which is 0xAC44, goes out
// as 44 AC 00 00.
void KitPutLE32(FILE* file, uint32_t value)
{
    unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}
void KitPutLE16(FILE* file, uint16_t value)
{
    unsigned char bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}
} // namespace

ReverbProperties ReverbOff()
{
    ReverbProperties p;
    // Clears the fields that get no value below, so the whole struct is defined.
    std::memset(&p, 0, sizeof(p));
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    p.Room = -10000;
    p.DecayTime = 1.5f;
    p.DecayHFRatio = 0.8f;
    p.DecayLFRatio = 1.0f;
    p.Reflections = -10000;
    p.ReflectionsDelay = 0.01f;
    p.Reverb = -10000;
    p.ReverbDelay = 0.01f;
    p.ModulationTime = 0.25f;
    p.HFReference = 5000.0f;
    p.LFReference = 250.0f;
    p.Diffusion = 100.0f;
    p.Density = 100.0f;
    return p;
}

SystemImpl::SystemImpl()
{
    reverbApplied = ReverbOff();
}

SystemImpl::~SystemImpl() = default;

// The out pointer is cleared before anything can fail, and the system is registered before the
// caller sees it, since the public calls look it up first. System::release frees it with the same
// memory kind used here.
Result System_Create(System** system)
{
    SOUNDKIT_ENTER("System_Create");
    if (system == nullptr)
        return kErrInvalidParam;
    *system = nullptr;
    SystemImpl* created = KitNew<SystemImpl>(kMemoryNormal);
    if (created == nullptr)
        return kErrMemory;
    RegisterSystem(created);
    *system = created;
    return kOK;
}

int SystemSampleRate(System* system)
{
    (void)system;
    return gKitSampleRate;
}

// Puts the sound both in the system's list, which FillStreams and ShutDown walk, and in the object
// registry, which playSound checks. A null sound or an unknown system is ignored.
void RegisterSound(System* system, KitSound* sound)
{
    SystemImpl* self = KitLiveSystem(system);
    if (self == nullptr || sound == nullptr)
        return;
    // Sounds list first, then the system: the order the stream reader's
    // callbacks take them in.
    std::lock_guard<std::mutex> soundsGuard(self->soundsMutex);
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    sound->owner = system;
    self->sounds.push_back(sound);
    RegisterObject(sound, self);
}

void UnregisterSound(System* system, KitSound* sound)
{
    SystemImpl* self = KitLiveSystem(system);
    if (self == nullptr || sound == nullptr)
        return;
    // The stream reader holds soundsMutex while it fills; taking it here
    // means no fill of this sound runs after we return.
    std::lock_guard<std::mutex> soundsGuard(self->soundsMutex);
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    self->sounds.erase(std::remove(self->sounds.begin(), self->sounds.end(), sound), self->sounds.end());
    UnregisterObject(sound);
}

// Ends each voice that plays the sound, which also hands its VoiceSource back through CloseVoice.
// The voices keep their indexes, so the loop can go on while it ends them.
void StopChannelsPlaying(System* system, KitSound* sound)
{
    SystemImpl* self = KitLiveSystem(system);
    if (self == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    for (uint32_t i = 0; i < self->voices.size(); ++i)
        if (self->voices[i].used && self->voices[i].sound == sound)
            self->EndVoice(i);
}

// ---- voices ----

Voice* SystemImpl::FindVoice(uint64_t id)
{
    // The low half of the id is the slot and the high half its generation: 0x0000000300000002
    // means slot 2, generation 3. If that slot has since moved on to generation 4, the old handle
    // finds nothing.
    const uint32_t index = uint32_t(id & 0xffffffffu);
    const uint32_t generation = uint32_t(id >> 32);
    if (index >= voices.size())
        return nullptr;
    Voice& voice = voices[index];
    if (!voice.used || voice.generation != generation)
        return nullptr;
    return &voice;
}

// Returns a slot to its unused state and gives it a new generation, which turns old channel ids
// stale. Ending an unused voice does nothing, so callers may do it twice without advancing the
// generation again.
void SystemImpl::EndVoice(uint32_t index)
{
    Voice& voice = voices[index];
    if (!voice.used)
        return;
    // Must come before the reset below, which forgets the source. Voices that play a DSP have no
    // source and skip this.
    if (voice.source && voice.sound)
        voice.sound->CloseVoice(voice.source);
    // Clears the DSP's link back to this slot; otherwise FreeDSP or playDSP would later end
    // whatever plays here by then.
    if (voice.generator)
        voice.generator->generatorVoice = -1;
    const uint32_t generation = voice.generation + 1;
    // The two vectors are carried across the reset so the next play can reuse their memory.
    std::vector<float> cache = std::move(voice.cache);
    std::vector<float> streamBuffer = std::move(voice.streamBuffer);
    voice = Voice();
    // Generation 0 is skipped when the counter wraps, so an ended voice can't return to it.
    voice.generation = generation == 0 ? 1 : generation;
    voice.cache = std::move(cache);
    voice.streamBuffer = std::move(streamBuffer);
}

// ---- objects ----

GroupImpl* SystemImpl::NewGroup(const char* name)
{
    // The system owns the group until FreeGroup. A null name becomes an empty one, and the buffer
    // is sized from blockFrames, which can't change while the system is initialized.
    GroupImpl* group = KitNew<GroupImpl>(kMemoryNormal);
    if (group == nullptr)
        return nullptr;
    group->system = this;
    group->name = name ? name : "";
    group->buffer.Reset(size_t(blockFrames) * 2);
    groups.push_back(group);
    RegisterObject(group, this);
    return group;
}

void SystemImpl::FreeGroup(GroupImpl* group)
{
    UnregisterObject(group);
    // Takes the group out of the owning list before deletion, so later walks of the list don't
    // meet a freed pointer. ShutDown relies on this erase to empty the list.
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    KitDelete(group, kMemoryNormal);
}

// Removes the unit from the chain of the group it sits in and clears its link, after which playDSP
// accepts it again. A unit outside any chain is left as it is.
void SystemImpl::DetachDSP(DSPImpl* dsp)
{
    if (dsp->chain)
    {
        auto& chain = dsp->chain->dsps;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
        dsp->chain = nullptr;
    }
}

void SystemImpl::FreeDSP(DSPImpl* dsp)
{
    DetachDSP(dsp);
    // The voice must end while the unit still exists, because EndVoice writes to the generator it
    // points at.
    if (dsp->generatorVoice >= 0)
        EndVoice(uint32_t(dsp->generatorVoice));
    UnregisterObject(dsp);
    dspUnits.erase(std::remove(dspUnits.begin(), dspUnits.end(), dsp), dspUnits.end());
    KitDelete(dsp, kMemoryNormal);
}

// Frees the objects marked dead. The index moves on only past survivors: freeing an entry shifts
// the next one into its place, so with two dead units at the front both are freed at index 0.
void SystemImpl::PurgeDead()
{
    for (size_t i = 0; i < dspUnits.size();)
    {
        if (dspUnits[i]->dead)
            FreeDSP(dspUnits[i]);
        else
            ++i;
    }
    for (size_t i = 0; i < groups.size();)
    {
        if (groups[i]->dead)
            FreeGroup(groups[i]);
        else
            ++i;
    }
    for (size_t i = 0; i < reverbs.size();)
    {
        if (reverbs[i]->dead)
        {
            ReverbImpl* reverb = reverbs[i];
            // Erased through the iterator first; the local pointer keeps the object reachable for
            // unregistering and deletion.
            reverbs.erase(reverbs.begin() + long(i));
            UnregisterObject(reverb);
            KitDelete(reverb, kMemoryNormal);
        }
        else
            ++i;
    }
}

// ---- output ----

Result SystemImpl::OpenOutput()
{
    // Closes the current sink first, so switching drivers finishes an open WAV file instead of
    // leaking it.
    CloseOutput();
    OutputType kind = output;
    wavPath.clear();
    // Auto-detect takes the sink and the WAV path from the chosen entry of a driver snapshot. An
    // index beyond the snapshot fails, which can happen when the list has shrunk since setDriver
    // checked it.
    if (kind == kOutputAutoDetect)
    {
        const std::vector<DriverInfo> drivers = DriversSnapshot();
        if (driver < 0 || driver >= int(drivers.size()))
            return kErrOutputInit;
        kind = drivers[size_t(driver)].output;
        wavPath = drivers[size_t(driver)].wavPath;
        // An entry that itself says auto-detect would name no real sink, so it becomes silent
        // output.
        if (kind == kOutputAutoDetect)
            kind = kOutputNoSound;
    }
    activeOutput = kind;
    if (kind == kOutputWavWriter)
    {
        if (wavPath.empty())
            wavPath = "soundkit.wav";
        wavFile = std::fopen(wavPath.c_str(), "wb");
        if (wavFile == nullptr)
            return kErrOutputInit;
        wavFramesWritten = 0;
        // The header's sizes are rewritten after every block.
        std::fwrite("RIFF", 1, 4, wavFile);
        // The header is 44 bytes long and the RIFF size leaves out its first 8, hence 36 with no
        // samples yet. WriteOutput later patches this field at offset 4 and the data size at
        // offset 40, so the layout here and the offsets there must change together.
        KitPutLE32(wavFile, 36);
        std::fwrite("WAVEfmt ", 1, 8, wavFile);
        KitPutLE32(wavFile, 16);
        KitPutLE16(wavFile, 1);
        KitPutLE16(wavFile, uint16_t(outChannels));
        KitPutLE32(wavFile, uint32_t(gKitSampleRate));
        // Bytes per second, with two bytes per 16-bit sample: 44100 stereo frames make 176400.
        KitPutLE32(wavFile, uint32_t(gKitSampleRate * outChannels * 2));
        KitPutLE16(wavFile, uint16_t(outChannels * 2));
        KitPutLE16(wavFile, 16);
        std::fwrite("data", 1, 4, wavFile);
        KitPutLE32(wavFile, 0);
        std::fflush(wavFile);
    }
    return kOK;
}

void SystemImpl::CloseOutput()
{
    if (wavFile)
    {
        std::fclose(wavFile);
        wavFile = nullptr;
    }
    // With no active sink WriteOutput drops what it is given, so a block mixed after this goes
    // nowhere.
    activeOutput = kOutputNoSound;
}

// Sends one mixed block to the active sink. Memory output appends the floats unchanged, so values
// beyond 1.0 survive there; the WAV sink limits them and converts to 16 bits. Other outputs
// discard the block.
void SystemImpl::WriteOutput(const float* mix, uint32_t frames)
{
    const size_t count = size_t(frames) * size_t(outChannels);
    if (activeOutput == kOutputMemory)
    {
        std::lock_guard<std::mutex> lock(memoryMutex);
        memoryOutput.insert(memoryOutput.end(), mix, mix + count);
    }
    else if (activeOutput == kOutputWavWriter && wavFile)
    {
        // Converts through a fixed buffer instead of allocating: 1024 stereo frames fill it
        // exactly once, and larger blocks take several passes.
        int16_t samples[2048];
        size_t done = 0;
        while (done < count)
        {
            const size_t n = std::min(count - done, sizeof(samples) / sizeof(samples[0]));
            for (size_t i = 0; i < n; ++i)
            {
                float v = mix[done + i];
                // NaN is the one value unequal to itself. It is replaced first because clamp would
                // let it through to the integer conversion.
                if (!(v == v))
                    v = 0.0f; // NaN
                v = std::clamp(v, -1.0f, 1.0f);
                // Scaling by 32767 on both sides keeps the range symmetric: 1.0 becomes 32767, and
                // -1.5 is clamped and becomes -32767.
                samples[i] = int16_t(std::lrint(v * 32767.0f));
            }
            // Little-endian host: the samples go out as they are.
            std::fwrite(samples, sizeof(int16_t), n, wavFile);
            done += n;
        }
        wavFramesWritten += frames;
        // After 1024 stereo frames this is 4096 bytes, and the RIFF size becomes 4132.
        const uint32_t dataBytes = wavFramesWritten * uint32_t(outChannels) * 2u;
        const long end = std::ftell(wavFile);
        std::fseek(wavFile, 4, SEEK_SET);
        KitPutLE32(wavFile, 36 + dataBytes);
        std::fseek(wavFile, 40, SEEK_SET);
        KitPutLE32(wavFile, dataBytes);
        // Returns to the end so the next block is appended rather than written over the first
        // samples.
        std::fseek(wavFile, end, SEEK_SET);
        // Flushing per block leaves a file whose header matches its data even if the process stops
        // without closing it.
        std::fflush(wavFile);
    }
}

// ---- threads ----

void SystemImpl::FillStreams()
{
    // Held for the whole pass, so no sound joins or leaves the list during a fill. Callers must
    // not already hold the system mutex, since that would reverse the lock order.
    std::lock_guard<std::mutex> guard(soundsMutex);
    for (KitSound* sound : sounds)
        if (sound->IsStream())
            sound->FillAhead();
}

void SystemImpl::RaiseDeviceEvents()
{
    // Takes events one at a time and lets go of jobMutex before the callback, so new events can be
    // queued meanwhile; the loop picks those up too.
    for (;;)
    {
        // The shared pointer keeps the event alive after it leaves the queue, until its done flag
        // is set below.
        std::shared_ptr<DeviceEvent> event;
        {
            std::lock_guard<std::mutex> lock(jobMutex);
            if (deviceEvents.empty())
                return;
            event = deviceEvents.front();
            deviceEvents.pop_front();
        }
        SystemCallback cb;
        {
            std::lock_guard<std::recursive_mutex> guard(mutex);
            // The callback is copied under the lock and called outside it, so other threads can
            // use the system while it runs. A callback replaced at that moment may still get this
            // one call.
            cb = callback;
        }
        if (cb)
            cb(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(jobMutex);
        // Set after the callback has returned and under jobMutex, so a waiter on jobDone that sees
        // it knows the callback is over.
        event->done = true;
        jobDone.notify_all();
    }
}

// Body of the mixer thread. On the real clock it mixes one block per deadline; on the manual clock
// it sleeps until advance posts frames. Device events wake it in both modes, and quit is looked at
// between rounds, so a round already begun is finished first.
void SystemImpl::MixerLoop()
{
    // Recorded before any callback can run here, since close, release and advance use it to refuse
    // calls made from this thread.
    mixerThreadId = std::this_thread::get_id();
    auto next = std::chrono::steady_clock::now();
    for (;;)
    {
        uint32_t frames = 0;
        {
            std::unique_lock<std::mutex> lock(jobMutex);
            if (manualClock)
                jobCondition.wait(lock, [&] { return quit || jobFrames > 0 || !deviceEvents.empty(); });
            else
                jobCondition.wait_until(lock, next, [&] { return quit || !deviceEvents.empty(); });
            if (quit)
                return;
            if (manualClock)
            {
                // Taken and cleared in one locked step, so the same request isn't mixed twice.
                frames = jobFrames;
                jobFrames = 0;
            }
        }
        // Runs after jobMutex is released, because RaiseDeviceEvents locks it again.
        RaiseDeviceEvents();
        if (!manualClock)
        {
            if (std::chrono::steady_clock::now() < next)
                continue; // woken for an event only
            frames = blockFrames;
            // The deadline moves by the block's length instead of being set from the current time,
            // so a late wake-up doesn't delay later blocks. A block of 1024 frames at 44100 Hz
            // adds 23219 microseconds.
            next += std::chrono::microseconds(int64_t(blockFrames) * 1000000 / gKitSampleRate);
            const auto now = std::chrono::steady_clock::now();
            if (next < now - std::chrono::milliseconds(200))
                next = now; // fell far behind (a debugger, a loaded machine): don't race to catch up
        }
        if (frames > 0)
        {
            // Manual clock: the whole advance here, block by block, each
            // block's streams read ahead just before it.
            while (frames > 0)
            {
                // An advance of 2500 frames with blocks of 1024 is mixed as 1024, 1024 and 452;
                // the buffers are sized for one block, so no piece may be larger.
                const uint32_t block = std::min(frames, blockFrames);
                if (manualClock)
                    FillStreams();
                // Locked per block and released between blocks, which lets public calls in during
                // a long advance. FillStreams has to run before this line to keep soundsMutex
                // ahead of mutex.
                std::lock_guard<std::recursive_mutex> guard(mutex);
                MixBlock(block);
                frames -= block;
            }
            if (manualClock)
            {
                std::lock_guard<std::mutex> lock(jobMutex);
                // Counted once per request, not per block; advance waits for this number to reach
                // its target.
                ++jobsFinished;
                jobDone.notify_all();
            }
        }
    }
}

// Body of the stream thread: tops up the streams about every 5 ms. The wait shares jobCondition
// with the mixer, so its predicate ignores wake-ups meant for events, while quit ends the sleep at
// once.
void SystemImpl::StreamLoop()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(jobMutex);
            jobCondition.wait_for(lock, std::chrono::milliseconds(5), [&] { return quit; });
            if (quit)
                return;
        }
        // Outside jobMutex, so slow decoding doesn't hold up the mixer's wait or the posting of
        // events.
        FillStreams();
    }
}

// Stops and joins both threads; harmless when none were started. The caller must hold neither
// mutex nor soundsMutex, because a thread finishing its round may need them and the join would
// then wait forever.
void SystemImpl::StopThreads()
{
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        // Changed under jobMutex, so a thread can't test quit, miss the notification and then fall
        // asleep.
        quit = true;
        jobCondition.notify_all();
        jobDone.notify_all();
        // Queued events are marked done without raising their callback, so whoever waits for one
        // is released.
        for (auto& event : deviceEvents)
            event->done = true;
        deviceEvents.clear();
    }
    if (mixerThread.joinable())
        mixerThread.join();
    if (streamThread.joinable())
        streamThread.join();
    mixerThreadId = std::thread::id();
    std::lock_guard<std::mutex> lock(jobMutex);
    // Cleared after both joins, so a later init starts from a clean state and no old frame request
    // is left over.
    quit = false;
    jobFrames = 0;
}

// Frees what the system holds and returns it to the uninitialized state, keeping settings such as
// output, driver and block size for another init. The order matters: voices point at sounds and
// DSPs, and DSPs point at the groups whose chains hold them, so each kind goes before what it
// refers to.
void SystemImpl::ShutDown()
{
    // Ending the voices also clears each generator link; without that, FreeDSP below would index
    // the voice list after it was emptied.
    for (uint32_t i = 0; i < voices.size(); ++i)
        EndVoice(i);
    voices.clear();
    // The callers hold the sounds lock (before the system lock), or no
    // thread runs yet.
    std::vector<KitSound*> remaining;
    // The list is moved aside first, so the loop walks a copy that nothing done during Destroy can
    // alter.
    remaining.swap(sounds);
    for (KitSound* sound : remaining)
    {
        UnregisterObject(sound);
        sound->Destroy();
    }
    // FreeDSP removes the unit from the list, which is what ends this loop; the groups below work
    // the same way.
    while (!dspUnits.empty())
        FreeDSP(dspUnits.back());
    while (!groups.empty())
        FreeGroup(groups.back());
    // The master group was one of those just freed, so the pointer must not outlive the loop.
    master = nullptr;
    for (ReverbImpl* reverb : reverbs)
    {
        UnregisterObject(reverb);
        KitDelete(reverb, kMemoryNormal);
    }
    reverbs.clear();
    reverbUnit.reset();
    reverbAppliedValid = false;
    voiceBuffer.Reset(0);
    sendBuffer.Reset(0);
    reverbOut.Reset(0);
    dspIn.Reset(0);
    dspOut.Reset(0);
    CloseOutput();
    initialized = false;
    dspClock = 0;
}

// ---- System calls ----

Result System::getNumDrivers(int* count)
{
    // A fixed output counts as one driver with id 0; auto-detect reports the current device list,
    // whose length may change between calls.
    SOUNDKIT_SYSTEM("System::getNumDrivers");
    if (count == nullptr)
        return kErrInvalidParam;
    *count = self->output == kOutputAutoDetect ? int(DriversSnapshot().size()) : 1;
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength)
{
    SOUNDKIT_SYSTEM("System::getDriverInfo");
    std::string driverName;
    if (self->output == kOutputAutoDetect)
    {
        const std::vector<DriverInfo> drivers = DriversSnapshot();
        if (id < 0 || id >= int(drivers.size()))
            return kErrInvalidParam;
        driverName = drivers[size_t(id)].name;
    }
    else
    {
        if (id != 0)
            return kErrInvalidParam;
        driverName = self->output == kOutputNoSound ? "No sound" : self->output == kOutputWavWriter ? "WAV writer" : "Memory";
    }
    if (name && nameLength > 0)
    {
        // Cuts a long name to fit and ends it by hand, since strncpy adds no terminator when it
        // runs out of room: with a length of 4, "Memory" becomes "Mem". A null name or a length of
        // 0 still checks the id.
        std::strncpy(name, driverName.c_str(), size_t(nameLength) - 1);
        name[nameLength - 1] = 0;
    }
    return kOK;
}

Result System::setOutput(OutputType output)
{
    SOUNDKIT_SYSTEM("System::setOutput");
    if (output < kOutputAutoDetect || output > kOutputMemory)
        return kErrInvalidParam;
    if (self->initialized)
        return kErrInitialized;
    self->output = output;
    // A driver index belongs to one output's list, so it starts again at 0 for the new output.
    self->driver = 0;
    return kOK;
}

// Reports the output as requested; with auto-detect, the sink that was really opened is in
// activeOutput.
Result System::getOutput(OutputType* output)
{
    SOUNDKIT_SYSTEM("System::getOutput");
    if (output == nullptr)
        return kErrInvalidParam;
    *output = self->output;
    return kOK;
}

Result System::getDriver(int* driver)
{
    SOUNDKIT_SYSTEM("System::getDriver");
    if (driver == nullptr)
        return kErrInvalidParam;
    *driver = self->driver;
    return kOK;
}

Result System::setDriver(int driver)
{
    SOUNDKIT_SYSTEM("System::setDriver");
    int count = self->output == kOutputAutoDetect ? int(DriversSnapshot().size()) : 1;
    if (driver < 0 || driver >= count)
        return kErrInvalidParam;
    // Stored before OpenOutput, which reads it to pick the sink. The system lock held here keeps a
    // block from being mixed while the sink changes.
    self->driver = driver;
    if (self->initialized)
        return self->OpenOutput(); // on a running system: switch the sink now
    return kOK;
}

Result System::getDriverCaps(int id, uint32_t* caps, int* outputRate, SpeakerMode* speakerMode)
{
    SOUNDKIT_SYSTEM("System::getDriverCaps");
    // For a fixed output this stays as constructed, so the caller gets DriverInfo's default
    // values.
    DriverInfo info;
    if (self->output == kOutputAutoDetect)
    {
        const std::vector<DriverInfo> drivers = DriversSnapshot();
        if (id < 0 || id >= int(drivers.size()))
            return kErrInvalidParam;
        info = drivers[size_t(id)];
    }
    else if (id != 0)
        return kErrInvalidParam;
    if (caps)
        *caps = info.caps;
    if (outputRate)
        *outputRate = gKitSampleRate;
    if (speakerMode)
        *speakerMode = info.speakerMode;
    return kOK;
}

// Refused once initialized, because init derives the output channel count and the WAV header from
// it. Both stereo modes give two channels.
Result System::setSpeakerMode(SpeakerMode mode)
{
    SOUNDKIT_SYSTEM("System::setSpeakerMode");
    if (mode != kSpeakerModeMono && mode != kSpeakerModeStereo && mode != kSpeakerModeStereoMatrix)
        return kErrInvalidParam;
    if (self->initialized)
        return kErrInitialized;
    self->speakerMode = mode;
    return kOK;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    SOUNDKIT_SYSTEM("System::getSpeakerMode");
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = self->speakerMode;
    return kOK;
}

// Accepts blocks of 64 to 16384 frames and 2 to 16 buffers, and only before init, which sizes the
// mix buffers from the block length. Both values are checked before either is stored.
Result System::setDSPBufferSize(uint32_t bufferLength, int numBuffers)
{
    SOUNDKIT_SYSTEM("System::setDSPBufferSize");
    if (self->initialized)
        return kErrInitialized;
    if (bufferLength < 64 || bufferLength > 16384 || numBuffers < 2 || numBuffers > 16)
        return kErrInvalidParam;
    self->blockFrames = bufferLength;
    self->blockCount = numBuffers;
    return kOK;
}

Result System::getDSPBufferSize(uint32_t* bufferLength, int* numBuffers)
{
    SOUNDKIT_SYSTEM("System::getDSPBufferSize");
    if (bufferLength)
        *bufferLength = self->blockFrames;
    if (numBuffers)
        *numBuffers = self->blockCount;
    return kOK;
}

Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels)
{
    SOUNDKIT_SYSTEM("System::setSoftwareFormat");
    (void)maxInputChannels;
    // The call checks the request and stores nothing: no format and 0 channels pass as well.
    if (self->initialized)
        return kErrInitialized;
    // The mix is always 44100 Hz float; only that is taken.
    if (sampleRate != 44100 || (format != kFormatPCMFloat && format != kFormatNone) ||
        (numOutputChannels != 0 && numOutputChannels != 2))
        return kErrInvalidParam;
    return kOK;
}

// Each pointer may be null when that answer isn't wanted. The channel count follows the speaker
// mode, not an earlier setSoftwareFormat call.
Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                                 int* resampleMethod, int* bits)
{
    SOUNDKIT_SYSTEM("System::getSoftwareFormat");
    if (sampleRate)
        *sampleRate = gKitSampleRate;
    if (format)
        *format = kFormatPCMFloat;
    if (numOutputChannels)
        *numOutputChannels = self->speakerMode == kSpeakerModeMono ? 1 : 2;
    if (maxInputChannels)
        *maxInputChannels = 8;
    if (resampleMethod)
        *resampleMethod = 1; // linear
    if (bits)
        *bits = 32;
    return kOK;
}

Result System::init(int maxChannels, uint32_t flags, void* extraDriverData)
{
    SOUNDKIT_SYSTEM("System::init");
    (void)flags;
    (void)extraDriverData; // the platform's session record: nothing to do here
    if (self->initialized)
        return kErrInitialized;
    if (maxChannels <= 0 || maxChannels > 4093)
        return kErrInvalidParam;
    // Fixed before the output opens, since a WAV header written there contains the channel count.
    self->outChannels = self->speakerMode == kSpeakerModeMono ? 1 : 2;
    Result opened = self->OpenOutput();
    if (opened != kOK)
    {
        // Puts the sink back to silent; initialized is still false, so the caller can choose
        // another output and try init again.
        self->CloseOutput();
        return opened;
    }
    self->voices.assign(size_t(maxChannels), Voice());
    const size_t block = self->blockFrames;
    self->voiceBuffer.Reset(block * 8);
    self->sendBuffer.Reset(block * 2);
    self->reverbOut.Reset(block * 2);
    self->dspIn.Reset(block * 2);
    self->dspOut.Reset(block * 2);
    self->master = self->NewGroup("master");
    if (self->master == nullptr || self->voiceBuffer.data() == nullptr || self->dspOut.data() == nullptr)
    {
        // ShutDown copes with a half-built system, as its loops run over whatever lists exist and
        // the threads haven't started.
        self->ShutDown();
        return kErrMemory;
    }
    self->reverbUnit = MakeReverbUnit(gKitSampleRate);
    self->reverbApplied = ReverbOff();
    self->reverbAppliedValid = false;
    self->dspClock = 0;
    self->initialized = true;
    {
        std::lock_guard<std::mutex> lock(self->jobMutex);
        // Must precede the thread start: a mixer that found quit set would return at once.
        self->quit = false;
    }
    // The threads start last, when everything they use exists. This call still holds the system
    // lock, so the first block can't be mixed until init returns.
    self->mixerThread = std::thread([self] { self->MixerLoop(); });
    // On the manual clock the mixer fills the streams itself before each block, which keeps
    // decoding in step with advance.
    if (!self->manualClock)
        self->streamThread = std::thread([self] { self->StreamLoop(); });
    return kOK;
}

// Stores the number with its unit and converts nothing here. Zero and units outside the four
// listed are refused.
Result System::setStreamBufferSize(uint32_t size, TimeUnit unit)
{
    SOUNDKIT_SYSTEM("System::setStreamBufferSize");
    if (size == 0 || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitPCMBytes && unit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    self->streamBufferSize = size;
    self->streamBufferUnit = unit;
    return kOK;
}

// A null callback turns notifications off, since RaiseDeviceEvents tests it before calling.
Result System::setCallback(SystemCallback callback)
{
    SOUNDKIT_SYSTEM("System::setCallback");
    std::lock_guard<std::mutex> lock(self->jobMutex);
    self->callback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    SOUNDKIT_SYSTEM("System::set3DRolloffCallback");
    self->rolloff = callback;
    return kOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    SOUNDKIT_SYSTEM("System::set3DSettings");
    // Infinities and NaN are refused. The Doppler and rolloff scales may be 0, but the distance
    // factor must be above it.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale) ||
        dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    self->dopplerScale = dopplerScale;
    self->distanceFactor = distanceFactor;
    self->rolloffScale = rolloffScale;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    SOUNDKIT_SYSTEM("System::set3DListenerAttributes");
    if (listener != 0)
        return kErrInvalidParam;
    // Everything is checked before anything is stored: a good position with a NaN in forward
    // changes neither. A null pointer leaves that attribute as it was.
    if ((position && !KitFinite(*position)) || (velocity && !KitFinite(*velocity)) ||
        (forward && !KitFinite(*forward)) || (up && !KitFinite(*up)))
        return kErrInvalidParam;
    if (position)
        self->listenerPosition = *position;
    if (velocity)
        self->listenerVelocity = *velocity;
    if (forward)
        self->listenerForward = *forward;
    if (up)
        self->listenerUp = *up;
    return kOK;
}

// The group stays the system's property and is freed by close or release, so the pointer must not
// be used after that.
Result System::getMasterChannelGroup(ChannelGroup** group)
{
    SOUNDKIT_SYSTEM("System::getMasterChannelGroup");
    if (group == nullptr)
        return kErrInvalidParam;
    *group = nullptr;
    if (!self->initialized)
        return kErrUninitialized;
    *group = self->master;
    return kOK;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SOUNDKIT_SYSTEM("System::createChannelGroup");
    if (group == nullptr)
        return kErrInvalidParam;
    *group = nullptr;
    if (!self->initialized)
        return kErrUninitialized;
    GroupImpl* created = self->NewGroup(name);
    if (created == nullptr)
        return kErrMemory;
    // A new group starts as a child of the master, linked in both directions; the system's own
    // list is what keeps it for freeing.
    created->parent = self->master;
    self->master->children.push_back(created);
    *group = created;
    return kOK;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    SOUNDKIT_SYSTEM("System::createDSP");
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    // Checked before the system state, so a bad description gives the same error before and after
    // init.
    if (description == nullptr || description->channels < 0 || description->channels > 8)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrUninitialized;
    DSPImpl* created = KitNew<DSPImpl>(kMemoryNormal);
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    // The description is copied by value, and the last byte of its name is zeroed next, so an
    // overlong name still ends inside the array.
    created->description = *description;
    created->description.name[sizeof(created->description.name) - 1] = 0;
    created->state.instance = created;
    self->dspUnits.push_back(created);
    RegisterObject(created, self);
    *dsp = created;
    return kOK;
}

Result System::createDSPByType(DSPType type, DSP** dsp)
{
    SOUNDKIT_SYSTEM("System::createDSPByType");
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!self->initialized)
        return kErrUninitialized;
    // Built before the unit, so an unsupported type returns without allocating one; if the unit's
    // allocation fails, the unique pointer frees the effect.
    std::unique_ptr<EffectUnit> effect = MakeEffect(type, gKitSampleRate);
    if (!effect)
        return kErrUnsupported;
    DSPImpl* created = KitNew<DSPImpl>(kMemoryNormal);
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    created->type = type;
    created->effect = std::move(effect);
    created->state.instance = created;
    self->dspUnits.push_back(created);
    RegisterObject(created, self);
    *dsp = created;
    return kOK;
}

Result System::createReverb(Reverb** reverb)
{
    SOUNDKIT_SYSTEM("System::createReverb");
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    if (!self->initialized)
        return kErrUninitialized;
    ReverbImpl* created = KitNew<ReverbImpl>(kMemoryNormal);
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    // Starts from the off settings, so creating a reverb brings in no audible preset by itself.
    created->properties = ReverbOff();
    self->reverbs.push_back(created);
    RegisterObject(created, self);
    *reverb = created;
    return kOK;
}

namespace
{
// A voice for a new play: the one asked for, a free one, or the least
// important playing one (highest priority value, then the oldest).
int KitPickVoice(SystemImpl* self, int channelIndex)
{
    // An index asked for is returned even when it is playing, and the caller then cuts that sound
    // off. One outside the range gives -1.
    if (channelIndex >= 0)
        return channelIndex < int(self->voices.size()) ? channelIndex : -1;
    int victim = -1;
    for (int i = 0; i < int(self->voices.size()); ++i)
    {
        const Voice& v = self->voices[size_t(i)];
        if (!v.used)
            return i;
        if (victim < 0)
        {
            victim = i;
            continue;
        }
        const Voice& w = self->voices[size_t(victim)];
        // With priorities 128, 200, 200 and orders 5, 9, 7, slot 1 replaces slot 0, and then slot
        // 2 wins the tie because it started earlier.
        if (v.priority > w.priority || (v.priority == w.priority && v.order < w.order))
            victim = i;
    }
    return victim;
}

// Resets the slot and fills in what both kinds of play share; the caller adds the sound or the
// generator. The reference stays valid because the voice list isn't resized while the system is
// initialized.
Voice& KitStartVoice(SystemImpl* self, int index, bool paused)
{
    self->EndVoice(uint32_t(index));
    Voice& voice = self->voices[size_t(index)];
    voice.used = true;
    voice.paused = paused;
    voice.group = self->master;
    // Grows with each play, so the smaller number is the older voice when KitPickVoice compares
    // them.
    voice.order = ++self->playOrder;
    // Reserves 4096 floats on the slot's first use; EndVoice carries the vector over, so later
    // plays skip the allocation.
    if (voice.cache.capacity() == 0)
        voice.cache.reserve(512 * 8);
    return voice;
}
} // namespace

// Starts a sound on a voice and returns a channel holding the voice's id. The channel is reset
// first, so after an error it refers to nothing.
Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel* channel)
{
    SOUNDKIT_SYSTEM("System::playSound");
    if (channel == nullptr)
        return kErrInvalidParam;
    *channel = Channel();
    if (!self->initialized)
        return kErrUninitialized;
    // The look-up rejects a sound that was released or belongs to another system before the cast
    // below relies on it.
    if (sound == nullptr || FindObjectSystem(sound) != self)
        return kErrInvalidHandle;
    KitSound* kitSound = static_cast<KitSound*>(sound);
    if (kitSound->IsStream())
    {
        // A stream has one cursor: a new play takes it from the old one.
        for (uint32_t i = 0; i < self->voices.size(); ++i)
            if (self->voices[i].used && self->voices[i].sound == kitSound)
                self->EndVoice(i);
    }
    const int index = KitPickVoice(self, channelIndex);
    if (index < 0)
        return channelIndex >= 0 ? Result(kErrInvalidParam) : Result(kErrChannelAlloc);
    // The slot is freed before the new source is opened, so if OpenVoice yields nothing, whatever
    // played there has already ended.
    self->EndVoice(uint32_t(index));
    VoiceSource* source = kitSound->OpenVoice();
    if (source == nullptr)
        return kErrNotReady;
    Voice& voice = KitStartVoice(self, index, paused);
    voice.sound = kitSound;
    voice.source = source;
    voice.mode = kitSound->mode;
    voice.frequency = source->Frequency();
    voice.streamEnded = false;
    if (kitSound->IsStream())
    {
        const int channels = std::clamp(source->Channels(), 1, 8);
        // Room for four blocks plus 64 floats: a stereo stream with blocks of 1024 gets 8256.
        voice.streamBuffer.assign(size_t(self->blockFrames) * 4 * size_t(channels) + 64, 0.0f);
    }
    channel->system = self;
    // Built after KitStartVoice, so the id carries the slot's current generation.
    channel->id = SystemImpl::VoiceId(uint32_t(index), voice.generation);
    return kOK;
}

// Plays a DSP as a sound source of its own. A unit works either in a group's chain or on a voice,
// so one already in a chain is refused.
Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel)
{
    SOUNDKIT_SYSTEM("System::playDSP");
    if (channel == nullptr)
        return kErrInvalidParam;
    *channel = Channel();
    if (!self->initialized)
        return kErrUninitialized;
    if (dsp == nullptr || FindObjectSystem(dsp) != self)
        return kErrInvalidHandle;
    DSPImpl* unit = static_cast<DSPImpl*>(dsp);
    if (unit->dead)
        return kErrInvalidHandle;
    if (unit->chain != nullptr)
        return kErrInvalidParam; // already part of a chain
    // A unit feeds one voice at a time. Ending the earlier one first also frees its slot, which
    // the search below may then pick.
    if (unit->generatorVoice >= 0)
        self->EndVoice(uint32_t(unit->generatorVoice));
    const int index = KitPickVoice(self, channelIndex);
    if (index < 0)
        return channelIndex >= 0 ? Result(kErrInvalidParam) : Result(kErrChannelAlloc);
    Voice& voice = KitStartVoice(self, index, paused);
    voice.generator = unit;
    // Playing at the mix rate means the generator's output needs no resampling.
    voice.frequency = float(gKitSampleRate);
    voice.mode = kModeLoopNormal | kMode2D;
    // Lets EndVoice, FreeDSP and a repeated playDSP find their way between unit and voice; it must
    // match the slot in both directions.
    unit->generatorVoice = index;
    channel->system = self;
    channel->id = SystemImpl::VoiceId(uint32_t(index), voice.generation);
    return kOK;
}

Result System::getDSPClock(uint64_t* clock)
{
    SOUNDKIT_SYSTEM("System::getDSPClock");
    if (clock == nullptr)
        return kErrInvalidParam;
    *clock = self->dspClock;
    return kOK;
}

Result System::getChannelsPlaying(int* count)
{
    SOUNDKIT_SYSTEM("System::getChannelsPlaying");
    if (count == nullptr)
        return kErrInvalidParam;
    // Paused voices count too, as the test is whether the slot is in use.
    int playing = 0;
    for (const Voice& voice : self->voices)
        playing += voice.used ? 1 : 0;
    *count = playing;
    return kOK;
}

// Checks the handle and state and does no more: mixing, stream decoding and device events happen
// on the system's threads.
Result System::update()
{
    SOUNDKIT_SYSTEM("System::update");
    if (!self->initialized)
        return kErrUninitialized;
    return kOK;
}

// Returns the system to its uninitialized state but keeps it alive for another init; closing one
// that isn't running succeeds. It takes the locks by hand because the threads have to be joined
// while none is held.
Result System::close()
{
    SOUNDKIT_ENTER("System::close");
    SystemImpl* self = KitLiveSystem(this);
    if (self == nullptr)
        return kErrInvalidHandle;
    // The mixer thread would otherwise try to join itself.
    if (self->OnMixerThread())
        return kErrInvalidParam; // not from inside one of its own callbacks
    {
        std::lock_guard<std::recursive_mutex> guard(self->mutex);
        if (!self->initialized)
            return kOK;
    }
    // The threads stop first, outside the lock, so a block in progress ends.
    self->StopThreads();
    std::lock_guard<std::mutex> soundsGuard(self->soundsMutex);
    std::lock_guard<std::recursive_mutex> guard(self->mutex);
    self->ShutDown();
    return kOK;
}

Result System::release()
{
    SOUNDKIT_ENTER("System::release");
    SystemImpl* self = KitLiveSystem(this);
    if (self == nullptr)
        return kErrInvalidHandle;
    if (self->OnMixerThread())
        return kErrInvalidParam;
    // Needs no check for a running system: stopping absent threads and shutting down empty lists
    // both do nothing harmful.
    self->StopThreads();
    {
        // The inner block ends before the system is deleted, because both mutexes are members of
        // it and must be unlocked while they still exist.
        std::lock_guard<std::mutex> soundsGuard(self->soundsMutex);
        std::lock_guard<std::recursive_mutex> guard(self->mutex);
        self->ShutDown();
    }
    UnregisterSystem(self);
    KitDelete(self, kMemoryNormal);
    return kOK;
}

Result System::setManualClock(bool manual)
{
    SOUNDKIT_SYSTEM("System::setManualClock");
    // The mode decides which threads init starts, so it can't change while they run.
    if (self->initialized)
        return kErrInitialized;
    self->manualClock = manual;
    return kOK;
}

// Hands a number of frames to the mixer thread and blocks until they are mixed. The system lock is
// held just for the checks, since the mixer needs it for each block and would otherwise never
// finish.
Result System::advance(uint32_t frames)
{
    SOUNDKIT_ENTER("System::advance");
    SystemImpl* self = KitLiveSystem(this);
    if (self == nullptr)
        return kErrInvalidHandle;
    {
        std::lock_guard<std::recursive_mutex> guard(self->mutex);
        if (!self->initialized)
            return kErrUninitialized;
        if (!self->manualClock || self->OnMixerThread())
            return kErrInvalidParam;
    }
    // The mixer thread reads the streams ahead and mixes block by block;
    // we wait until it has done them all.
    if (frames == 0)
        return kOK;
    std::unique_lock<std::mutex> lock(self->jobMutex);
    // With 7 requests finished the target is 8. It is read under the same lock that posts the
    // frames, so the request can't complete in between.
    const uint64_t target = self->jobsFinished + 1;
    self->jobFrames = frames;
    self->jobCondition.notify_all();
    // quit is part of the condition so that a close from another thread wakes this call instead of
    // leaving it waiting for a mixer that has stopped.
    self->jobDone.wait(lock, [&] { return self->jobsFinished >= target || self->quit; });
    if (self->quit)
        return kErrInvalidHandle;
    return kOK;
}

// Returns a copy made under memoryMutex, the lock WriteOutput appends under, so it holds whole
// blocks. The samples stay stored and keep adding up until clearMemoryOutput.
std::vector<float> System::getMemoryOutput() const
{
    auto* self = static_cast<const SystemImpl*>(this);
    std::lock_guard<std::mutex> lock(self->memoryMutex);
    return self->memoryOutput;
}

void System::clearMemoryOutput()
{
    auto* self = static_cast<SystemImpl*>(this);
    std::lock_guard<std::mutex> lock(self->memoryMutex);
    self->memoryOutput.clear();
}

} // namespace soundkit
#undef SOUNDKIT_SYSTEM
