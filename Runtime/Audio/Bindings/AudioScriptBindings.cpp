/*
 * Connects script code with the audio engine in both directions. Script calls arrive at the bound
 * functions, which turn the managed object into its native counterpart and pass the work on. Calls
 * the other way arrive at two hook objects, possibly on a kit thread: that thread is attached to
 * the scripting runtime for the call, samples travel through one of two reused managed arrays, and
 * the script method is invoked. RegisterAudioScriptBindings sets up both directions;
 * UnregisterAudioScriptBindings takes the hooks out first and then empties the array pool.
 */
#include "Runtime/Audio/Bindings/AudioScriptBindings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include "Platform/Managed/GCHandle.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioScriptingHooks.h"
#include "Runtime/Audio/Bindings/AudioSourceBindings.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/AudioInterface.h"
#include "ScriptApi/Audio/AudioCalls.h"

namespace audiobindings
{
using managed::Ref;
using FloatArray = managed::Array<float>;

// A script clip's reader gets at most this many floats a call (the clip splits larger asks).
constexpr int32_t kReaderArrayCapacity = static_cast<int32_t>(AudioClip::kScriptReaderSamples);

// One array of the pool. The pointer is read by the kit's threads without the
// lock; it changes only on the main thread while no callback runs (the pool
// is made before the first DSP or script clip, dropped after the kit closed).
struct PooledArray
{
    // Null means that the slot is empty. The release store in EnsureArray pairs with the acquire
    // loads of the readers, so a thread that sees the pointer also sees the finished array.
    std::atomic<FloatArray*> array{nullptr};
    // Holds the array for the garbage collector, which does not know the raw pointer above. It is
    // set and freed together with that pointer.
    managed::GCHandle handle = 0;
};
// Serializes making and dropping the arrays; it does not guard their contents.
std::mutex s_PoolLock;
PooledArray s_ReaderArray;
PooledArray s_FilterArray;
// The main thread's domain, for records made before a domain was recorded.
std::atomic<void*> s_MainDomain{nullptr};

// Returns the slot's array and makes it on first use. The first successful call fixes the size: a
// later call with another capacity gets the existing array unchanged. Null comes back for a
// capacity of 0 or less on an empty slot, or when the allocation fails, and the slot then stays
// empty for a later try.
FloatArray* EnsureArray(PooledArray& slot, int32_t capacity)
{
    // The test for an existing array happens under the lock, so two threads arriving together
    // still end up with one array.
    std::lock_guard<std::mutex> lock(s_PoolLock);
    if (FloatArray* existing = slot.array.load(std::memory_order_acquire))
        return existing;
    if (capacity <= 0)
        return nullptr;
    Ref<FloatArray> array = FloatArray::CreateWithCapacity(capacity);
    if (!array)
        return nullptr;
    // The handle comes before the store: once the pointer is visible to other threads, the array
    // must already be held.
    slot.handle = managed::NewGCHandle(array.Get(), true);
    slot.array.store(array.Get(), std::memory_order_release);
    return array.Get();
}

// Empties the slot so that a later EnsureArray can fill it again. The pointer is cleared before
// the handle is freed, so no new reader picks up an array that is no longer held.
void DropArray(PooledArray& slot)
{
    std::lock_guard<std::mutex> lock(s_PoolLock);
    slot.array.store(nullptr, std::memory_order_release);
    managed::FreeGCHandle(std::exchange(slot.handle, 0));
}

// A kit thread attached to the scripting runtime for one callback (the main
// thread is attached already). Not ready when the runtime refuses another
// thread: the callback is skipped then.
class KitThreadScope
{
public:
    explicit KitThreadScope(void* domain)
    {
        // Returning here leaves m_Ready true and m_Attached false: the callback may run, and the
        // destructor will not detach the main thread.
        if (CurrentThreadIsMainThread())
            return;
        // The caller's recorded domain wins over the main domain. If both are null there is
        // nothing to attach to, and the scope is not ready.
        void* target = domain != nullptr ? domain : s_MainDomain.load(std::memory_order_acquire);
        m_Attached = target != nullptr && AttachScriptingThread(static_cast<managed::Domain*>(target)) != nullptr;
        m_Ready = m_Attached;
    }
    ~KitThreadScope()
    {
        // Detaches only what this scope attached, on the same thread, after the callback's last
        // use of managed objects.
        if (m_Attached)
            DetachScriptingThread();
    }
    // A copy would detach the thread a second time.
    KitThreadScope(const KitThreadScope&) = delete;
    KitThreadScope& operator=(const KitThreadScope&) = delete;
    bool Ready() const { return m_Ready; }

private:
    bool m_Attached = false;
    bool m_Ready = true;
};

// Invokes a clip twin's method of that name with one argument; false on a
// missing method or an exception (logged with its stack trace, the clip as context).
template<class AddArgument>
bool InvokeOnClipTwin(AudioClip& clip, ScriptingObjectPtr twin, const char* name, AddArgument add)
{
    // The method is looked up by name on the twin's own class at each call, so nothing has to be
    // cached per clip.
    ScriptingInvocation invocation(GetScriptingClassOfObject(twin), name);
    if (invocation.method == nullptr)
        return false;
    invocation.object = twin;
    invocation.logContextInstanceID = clip.GetInstanceID();
    // The caller's function object pushes the argument, which lets one helper serve both the array
    // and the integer callback.
    add(invocation.arguments);
    ScriptingExceptionRef exception;
    invocation.Invoke(&exception);
    return exception.Get() == nullptr;
}

// The engine's way into scripts. The callbacks report failure by returning false or doing nothing,
// so a script exception does not travel into the kit's threads.
class ScriptingHooks final : public AudioScriptingHooks
{
public:
    void* CurrentScriptingDomain() override
    {
        // Script clips record the domain when they are made (main thread): their reader array is made then too.
        if (CurrentThreadIsMainThread())
            EnsureArray(s_ReaderArray, kReaderArrayCapacity);
        return GetScriptingCurrentDomain();
    }

