// libFuzzer target: a sound from any bytes, as every type the kit takes (and
// the ones it refuses), as a sample or a stream, then played through its
// voice for a bounded number of blocks. The first byte picks the type and
// mode, the second the raw format. A crash, a leak, a hang or undefined
// behaviour is a fault of the sound side.
#include "Platform/SoundKit/SoundKitInternal.h"

#include <cstdint>
#include <vector>

// libsndfile leaks the Vorbis header state of some broken Ogg files inside
// the Vorbis library; that leak is not ours to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

namespace
{
soundkit::System* FuzzSystem()
{
    static soundkit::System* system = [] {
        soundkit::System* made = nullptr;
        soundkit::System_Create(&made);
        made->setOutput(soundkit::kOutputNoSound);
        made->setManualClock(true);
        made->init(32, 0, nullptr);
        return made;
    }();
    return system;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace soundkit;
    if (size < 2)
        return 0;
    static const SoundType kTypes[] = {kSoundTypeUnknown, kSoundTypeAIFF, kSoundTypeASF, kSoundTypeIT,
                                       kSoundTypeMOD,     kSoundTypeMPEG, kSoundTypeOGGVORBIS, kSoundTypeRAW,
                                       kSoundTypeS3M,     kSoundTypeWAV,  kSoundTypeXM,  kSoundTypeXMA,
                                       kSoundTypeAudioQueue};
    const uint8_t pick = data[0], rawPick = data[1];
    const SoundType type = kTypes[(pick & 0x0F) % (sizeof kTypes / sizeof kTypes[0])];
    uint32_t mode = kModeOpenMemory | ((pick & 0x10) ? kModeCreateStream : kModeCreateSample);
    if (pick & 0x20)
        mode |= kModeMPEGSearch;
    if (pick & 0x40)
        mode |= kModeAccurateTime;
    CreateSoundExInfo ex;
    ex.length = static_cast<uint32_t>(size - 2);
    ex.suggestedSoundType = type;
    ex.decodeBufferSize = (pick & 0x80) ? 300 : 0;
    if (type == kSoundTypeRAW)
    {
        mode |= kModeOpenRaw;
        ex.format = static_cast<SoundFormat>(rawPick % 6);
        ex.numChannels = 1 + (rawPick >> 3) % 3;
        ex.defaultFrequency = 8000 + (rawPick >> 5) * 6000;
    }
    Sound* sound = nullptr;
    if (size == 2 || FuzzSystem()->createSound(reinterpret_cast<const char*>(data + 2), mode, &ex, &sound) != kOK)
        return 0;
    KitSound* kit = static_cast<KitSound*>(sound);
    uint32_t length = 0;
    sound->getLength(&length, kTimeUnitMS);
    SoundType gotType;
    SoundFormat format;
    int channels = 0, bits = 0;
    sound->getFormat(&gotType, &format, &channels, &bits);
    VoiceSource* voice = kit->OpenVoice();
    if (voice)
    {
        std::vector<float> block(static_cast<size_t>(1024) * static_cast<size_t>(voice->Channels()));
        bool ended = false;
        for (int round = 0; round < 64 && !ended; ++round)
        {
            kit->FillAhead();
            if (voice->RandomAccess())
                voice->ReadAt(voice->LengthFrames() > 512 ? voice->LengthFrames() - 512 : 0, 1024, block.data());
            voice->ReadNext(block.data(), 1024, &ended);
            if (round == 8)
                voice->Seek(0);
        }
        kit->CloseVoice(voice);
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t l1 = 0, l2 = 0;
    uint32_t bytes = 0;
    sound->getLength(&bytes, kTimeUnitPCMBytes);
    if (sound->lock(bytes / 2, bytes, &p1, &p2, &l1, &l2) == kOK)
        sound->unlock(p1, p2, l1, l2);
    sound->release();
    return 0;
}
