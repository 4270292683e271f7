// What the sound tests share: fixtures written at test time (libsndfile for
// WAV, AIFF, Ogg and MP3, a module built here), a temp folder, and readers
// that pull a sound's frames the way the mixer does.
#pragma once

#include "Platform/SoundKit/SoundKitInternal.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <vector>

namespace soundtest
{
// One started system for the sound tests: manual clock, memory output.
inline soundkit::System* TestSystem()
{
    static soundkit::System* system = [] {
        soundkit::System* made = nullptr;
        EXPECT_EQ(soundkit::System_Create(&made), soundkit::kOK);
        made->setOutput(soundkit::kOutputMemory);
        made->setManualClock(true);
        EXPECT_EQ(made->init(100, 0, nullptr), soundkit::kOK);
        return made;
    }();
    return system;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for a test's files, removed afterwards.
struct TempDir
{
    std::string path;
    TempDir()
    {
        char name[] = "/tmp/soundkit-sound-XXXXXX";
        path = mkdtemp(name) ? name : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// Full-scale 32-bit values (a ramp over a sine) that every integer width
// truncates exactly.
inline std::vector<int> TestInts(int frames, int channels)
{
    std::vector<int> values(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(i) * channels + c] =
                static_cast<int>(std::sin(i * 0.05 + c) * 0.8 * 2147483647.0) & ~0xFF;
    return values;
}

inline std::vector<float> Sine(int frames, int channels, double hz, float amplitude, int rate = 44100)
{
    std::vector<float> values(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(i) * channels + c] =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    return values;
}

// libsndfile writes it; false when this build cannot write the format.
inline bool WriteSound(const std::string& path, int format, int channels, int rate, const std::vector<int>* ints,
                       const std::vector<float>* floats)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (ints)
        sf_writef_int(file, ints->data(), static_cast<sf_count_t>(ints->size() / channels));
    else
        sf_writef_float(file, floats->data(), static_cast<sf_count_t>(floats->size() / channels));
    sf_close(file);
    return true;
}

// A 4-channel 31-sample module: one looping square-wave sample, one note on
// the first row, a pattern break on row 8 that ends the song.
inline std::vector<uint8_t> BuildMod()
{
    std::vector<uint8_t> mod(1084, 0);
    std::memcpy(mod.data(), "kit test", 8);
    const int sampleWords = 256;
    uint8_t* sample = mod.data() + 20;
    std::memcpy(sample, "square", 6);
    sample[22] = sampleWords >> 8;
    sample[23] = sampleWords & 0xFF;
    sample[25] = 64;                   // volume
    sample[28] = sampleWords >> 8;     // loops over all of it
    sample[29] = sampleWords & 0xFF;
    for (int s = 1; s < 31; ++s)
        mod[20 + s * 30 + 29] = 1; // empty samples: a one-word repeat
    mod[950] = 1;                      // song length
    mod[951] = 127;
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = 0x01;                 // sample 1, period 428
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    uint8_t* breakCell = pattern.data() + (7 * 4 + 1) * 4;
    breakCell[2] = 0x0D;               // pattern break: no next order, the song ends
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleWords * 2; ++i)
        mod.push_back(static_cast<uint8_t>((i / 16) % 2 ? 0x60 : 0xA0));
    return mod;
}

inline double Rms(const std::vector<float>& values, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < values.size(); ++i)
        sum += values[i] * values[i];
    return values.size() > from ? std::sqrt(sum / static_cast<double>(values.size() - from)) : 0.0;
}

// A sample's frames through a voice, as the mixer reads them.
inline std::vector<float> ReadSampleFrames(soundkit::KitSound* sound)
{
    soundkit::VoiceSource* voice = sound->OpenVoice();
    EXPECT_NE(voice, nullptr);
    if (!voice)
        return {};
    std::vector<float> frames(static_cast<size_t>(voice->LengthFrames()) * voice->Channels());
    voice->ReadAt(0, static_cast<uint32_t>(voice->LengthFrames()), frames.data());
    sound->CloseVoice(voice);
    return frames;
}

// A stream's frames to its end (or maxRounds fills), block by block.
inline std::vector<float> ReadStreamFrames(soundkit::KitSound* sound, int maxRounds = 100000, bool* ended = nullptr,
                                           uint32_t block = 1024)
{
    soundkit::VoiceSource* voice = sound->OpenVoice();
    EXPECT_NE(voice, nullptr);
    std::vector<float> out;
    if (!voice)
        return out;
    std::vector<float> buffer(static_cast<size_t>(block) * voice->Channels());
    bool done = false;
    for (int round = 0; round < maxRounds && !done; ++round)
    {
        sound->FillAhead();
        uint32_t got = voice->ReadNext(buffer.data(), block, &done);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(got) * voice->Channels());
    }
    if (ended)
        *ended = done;
    sound->CloseVoice(voice);
    return out;
}

