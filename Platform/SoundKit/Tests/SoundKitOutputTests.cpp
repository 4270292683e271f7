// Outputs and drivers, the device-list event, the kit's heap, call log and
// injected failures.
#include "Platform/SoundKit/Tests/SoundKitMixTestSupport.h"

#include <sndfile.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace soundkit_mixtest
{
namespace
{

// The process id in the name keeps test runs that share a temp directory from writing over each
// other's files. Without TMPDIR the file goes to /tmp.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/soundkit_" + std::to_string(getpid()) + "_" + name;
}

// The driver list belongs to the process, not to a System, so a test that sets it has to empty it
// again. Doing this in a destructor also covers a failed ASSERT, which returns from the test at
// once.
struct DriversGuard
{
    ~DriversGuard() { SetDrivers({}); }
};

TEST(SoundKitOutput, WavWriterReadsBackAtSixteenBits)
{
    DriversGuard guard;
    const std::string path = TempPath("out.wav");
    DriverInfo driver;
    driver.name = "file";
    driver.output = kOutputWavWriter;
    driver.wavPath = path;
    SetDrivers({driver});
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), kOK);
    EXPECT_EQ(count, 1);
    char name[32] = {};
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name)), kOK);
    EXPECT_STREQ(name, "file");
    ASSERT_EQ(system->setManualClock(true), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    FuncSound* tone = MakeConstant(system, 0.5f, 1000);
    Channel channel;
    ASSERT_EQ(system->playSound(kChannelFree, tone, false, &channel), kOK);
    // With the manual clock nothing is mixed before advance, so a pan set after playSound still
    // holds from the first frame. The zero expected in samples[1] depends on that.
    ASSERT_EQ(channel.setPan(-1.0f), kOK);
    // 2205 frames, or 50 ms at 44100 Hz: longer than the 1000 frames of the tone, so the file also
    // holds the silence after its end.
    ASSERT_EQ(system->advance(735 * 3), kOK);
    // The system is released before the file is read, because the frame count checked below has to
    // come from a finished file.
    ASSERT_EQ(system->release(), kOK);

    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // The open gave no handle to ask, so the null argument fetches libsndfile's error for the
    // failed open.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 735 * 3);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> samples(size_t(info.frames) * 2);
    // sf_readf_short counts in frames, not in single samples. The buffer therefore holds two
    // shorts for each frame.
    ASSERT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    std::remove(path.c_str());
    // Samples are interleaved, so frame n has its left value at 2n and its right at 2n + 1. At 16
    // bits 0.5 becomes 0.5 * 32768 = 16384. Frame 999 is the last of the tone and frame 1000 the
    // first after it.
    EXPECT_EQ(samples[0], 16384);   // 0.5 left
    EXPECT_EQ(samples[1], 0);       // right silent
    EXPECT_EQ(samples[2 * 999], 16384);
    EXPECT_EQ(samples[2 * 1000], 0); // the sound ended
}

TEST(SoundKitOutput, AutoDetectWithoutDriversFailsInit)
{
    DriversGuard guard;
    SetDrivers({});
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    EXPECT_EQ(system->init(100, 0, nullptr), kErrOutputInit);
    // There is still no driver here, yet the result is kErrInvalidParam: the channel count of zero
    // is refused ahead of the missing output. Neither failure spoils the system, which starts
    // below once an output is named.
    EXPECT_EQ(system->init(0, 0, nullptr), kErrInvalidParam);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    ASSERT_EQ(system->release(), kOK);
}

TEST(SoundKitOutput, SetDriverOnARunningSystemSwitchesTheSink)
{
    DriversGuard guard;
    DriverInfo silent;
    silent.name = "silent";
    silent.output = kOutputNoSound;
    DriverInfo memory;
    memory.name = "memory";
    memory.output = kOutputMemory;
    SetDrivers({silent, memory});
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setManualClock(true), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // No driver was chosen before init, so index 0, the silent one, is running and memory output
    // stays empty.
    EXPECT_TRUE(system->getMemoryOutput().empty());
    // Indices run from 0 to 1 here, so 2 is the first one out of range. The refused call leaves
    // the system able to switch on the next line.
    EXPECT_EQ(system->setDriver(2), kErrInvalidParam);
    ASSERT_EQ(system->setDriver(1), kOK);
    ASSERT_EQ(system->advance(100), kOK);
    // 100 stereo frames make 200 floats. The 100 frames mixed before the switch are not among
    // them.
    EXPECT_EQ(system->getMemoryOutput().size(), 200u);
    int driver = -1;
    ASSERT_EQ(system->getDriver(&driver), kOK);
    EXPECT_EQ(driver, 1);
    uint64_t clock = 0;
    ASSERT_EQ(system->getDSPClock(&clock), kOK);
    // The clock runs on across the switch: 100 frames on the first driver and 100 on the second. A
    // restart would give 100.
    EXPECT_EQ(clock, 200u);
    ASSERT_EQ(system->release(), kOK);
}

