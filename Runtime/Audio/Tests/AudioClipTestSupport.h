#pragma once
// The clip tests' fixture and fakes: the engine's classes with the audio
// module's (the clip declared here as well), clips made from code and
// destroyed in TearDown, a scripted download, and fixtures written by
// libsndfile into a temporary folder.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"

namespace audiocliptest
{
// The one audio runtime of the test program (the kit's clock and driver set first).
inline void EnsureClipRuntime() { audiotest::EnsureAudioRuntime(); }

// A download the test drives: bytes arrive with Feed, progress and done are set directly.
class FakeDownload : public AudioDownload
{
public:
    explicit FakeDownload(std::string url) : m_Url(std::move(url)) {}
    void Retain() override { ++references; }
    void Release() override { --references; }
    void Lock() override { m_Lock.lock(); ++locks; }
    void Unlock() override { m_Lock.unlock(); }
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool IsDone() const override { return done; }
    uint32_t GetDownloadedBytes() const override { return (uint32_t)m_Bytes.size(); }
    const uint8_t* GetData() const override { return m_Bytes.data(); }
    float GetProgress() const override { return progress; }
    void SetAudioClip(AudioClip* clip) override { this->clip = clip; }

    void Feed(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    }

    void Restart()
    {
        std::lock_guard<std::recursive_mutex> guard(m_Lock);
        m_Bytes.clear();
    }

    std::atomic<int> references{0};
    std::atomic<int> locks{0};
    std::atomic<bool> done{false};
    std::atomic<float> progress{0.0f};
    AudioClip* clip = nullptr;

private:
    std::string m_Url;
    std::recursive_mutex m_Lock;
    std::vector<uint8_t> m_Bytes;
};

inline std::string TempFolder()
{
    static const std::string folder = [] {
        std::string path = "/tmp/velmo-audioclip-" + std::to_string((int)getpid());
        mkdir(path.c_str(), 0700);
        return path;
    }();
    return folder;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// A file of frames frames x channels, sample i of channel c = value(i, c), by libsndfile.
template<class Value>
std::string WriteSoundFile(const std::string& name, int format, int frames, int channels, int rate, Value value)
{
    const std::string path = TempFolder() + "/" + name;
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr)
        return path;
    std::vector<float> samples((size_t)frames * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[(size_t)i * channels + c] = value(i, c);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path;
}

// The smallest tracker module we play: an XM with one empty pattern and no instruments.
inline std::vector<uint8_t> MinimalXM()
{
    std::vector<uint8_t> b;
    auto text = [&](const char* t, size_t n) { for (size_t i = 0; i < n; ++i) b.push_back(i < std::strlen(t) ? (uint8_t)t[i] : 0); };
    auto u16 = [&](uint16_t v) { b.push_back((uint8_t)v); b.push_back((uint8_t)(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16((uint16_t)v); u16((uint16_t)(v >> 16)); };
    text("Extended Module: ", 17);
    text("empty", 20);
    b.push_back(0x1a);
    text("test", 20);
    u16(0x0104);
    u32(276);  // header size from here
    u16(1);    // song length
    u16(0);    // restart
    u16(2);    // channels
    u16(1);    // patterns
    u16(0);    // instruments
    u16(1);    // linear frequencies
    u16(6);    // tempo
    u16(125);  // bpm
    for (int i = 0; i < 256; ++i)
        b.push_back(0);
    u32(9);    // pattern header
    b.push_back(0);
    u16(64);   // rows
    u16(0);    // empty
    return b;
}

// Frame i of channel c: distinct 16-bit values, (i * 2 + c) / 32768.
inline float RampValue(int i, int c) { return (float)((i * 2 + c) % 30000) / 32768.0f; }

class ClipTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { EnsureClipRuntime(); }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}
    AudioClip& MakeClip(const char* name = "clip")
    {
        AudioClip& clip = MakeObject<AudioClip>();
        clip.SetName(name);
        return clip;
    }
};
} // namespace audiocliptest