    void CreateSampleArrayPool(uint32_t filterCapacity) override
    {
        EnsureArray(s_ReaderArray, kReaderArrayCapacity);
        // The clamp keeps the cast from turning negative: 3000000000 becomes 2147483647. A
        // capacity of 0 makes no filter array, and FilterRead then returns false.
        EnsureArray(s_FilterArray, static_cast<int32_t>(std::min<uint32_t>(filterCapacity, INT32_MAX)));
    }

    void DropSampleArrayPool() override
    {
        DropArray(s_ReaderArray);
        DropArray(s_FilterArray);
    }

    // Fills out with the given number of floats from the clip's script reader. The script writes
    // into the shared reader array, which is copied to out only after the call succeeded; on
    // false, out is untouched.
    bool ReadClipSamples(AudioClip& clip, void* domain, float* out, uint32_t samples) override
    {
        ScriptingObjectPtr twin = clip.GetCachedScriptingObject();
        if (twin == nullptr || out == nullptr || samples > static_cast<uint32_t>(kReaderArrayCapacity))
            return false;
        // The scope must come before EnsureArray, which may allocate a managed object and so needs
        // an attached thread.
        KitThreadScope scope(domain);
        if (!scope.Ready())
            return false;
        // A clip made again after audio closed finds no array: the stream thread makes it once.
        FloatArray* array = EnsureArray(s_ReaderArray, kReaderArrayCapacity);
        // The visible length is what the script sees as the array's length. A request for 1000
        // floats shows 1000 elements of the larger array, without a new allocation.
        if (array == nullptr || !array->SetVisibleLength(static_cast<int32_t>(samples)))
            return false;
        // A reader that writes nothing gives silence, not the previous request.
        std::fill_n(array->begin(), samples, 0.0f);
        if (!InvokeOnClipTwin(clip, twin, "InvokePCMReaderCallback_Internal",
                              [array](ScriptingArguments& arguments) { arguments.AddArray(array); }))
            return false;
        std::memcpy(out, array->begin(), samples * sizeof(float));
        return true;
    }

    // Tells the script reader where reading continues. There is no result: a missing method or an
    // exception leaves the caller unaffected.
    void SetClipPosition(AudioClip& clip, void* domain, int position) override
    {
        ScriptingObjectPtr twin = clip.GetCachedScriptingObject();
        if (twin == nullptr)
            return;
        KitThreadScope scope(domain);
        if (!scope.Ready())
            return;
        InvokeOnClipTwin(clip, twin, "InvokePCMSetPositionCallback_Internal",
                         [position](ScriptingArguments& arguments) { arguments.AddInt(position); });
    }

