#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Log/Log.h"

namespace audiocustomfilter
{
struct Record
{
    explicit Record(Object& owner) : behaviour(&owner), node(this) {}

    void* domain = nullptr;
    soundkit::DSP* dsp = nullptr;
    Object* behaviour;
    uintptr_t playingSource = 0;
    // The behaviour's enabled state as the mixer thread sees it; follows the bypass.
    std::atomic<bool> enabled{false};
    // A DSP was made before (a remade one takes the enabled state, not bypass).
    bool hadDSP = false;
    // The block the script sees, sized on the main thread before the DSP
    // runs; only the mixer thread touches it while the DSP lives.
    std::vector<float> block;
    IntrusiveListNode<Record> node;
};

// Records holding a DSP (main thread).
IntrusiveList<Record>& RecordsWithDSP()
{
    static IntrusiveList<Record> list;
    return list;
}

std::atomic<AudioCustomFilterStopSourceHook> s_StopSourceHook{nullptr};

void LogKitFailure(soundkit::Result result, const Object* object) { LogAudioKitFailure(result, object); }

// The pool's filter array (and a record's block) holds a whole block of the widest format.
uint32_t BlockCapacity(soundkit::System& system)
{
    uint32_t bufferLength = 0;
    int buffers = 0;
    int rate = 0, outChannels = 0, maxInChannels = 0, resample = 0, bits = 0;
    soundkit::SoundFormat format = soundkit::kFormatNone;
    if (system.getDSPBufferSize(&bufferLength, &buffers) != soundkit::kOK)
        return 0;
    if (system.getSoftwareFormat(&rate, &format, &outChannels, &maxInChannels, &resample, &bits) != soundkit::kOK)
        return 0;
    int channels = std::max(std::max(outChannels, maxInChannels), 1);
    return bufferLength * static_cast<uint32_t>(channels);
}

soundkit::DSP* MakeDSP(Record& record)
{
    soundkit::System* system = GetAudioKitSystem();
    if (system == nullptr)
        return nullptr;
    soundkit::DSPDescription description{};
    description.read = &AudioCustomFilterRead;
    description.userData = &record;
    soundkit::DSP* dsp = nullptr;
    soundkit::Result result = system->createDSP(&description, &dsp);
    if (result != soundkit::kOK || dsp == nullptr)
    {
        LogKitFailure(result != soundkit::kOK ? result : soundkit::kErrInternal, record.behaviour);
        return nullptr;
    }
    // The hooks make the pool once, until audio closes and drops it.
    uint32_t capacity = BlockCapacity(*system);
    GetAudioScriptingHooks().CreateSampleArrayPool(capacity);
    record.block.assign(capacity, 0.0f);
    record.dsp = dsp;
    RecordsWithDSP().PushBack(record.node);
    // A first DSP starts bypassed until the behaviour turns it on; one made
    // again after audio close keeps the state it had.
    bool bypass = record.hadDSP ? !record.enabled.load(std::memory_order_relaxed) : true;
    record.hadDSP = true;
    record.enabled.store(!bypass, std::memory_order_release);
    result = dsp->setBypass(bypass);
    if (result != soundkit::kOK)
        LogKitFailure(result, record.behaviour);
    return dsp;
}

void ReleaseDSP(Record& record)
{
    record.node.RemoveFromList();
    if (record.dsp == nullptr)
        return;
    soundkit::DSP* dsp = record.dsp;
    record.dsp = nullptr;
    // Returns once no read callback runs; none starts after.
    soundkit::Result result = dsp->release();
    if (result != soundkit::kOK)
        LogKitFailure(result, record.behaviour);
}
} // namespace audiocustomfilter

using audiocustomfilter::Record;

void* CreateAudioCustomFilter(Object& behaviour)
{
    Record* record = new Record(behaviour);
    record->domain = GetAudioScriptingHooks().CurrentScriptingDomain();
    audiocustomfilter::MakeDSP(*record);
    return record;
}

void DestroyAudioCustomFilter(void* filter)
{
    if (filter == nullptr)
        return;
    Record* record = static_cast<Record*>(filter);
    if (record->dsp != nullptr && record->playingSource != 0)
        if (AudioCustomFilterStopSourceHook hook = audiocustomfilter::s_StopSourceHook.load())
            hook(record->playingSource);
    audiocustomfilter::ReleaseDSP(*record);
    delete record;
}

soundkit::DSP* GetAudioCustomFilterDSP(void* filter)
{
    if (filter == nullptr)
        return nullptr;
    Record* record = static_cast<Record*>(filter);
    return record->dsp != nullptr ? record->dsp : audiocustomfilter::MakeDSP(*record);
}

soundkit::DSP* GetExistingAudioCustomFilterDSP(void* filter)
{
    return filter != nullptr ? static_cast<Record*>(filter)->dsp : nullptr;
}

void SetAudioCustomFilterBypass(soundkit::DSP* dsp, bool bypass)
{
    if (dsp == nullptr)
        return;
    void* userData = nullptr;
    Record* record = nullptr;
    if (dsp->getUserData(&userData) == soundkit::kOK)
        record = static_cast<Record*>(userData);
    // The copy goes off before the unit is bypassed and on after it runs again,
    // so the callback never sees a disabled behaviour as enabled.
    if (record != nullptr && bypass)
        record->enabled.store(false, std::memory_order_release);
    soundkit::Result result = dsp->setBypass(bypass);
    if (result != soundkit::kOK)
        audiocustomfilter::LogKitFailure(result, record != nullptr ? record->behaviour : nullptr);
    if (record != nullptr && !bypass)
        record->enabled.store(true, std::memory_order_release);
}

void SetAudioCustomFilterPlayingSource(void* filter, uintptr_t source)
{
    if (filter != nullptr)
        static_cast<Record*>(filter)->playingSource = source;
}

uintptr_t GetAudioCustomFilterPlayingSource(void* filter)
{
    return filter != nullptr ? static_cast<Record*>(filter)->playingSource : 0;
}

void SetAudioCustomFilterStopSourceHook(AudioCustomFilterStopSourceHook hook)
{
    audiocustomfilter::s_StopSourceHook.store(hook);
}

void ReleaseAllAudioCustomFilterDSPs()
{
    IntrusiveList<Record>& list = audiocustomfilter::RecordsWithDSP();
    while (IntrusiveListNode<Record>* node = list.Front())
        audiocustomfilter::ReleaseDSP(*node->GetOwner());
}

soundkit::Result AudioCustomFilterRead(soundkit::DSPState* state, float* inBuffer, float* outBuffer, uint32_t length,
                                       int inChannels, int /*outChannels*/)
{
    if (state == nullptr || state->instance == nullptr || inBuffer == nullptr || outBuffer == nullptr || inChannels <= 0)
        return soundkit::kOK;
    void* userData = nullptr;
    if (state->instance->getUserData(&userData) != soundkit::kOK || userData == nullptr)
        return soundkit::kOK;
    Record* record = static_cast<Record*>(userData);
    if (!record->enabled.load(std::memory_order_acquire))
        return soundkit::kOK;
    uint32_t count = length * static_cast<uint32_t>(inChannels);
    // The kit asks for at most its DSP buffer; a larger block passes as it is.
    if (count == 0 || count > record->block.size())
        return soundkit::kOK;
    float* block = record->block.data();
    std::memcpy(block, inBuffer, count * sizeof(float));
    // False: no script or an exception (logged by the hook); the output stays unwritten.
    if (GetAudioScriptingHooks().FilterRead(*record->behaviour, record->domain, block, count, inChannels))
        std::memcpy(outBuffer, block, count * sizeof(float));
    return soundkit::kOK;
}