// DeviceChanged writes these fields on a thread of the kit while the test reads them on its own,
// hence the atomics. The caller id is set before the callback can run and is not changed
// afterwards. The starting values of -1 tell a callback that stored nothing from one that stored a
// count or kOK.
struct DeviceRecord
{
    std::atomic<int> events{0};
    std::atomic<int> driversSeen{-1};
    std::atomic<Result> setDriver{-1};
    std::atomic<bool> onOtherThread{false};
    std::thread::id caller;
};
// Leads the plain callback function to the record on the test's stack. It must be set before the
// driver list changes and stay valid until the system is released.
DeviceRecord* gDevice = nullptr;

Result DeviceChanged(System* system, SystemCallbackType type, void*, void*)
{
    EXPECT_EQ(type, kSystemCallbackDeviceListChanged);
    int count = -1;
    system->getNumDrivers(&count);
    gDevice->driversSeen = count;
    // Calls back into the system from inside its own callback, which must neither deadlock nor
    // fail. Index 0 refers to the new list, where the added driver stands first.
    gDevice->setDriver = system->setDriver(0);
    gDevice->onOtherThread = std::this_thread::get_id() != gDevice->caller;
    // Counted last, so that a reader who sees the event also sees the values stored above.
    ++gDevice->events;
    return kOK;
}

TEST(SoundKitOutput, DeviceListChangeCallsBackOnTheKitThread)
{
    DriversGuard guard;
    DriverInfo memory;
    memory.name = "one";
    memory.output = kOutputMemory;
    SetDrivers({memory});
    DeviceRecord record;
    record.caller = std::this_thread::get_id();
    gDevice = &record;
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setManualClock(true), kOK);
    ASSERT_EQ(system->setCallback(DeviceChanged), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    // Neither init nor the SetDrivers call made before the system existed counts as a change.
    EXPECT_EQ(record.events.load(), 0);
    DriverInfo second = memory;
    second.name = "two";
    SetDrivers({second, memory}); // returns once the callback ran
    EXPECT_EQ(record.events.load(), 1);
    EXPECT_EQ(record.driversSeen.load(), 2);
    EXPECT_EQ(record.setDriver.load(), kOK);
    EXPECT_TRUE(record.onOtherThread.load());
    ASSERT_EQ(system->advance(100), kOK);
    EXPECT_EQ(system->getMemoryOutput().size(), 200u);
    // The system goes before gDevice is cleared. The guard empties the driver list at the end of
    // the test, and a system still alive would then call DeviceChanged with a null record.
    ASSERT_EQ(system->release(), kOK);
    gDevice = nullptr;
}

// Counts what passes through the heap callbacks. The mutex is there because the kit may allocate
// on its own threads; live rises with each HeapAlloc and falls with each HeapFree, so zero means
// all was given back.
struct HeapRecord
{
    std::mutex mutex;
    std::map<uint32_t, int> allocations; // by type
    int live = 0;
};
HeapRecord* gHeap = nullptr;

void* HeapAlloc(uint32_t size, uint32_t type, const char*)
{
    std::lock_guard<std::mutex> lock(gHeap->mutex);
    // The count is kept under the low 16 bits of the type, so flags in the upper bits do not split
    // one kind of memory over several entries.
    ++gHeap->allocations[type & 0xffff];
    ++gHeap->live;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // 16: 1000 becomes 1008 and 1008 stays.
    return std::aligned_alloc(16, (size + 15) / 16 * 16);
}
void* HeapRealloc(void*, uint32_t, uint32_t, const char*)
{
    ADD_FAILURE() << "the kit reallocates through alloc and free";
    return nullptr;
}
void HeapFree(void* pointer, uint32_t, const char*)
{
    std::lock_guard<std::mutex> lock(gHeap->mutex);
    --gHeap->live;
    std::free(pointer);
}