    // Runs the script's filter on data in place: copy in, invoke, copy back. On every false return
    // data still holds its input, so the sound can pass unfiltered.
    bool FilterRead(Object& behaviour, void* domain, float* data, uint32_t count, int channels) override
    {
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        if (script == nullptr || data == nullptr)
            return false;
        ScriptingMethodPtr method = script->GetMethod(kMethodOnAudioFilterRead);
        // Only loaded, not made here: unlike the reader array, the filter array comes solely from
        // CreateSampleArrayPool, which knows the needed capacity.
        FloatArray* array = s_FilterArray.array.load(std::memory_order_acquire);
        // These tests need no attached thread, so a behaviour without the method costs no attach
        // and detach.
        if (method == nullptr || array == nullptr || count > static_cast<uint32_t>(array->GetCapacity()))
            return false;
        KitThreadScope scope(domain);
        if (!scope.Ready())
            return false;
        ScriptingObjectPtr instance = script->GetInstance();
        if (instance == nullptr || !array->SetVisibleLength(static_cast<int32_t>(count)))
            return false;
        std::memcpy(array->begin(), data, count * sizeof(float));
        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.logContextInstanceID = behaviour.GetInstanceID();
        invocation.arguments.AddArray(array);
        invocation.arguments.AddInt(channels);
        ScriptingExceptionRef exception;
        invocation.Invoke(&exception);
        if (exception.Get() != nullptr)
            return false;
        // Reached only without an exception, so a half-processed buffer is not copied back.
        std::memcpy(data, array->begin(), count * sizeof(float));
        return true;
    }

    soundkit::DSP* GetBehaviourFilterDSP(Object& behaviour, bool create) override
    {
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        if (script == nullptr)
            return nullptr;
        // With create true the script component may make its filter for this call; with false only
        // a DSP that already exists is returned, or null.
        return static_cast<soundkit::DSP*>(create ? script->GetAudioCustomFilter() : script->GetExistingAudioFilterUnit());
    }
};

// The script component's audio members: the module interface's script filter slots.
class FilterHooks final : public MonoBehaviourAudioFilterHooks
{
public:
    // The slots go through the audio interface, asked for anew at each call. Without one, the
    // getters give null and the bypass call does nothing.
    void* CreateAudioCustomFilter(Object& behaviour) override
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->CreateScriptFilter(behaviour) : nullptr;
    }
    // The leading :: is needed: without it the name would find this member function, which would
    // call itself without end.
    void DestroyAudioCustomFilter(void* filter) override { ::DestroyAudioCustomFilter(filter); }
    void* GetFilterDSP(void* filter) override
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->GetScriptFilterDSP(filter) : nullptr;
    }
    void* GetExistingFilterDSP(void* filter) override
    {
        IAudio* audio = GetIAudio();
        return audio != nullptr ? audio->GetExistingScriptFilterDSP(filter) : nullptr;
    }
    void SetDSPBypass(void* unit, bool bypass) override
    {
        if (IAudio* audio = GetIAudio())
            audio->SetScriptFilterBypass(static_cast<soundkit::DSP*>(unit), bypass);
    }
};

// One static instance of each, so that unregistering can tell by address whether the installed
// hooks are still these.
ScriptingHooks s_ScriptingHooks;
FilterHooks s_FilterHooks;

// ---- AudioClip ----

float AudioClip_get_length(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<AudioClip>(self).GetLengthSeconds();
}

int32_t AudioClip_get_samples(managed::Object* self)
{
    const UInt32 samples = ScriptingObjectToObjectChecked<AudioClip>(self).GetSampleCount();
    // Scripts get a signed count. Without the limit, 3000000000 samples would arrive as a negative
    // number; with it they read 2147483647.
    return static_cast<int32_t>(std::min<UInt32>(samples, INT32_MAX));
}

int32_t AudioClip_get_channels(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<AudioClip>(self).GetChannelCount();
}

int32_t AudioClip_get_frequency(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<AudioClip>(self).GetFrequency();
}

bool AudioClip_get_isReadyToPlay(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<AudioClip>(self).IsReadyToPlay();
}

// The managed float array of a data argument; null raises, another class is logged.
FloatArray* SampleArrayArgument(managed::Object* data, const char* call)
{
    // Null and a wrong class end differently: null raises here, while another class returns null,
    // on which the caller has to stop.
    CheckNotNull(data);
    FloatArray* array = dynamic_cast<FloatArray*>(data);
    if (array == nullptr)
        ErrorString((std::string(call) + ": the data must be a float array").c_str());
    return array;
}

void AudioClip_GetData(managed::Object* self, managed::Object* data, int32_t offsetSamples)
{
    AudioClip& clip = ScriptingObjectToObjectChecked<AudioClip>(self);
    FloatArray* array = SampleArrayArgument(data, "AudioClip.GetData");
    if (array == nullptr)
        return;
    // The array's length decides how much is asked for; the offset is passed on as given, to be
    // handled by the clip.
    clip.ScriptGetData(array->begin(), static_cast<size_t>(array->GetLength()), offsetSamples);
}