// Holds a sound made through the system's call and releases it.
struct SoundHandle
{
    soundkit::Sound* sound = nullptr;
    ~SoundHandle()
    {
        if (sound)
            sound->release();
    }
    soundkit::KitSound* kit() const { return static_cast<soundkit::KitSound*>(sound); }
};
} // namespace soundtest

namespace soundtest
{
// A 16-bit WAV of a ramp over a sine, and its samples.
struct WavFixture
{
    std::vector<uint8_t> bytes;
    std::vector<float> samples; // what a decoder must give
    int channels = 0;
    int frames = 0;
};

inline WavFixture MakeWav(int frames, int channels, int rate = 44100)
{
    TempDir dir;
    WavFixture wav;
    wav.channels = channels;
    wav.frames = frames;
    std::vector<int> ints = TestInts(frames, channels);
    WriteSound(dir.File("f.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, &ints, nullptr);
    wav.bytes = ReadFile(dir.File("f.wav"));
    for (int v : ints)
        wav.samples.push_back(static_cast<float>((v >> 16) / 32768.0));
    return wav;
}

// File callbacks over bytes: reads can be held back (54), the end answers
// 22, seeks can be refused (20).
struct FakeFile
{
    std::vector<uint8_t> bytes;
    uint32_t reported = 0;       // the size open reports (0: the bytes' size)
    size_t arrived = SIZE_MAX;   // reads past this answer 54 (a download on its way)
    bool openNotReady = false;
    bool refuseSeek = false;
    bool shortReadsAnswerEOF = false; // a short read answers 22, as a download does
    int opens = 0, closes = 0, reads = 0, notReadyAnswers = 0;
    std::string name;
    size_t position = 0;

    void Attach(soundkit::CreateSoundExInfo& ex)
    {
        ex.userOpen = &Open;
        ex.userClose = &Close;
        ex.userRead = &Read;
        ex.userSeek = &Seek;
        ex.userData = this;
    }
    static soundkit::Result Open(const char* name, int, uint32_t* size, void** handle, void** userData)
    {
        FakeFile* file = static_cast<FakeFile*>(*userData);
        if (file->openNotReady)
            return soundkit::kErrNotReady;
        ++file->opens;
        file->name = name ? name : "";
        *size = file->reported ? file->reported : static_cast<uint32_t>(file->bytes.size());
        *handle = file;
        file->position = 0;
        return soundkit::kOK;
    }
    static soundkit::Result Close(void* handle, void*)
    {
        ++static_cast<FakeFile*>(handle)->closes;
        return soundkit::kOK;
    }
    static soundkit::Result Read(void* handle, void* buffer, uint32_t size, uint32_t* got, void*)
    {
        FakeFile* file = static_cast<FakeFile*>(handle);
        ++file->reads;
        size_t available = std::min(file->bytes.size(), file->arrived);
        *got = 0;
        if (file->position >= available && file->position < file->bytes.size())
        {
            ++file->notReadyAnswers;
            return soundkit::kErrNotReady;
        }
        size_t take = std::min<size_t>(size, available - std::min(available, file->position));
        std::memcpy(buffer, file->bytes.data() + file->position, take);
        file->position += take;
        *got = static_cast<uint32_t>(take);
        if (take < size)
            return file->shortReadsAnswerEOF || file->position >= file->bytes.size() ? soundkit::kErrFileEOF
                                                                                     : soundkit::kOK;
        return soundkit::kOK;
    }
    static soundkit::Result Seek(void* handle, uint32_t position, void*)
    {
        FakeFile* file = static_cast<FakeFile*>(handle);
        if (file->refuseSeek || position > file->bytes.size())
            return soundkit::kErrFileCouldNotSeek;
        file->position = position;
        return soundkit::kOK;
    }
};
} // namespace soundtest