TEST(SoundKitOutput, MemoryGoesThroughTheCallbacksByType)
{
    HeapRecord heap;
    // Set before Memory_Initialize, since the callbacks use gHeap without checking it.
    gHeap = &heap;
    EXPECT_EQ(Memory_Initialize(reinterpret_cast<void*>(&heap), 0, HeapAlloc, HeapRealloc, HeapFree, kMemoryAll),
              kErrInvalidParam); // no fixed pool
    ASSERT_EQ(Memory_Initialize(nullptr, 0, HeapAlloc, HeapRealloc, HeapFree, kMemoryAll), kOK);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->setManualClock(true), kOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kOK);
    void* sample = KitAlloc(1000, kMemorySampleData); // as the sounds allocate
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sample) % 16, 0u);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("g", &group), kOK);
    {
        // The system is running, so the map is read under the same lock its callbacks take.
        // Indexing can also insert an entry, which makes even these checks writes.
        std::lock_guard<std::mutex> lock(heap.mutex);
        EXPECT_GT(heap.allocations[kMemoryNormal], 0);
        EXPECT_GT(heap.allocations[kMemoryDSPBuffer], 0);
        EXPECT_EQ(heap.allocations[kMemorySampleData], 1);
    }
    KitFree(sample, kMemorySampleData);
    ASSERT_EQ(system->release(), kOK);
    // The sample was freed above and release returned the rest, the group included, though the
    // test did not release the group itself.
    EXPECT_EQ(heap.live, 0);
    // Null callbacks take the kit off this heap. Later allocations would otherwise reach HeapAlloc
    // after the record on this stack is gone.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), kOK);
    // Only the types asked for go to the callbacks.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, HeapAlloc, HeapRealloc, HeapFree, kMemorySampleData), kOK);
    const int dspBefore = heap.allocations[kMemoryDSPBuffer];
    void* other = KitAlloc(64, kMemoryDSPBuffer);
    void* data = KitAlloc(64, kMemorySampleData);
    // The type passed to KitFree matches the one given to KitAlloc: under this mask it decides
    // whether a block belongs to the callbacks or to the kit's own heap.
    KitFree(other, kMemoryDSPBuffer);
    KitFree(data, kMemorySampleData);
    // One allocation from the first half of the test and one from here; the DSP block left its
    // count where it was.
    EXPECT_EQ(heap.allocations[kMemorySampleData], 2);
    EXPECT_EQ(heap.allocations[kMemoryDSPBuffer], dspBefore);
    ASSERT_EQ(Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), kOK);
    gHeap = nullptr;
}

TEST(SoundKitOutput, CallLogAndInjectedFailures)
{
    SetCallLogging(true);
    // Drops whatever an earlier test left in the log, so that the list compared below starts with
    // System_Create.
    TakeCallLog();
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), kOK);
    ASSERT_EQ(system->setOutput(kOutputNoSound), kOK);
    ASSERT_EQ(system->setManualClock(true), kOK);
    InjectFailure("System::init", kErrOutputInit);
    // The injected failure is used up by this call, and the system is still fit for a real init
    // afterwards.
    EXPECT_EQ(system->init(100, 0, nullptr), kErrOutputInit);
    EXPECT_EQ(system->init(100, 0, nullptr), kOK); // once only
    ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), kOK);
    InjectFailure("ChannelGroup::setVolume", kErrMemory);
    EXPECT_EQ(master->setVolume(0.5f), kErrMemory);
    float volume = 0.0f;
    ASSERT_EQ(master->getVolume(&volume), kOK);
    EXPECT_EQ(volume, 1.0f); // the failed call did nothing
    InjectFailure("Channel::setVolume", kErrInternal);
    ClearInjectedFailures();
    // A default Channel refers to no voice, so kErrInvalidHandle is the call's own answer.
    // kErrInternal would mean that the injected failure had outlived the clearing.
    EXPECT_EQ(Channel().setVolume(1.0f), kErrInvalidHandle);
    // Failed calls are logged like the others, hence System::init twice. The functions that inject
    // failures or handle the log leave no entry, and release comes after the log is taken.
    const std::vector<std::string> expected = {"System_Create", "System::setOutput", "System::setManualClock",
                                               "System::init", "System::init", "System::getMasterChannelGroup",
                                               "ChannelGroup::setVolume", "ChannelGroup::getVolume",
                                               "Channel::setVolume"};
    EXPECT_EQ(TakeCallLog(), expected);
    ASSERT_EQ(system->release(), kOK);
    SetCallLogging(false);
}

} // namespace
} // namespace soundkit_mixtest