void AudioClip_SetData(managed::Object* self, managed::Object* data, int32_t offsetSamples)
{
    AudioClip& clip = ScriptingObjectToObjectChecked<AudioClip>(self);
    // A clip of 1000 samples accepts offsets 0 to 999, and an empty clip accepts none. The offset
    // is tested before the data, so when both are bad the script hears about the offset.
    if (offsetSamples < 0 || static_cast<UInt32>(offsetSamples) >= clip.GetSampleCount())
        RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    // The cast gives null for a null argument as well as for another class, so both raise the same
    // exception as an empty array. The lines below rely on the raise not returning.
    FloatArray* array = dynamic_cast<FloatArray*>(data);
    if (array == nullptr || array->GetLength() == 0)
        RaiseArgumentException("AudioClip.SetData failed; invalid data");
    clip.ScriptSetData(array->begin(), static_cast<size_t>(array->GetLength()), offsetSamples);
}

// Takes no settings: name, length, channels and frequency follow in a separate Init_Internal call
// on the returned object.
Ref<managed::Object> AudioClip_Construct_Internal()
{
    return TwinResult(AudioClip::ConstructInternal());
}

void AudioClip_Init_Internal(managed::Object* self, const managed::String* name, int32_t lengthSamples,
                             int32_t channels, int32_t frequency, bool threeD, bool stream)
{
    AudioClip& clip = ScriptingObjectToObjectChecked<AudioClip>(self);
    clip.InitInternal(BindingStringArgument(name), lengthSamples, static_cast<int16_t>(channels), frequency, threeD,
                      stream);
}

// ---- filters ----

void AudioHighPassFilter_set_cutoffFrequency(managed::Object* self, float value)
{
    ScriptingObjectToObjectChecked<AudioHighPassFilter>(self).SetCutoffFrequency(value);
}

void AudioEchoFilter_set_wetMix(managed::Object* self, float value)
{
    ScriptingObjectToObjectChecked<AudioEchoFilter>(self).SetWetMix(value);
}
} // namespace audiobindings

// Binds the script calls first and installs the hooks last, so the functions and the fallback
// domain are in place before the engine can call back through the hooks.
void RegisterAudioScriptBindings()
{
    using namespace audiobindings;
    VELMO_BIND(AudioClip, get_length, &AudioClip_get_length);
    VELMO_BIND(AudioClip, get_samples, &AudioClip_get_samples);
    VELMO_BIND(AudioClip, get_channels, &AudioClip_get_channels);
    VELMO_BIND(AudioClip, get_frequency, &AudioClip_get_frequency);
    VELMO_BIND(AudioClip, get_isReadyToPlay, &AudioClip_get_isReadyToPlay);
    VELMO_BIND(AudioClip, GetData, &AudioClip_GetData);
    VELMO_BIND(AudioClip, SetData, &AudioClip_SetData);
    VELMO_BIND(AudioClip, Construct_Internal, &AudioClip_Construct_Internal);
    VELMO_BIND(AudioClip, Init_Internal, &AudioClip_Init_Internal);
    VELMO_BIND(AudioHighPassFilter, set_cutoffFrequency, &AudioHighPassFilter_set_cutoffFrequency);
    VELMO_BIND(AudioEchoFilter, set_wetMix, &AudioEchoFilter_set_wetMix);
    RegisterAudioSourceScriptBindings();
    // The current domain belongs to the calling thread, so only the main thread may record it. A
    // call from another thread leaves the stored value alone.
    if (CurrentThreadIsMainThread())
        s_MainDomain.store(GetScriptingCurrentDomain(), std::memory_order_release);
    SetAudioScriptingHooks(&s_ScriptingHooks);
    SetMonoBehaviourAudioFilterHooks(&s_FilterHooks);
}

void UnregisterAudioScriptBindings()
{
    using namespace audiobindings;
    // Hooks that someone else has installed since then stay in place; only this module's own are
    // removed.
    if (&GetAudioScriptingHooks() == &s_ScriptingHooks)
        SetAudioScriptingHooks(nullptr);
    if (&GetMonoBehaviourAudioFilterHooks() == &s_FilterHooks)
        SetMonoBehaviourAudioFilterHooks(nullptr);
    // Called on the object itself, not through the installed hooks, so the arrays go even if other
    // hooks have replaced these. It comes last, when the engine no longer reaches the pool through
    // them.
    s_ScriptingHooks.DropSampleArrayPool();
}

// Null before the pool is made and after it is dropped. The caller gets the shared array itself,
// whose contents and visible length change with the next read.
managed::Array<float>* GetAudioReaderSampleArray()
{
    return audiobindings::s_ReaderArray.array.load(std::memory_order_acquire);
}

managed::Array<float>* GetAudioFilterSampleArray()
{
    return audiobindings::s_FilterArray.array.load(std::memory_order_acquire);
}
