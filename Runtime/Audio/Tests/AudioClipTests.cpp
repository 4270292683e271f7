// The clip without a running kit: modes by origin, extension types, the
// download checks and file callbacks, the queue's reader rule, SetData's
// sample conversion and the transfer layouts.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Runtime/Audio/Tests/AudioClipTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

using namespace soundkit;
using audiocliptest::ClipTest;
using audiocliptest::FakeDownload;

namespace audiocliptests
{
// Every row of the table below expects these bits whatever the clip's origin. A row adds 2D or 3D
// and the bits for how the data is opened.
constexpr UInt32 kBase = kModeLoopNormal | kModeSoftware | kModeMPEGSearch | kMode3DCustomRolloff;

class AudioClipModeTest : public ClipTest {};

// Each row puts a fresh clip into one origin and compares the whole mode word, so an extra bit
// fails the row just as a missing one does.
TEST_F(AudioClipModeTest, ModeFollowsTheClipsOrigin)
{
    struct Case
    {
        const char* what;
        // Brings a new clip into the state under test, through its fields or its init calls. The
        // functions capture by reference, which holds because they run while bytes is still in
        // scope.
        std::function<void(AudioClip&)> setUp;
        UInt32 expected;
    };
    const UInt8 bytes[4] = {1, 2, 3, 4};
    // Several rows set no bytes at all: the mode follows from the fields alone, and a clip with
    // nothing attached still counts as opened from memory. With m_Stream 1 the type decides
    // between a compressed sample and, for type 14, a stream. Types 13, 21 and 10 also ask for
    // accurate time, while type 20 does not. With m_Stream 2 the clip becomes a stream only once
    // it has a file region.
    const Case cases[] = {
        {"bytes, 3D", [&](AudioClip& c) { c.SetAudioData(bytes, 4); }, kBase | kMode3D | kModeOpenMemory},
        {"bytes, 2D", [&](AudioClip& c) { c.m_3D = false; }, kBase | kMode2D | kModeOpenMemory},
        {"compressed mp3", [&](AudioClip& c) { c.m_Stream = 1; c.m_Type = 13; },
         kBase | kMode3D | kModeOpenMemory | kModeCreateCompressedSample | kModeAccurateTime},
        {"compressed wav", [&](AudioClip& c) { c.m_Stream = 1; c.m_Type = 20; },
         kBase | kMode3D | kModeOpenMemory | kModeCreateCompressedSample},
        {"compressed ogg streams from memory", [&](AudioClip& c) { c.m_Stream = 1; c.m_Type = 14; },
         kBase | kMode3D | kModeOpenMemory | kModeCreateStream},
        {"compressed xm", [&](AudioClip& c) { c.m_Stream = 1; c.m_Type = 21; },
         kBase | kMode3D | kModeOpenMemory | kModeCreateCompressedSample | kModeAccurateTime},
        {"stream without a file region", [&](AudioClip& c) { c.m_Stream = 2; }, kBase | kMode3D | kModeOpenMemory},
        {"tracker in memory", [&](AudioClip& c) { c.m_Type = 10; }, kBase | kMode3D | kModeOpenMemory | kModeAccurateTime},
        {"file region", [&](AudioClip& c) { c.m_Stream = 2; c.SetExternalData("a.resS", 8, 100); },
         kBase | kMode3D | kModeCreateStream},
        {"script stream", [&](AudioClip& c) { c.InitInternal("s", 100, 1, 44100, true, true); },
         kBase | kMode3D | kModeOpenUser | kModeCreateStream},
        {"script sample, 2D", [&](AudioClip& c) { c.InitInternal("s", 100, 1, 44100, false, false); },
         kBase | kMode2D | kModeOpenUser},
        {"queue", [&](AudioClip& c) { c.InitFromDownload(nullptr, true, false, 0); }, kBase | kMode3D | kModeCreateStream},
    };
    for (const Case& c : cases)
    {
        // A new clip for each row, since the setters leave state behind that would leak into the
        // next expectation.
        AudioClip& clip = MakeClip();
        c.setUp(clip);
        EXPECT_EQ(clip.CalculateMode(), c.expected) << c.what;
        // IsStreamed has to agree with the stream bit and not with m_Stream: the type 14 row has
        // m_Stream 1 and is streamed, while m_Stream 2 without a region is not.
        EXPECT_EQ(clip.IsStreamed(), (c.expected & kModeCreateStream) != 0) << c.what;
    }
}

// Three origins fill the info in different ways: bytes give their count, a file region gives its
// size and offset, and a script clip gives its sample format and callbacks.
TEST_F(AudioClipModeTest, ExtendedInfoDescribesTheData)
{
    AudioClip& bytesClip = MakeClip();
    const UInt8 bytes[6] = {};
    bytesClip.SetAudioData(bytes, 6);
    bytesClip.m_Format = 2;
    bytesClip.m_Type = 20;
    CreateSoundExInfo info = bytesClip.BuildExInfo();
    EXPECT_EQ(info.cbsize, (int)sizeof(CreateSoundExInfo));
    EXPECT_EQ(info.length, 6u);
    EXPECT_EQ(info.format, kFormatPCM16);
    EXPECT_EQ(info.suggestedSoundType, kSoundTypeWAV);
    EXPECT_EQ(info.userData, &bytesClip);
    // Only script clips supply samples through callbacks, so a clip made from bytes must leave
    // this one null.
    EXPECT_EQ(info.pcmReadCallback, nullptr);

    AudioClip& region = MakeClip();
    // The first number is the offset and the second the size. Neither m_Stream nor any bytes are
    // set, so both results can come only from the region.
    region.SetExternalData("x.resS", 96, 4000);
    info = region.BuildExInfo();
    EXPECT_EQ(info.length, 4000u);
    EXPECT_EQ(info.fileOffset, 96u);

    AudioClip& script = MakeClip();
    script.InitInternal("tone", 1000, 2, 22050, true, true);
    info = script.BuildExInfo();
    // The length is in bytes, not frames: 1000 frames times 2 channels times 4 bytes per float
    // sample is 8000.
    EXPECT_EQ(info.length, 2u * 1000u * 4u);
    EXPECT_EQ(info.numChannels, 2);
    EXPECT_EQ(info.defaultFrequency, 22050);
    EXPECT_EQ(info.format, kFormatPCMFloat);
    EXPECT_NE(info.pcmReadCallback, nullptr);
    EXPECT_NE(info.pcmSetPosCallback, nullptr);
    EXPECT_STREQ(script.GetName(), "tone");
    EXPECT_EQ(script.GetBitsPerSample(), 32);

    // A script length past 32 bits saturates instead of wrapping.
    script.InitInternal("long", 0x7fffffff, 8, 44100, true, true);
    // 2147483647 frames times 8 channels times 4 bytes is 68719476704. Cut to 32 bits that would
    // be 0xffffffe0, close to the maximum, so the comparison has to be exact to tell saturation
    // from wrapping.
    EXPECT_EQ(script.BuildExInfo().length, 0xffffffffu);
}

TEST_F(AudioClipModeTest, ConstructInternalMakesARunTimeClip)
{
    // This clip does not come from MakeClip, so the test destroys it itself at the end.
    AudioClip* clip = AudioClip::ConstructInternal();
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(clip->GetInstanceID(), 0);
    // The ID has to lead back to this same object, which shows that the clip was registered and
    // not merely allocated.
    EXPECT_EQ(Object::IDToPointer(clip->GetInstanceID()), clip);
    EXPECT_EQ(clip->GetLoadState(), AudioClip::kNotLoaded);
    EXPECT_FALSE(clip->IsPersistent());
    DestroyObjectChecked(clip);
}

// The match ignores case but takes the whole extension: a trailing query or one extra letter gives
// type 0, the value for unknown. Having a type does not imply support, as ogg maps to 14 and is
// still refused.
TEST(AudioClipTypes, TypeFromExtension)
{
    struct Case { const char* extension; int type; bool supported; };
    const Case cases[] = {
        {"ogg", 14, false}, {"mp2", 13, true}, {"mp3", 13, true}, {"MP3", 13, true}, {"Mp3", 13, true},
        {"wav", 20, true},  {"WAV", 20, true}, {"it", 10, true},   {"xm", 21, true},   {"s3m", 17, true},
        {"mod", 12, true},  {"aiff", 0, false}, {"", 0, false},    {"mp3?x=1", 0, false}, {"mp33", 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AudioClip::TypeFromExtension(c.extension), c.type) << c.extension;
        EXPECT_EQ(AudioClip::IsExtensionSupported(c.extension), c.supported) << c.extension;
    }
}

// The expected values fit scaling by half the integer range and then clamping: at 8 bits 0.5 gives
// 64, while 1.0 would give 128 and is held at 127. The negative end reaches one step further, to
// -128. Infinities land on the ends of the range and NaN becomes 0.
TEST(AudioClipTypes, SetDataSamplesClampAndSaturate)
{
    struct Case { float value; int bits; SInt32 expected; };
    const float nan = std::nanf("");
    const Case cases[] = {
        {1.0f, 8, 127}, {-1.0f, 8, -128}, {2.0f, 8, 127}, {-2.0f, 8, -128}, {0.5f, 8, 64}, {nan, 8, 0},
        {1.0f, 16, 32767}, {-1.0f, 16, -32768}, {2.0f, 16, 32767}, {0.5f, 16, 16384}, {-0.25f, 16, -8192},
        {1.0f, 32, 2147483647}, {-1.0f, 32, -2147483647 - 1}, {2.0f, 32, 2147483647}, {nan, 32, 0},
        {INFINITY, 32, 2147483647}, {-INFINITY, 16, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioClip::SampleFromFloat(c.value, c.bits), c.expected) << c.value << " in " << c.bits << " bits";
}

class AudioClipDownloadTest : public ClipTest {};

// A type of 0 asks the clip to work the type out from the URL, and another value replaces that
// guess: song.bin is refused as a tracker file only because 12 is passed. In the last row the dot
// in the folder name must not be taken for the start of the extension, and the capital letters
// still match ogg.
TEST_F(AudioClipDownloadTest, RefusedDownloadsSayWhy)
{
    struct Case { const char* url; bool streaming; int type; const char* message; };
    const Case cases[] = {
        {"http://host/file.mp3?x=1", true, 0,
         "Unable to determine the audio type from the URL (http://host/file.mp3?x=1) . Please specify the type."},
        {"http://host/noextension", false, 0,
         "Unable to determine the audio type from the URL (http://host/noextension) . Please specify the type."},
        {"http://host/song.xm", true, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/song.bin", true, 12,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/a.b/tune.OGG", false, 0, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const Case& c : cases)
    {
        // Made inside the loop so that the text searched belongs to this row. Two rows expect the
        // same message, and one shared capture would let the first satisfy the second.
        LogCapture log;
        AudioClip& clip = MakeClip();
        // The download ends with this pass of the loop while the clip lives on, so a refused clip
        // must hold neither a reference nor a pointer to it.
        FakeDownload download(c.url);
        EXPECT_FALSE(clip.InitFromDownload(&download, false, c.streaming, c.type)) << c.url;
        EXPECT_TRUE(log.Contains(c.message)) << c.url << ": " << log.Console();
        EXPECT_EQ(download.references.load(), 0) << c.url;
        EXPECT_EQ(clip.GetDownload(), nullptr);
        EXPECT_FALSE(clip.IsFromStream());
    }
}

// Acceptance links both sides: the clip holds one reference on the download, and the download
// points back at the clip. Destroying the clip has to undo both.
TEST_F(AudioClipDownloadTest, AcceptedDownloadIsKeptUntilTheClipGoes)
{
    // Declared outside the inner block because it must outlive the clip, which touches the
    // download again when it is destroyed.
    FakeDownload download("http://host/dir/Tune.WAV");
    {
        AudioClip& clip = MakeClip();
        EXPECT_TRUE(clip.InitFromDownload(&download, false, false, 0));
        // Type 0 was passed, so 20 comes from the upper-case extension in the URL.
        EXPECT_EQ(clip.m_Type, 20);
        EXPECT_EQ(download.references.load(), 1);
        EXPECT_EQ(download.clip, &clip);
        EXPECT_TRUE(clip.IsFromStream());
        EXPECT_TRUE(clip.IsStreamed());
        EXPECT_FALSE(clip.IsReady()); // not complete: no sound yet
        EXPECT_EQ(clip.GetLengthSeconds(), 0.0f);
    }
    // The inner block ended only the reference named clip. The object itself goes here, and the
    // checks below depend on that.
    DestroyObjects();
    EXPECT_EQ(download.references.load(), 0);
    EXPECT_EQ(download.clip, nullptr);
}

// The four file callbacks over a download that is still arriving.
TEST(AudioClipDownloadCallbacks, OpenReadSeekClose)
{
    FakeDownload download("http://host/a.mp3");
    // The open callback receives a name, and here the name is really the address of the download.
    // The cast to AudioDownload comes first because a base part may sit at another address than
    // the whole object, and the type is lost after the second cast.
    const char* name = reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
    uint32_t size = 0;
    void* handle = nullptr;
    void* user = nullptr;
    EXPECT_EQ(AudioClip::DownloadOpen(name, 0, &size, &handle, &user), kErrNotReady); // nothing yet
    // A refused open leaves the handle null, so there is nothing to close.
    EXPECT_EQ(handle, nullptr);

    std::vector<uint8_t> bytes(100);
    // Each byte equals its own offset, so any value read later shows the position it came from.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)i;
    download.Feed(bytes);

    struct SizeCase { float progress; uint32_t size; };
    // The reported size is the bytes so far divided by the progress: 100 bytes at 0.5 give 200,
    // and at 0.25 they give 400. Progress 0 has no quotient and 1e-12 would give far more than 32
    // bits hold, so both report the largest size.
    for (SizeCase c : {SizeCase{0.5f, 200u}, {1.0f, 100u}, {0.25f, 400u}, {0.0f, 0xffffffffu}, {1e-12f, 0xffffffffu}})
    {
        download.progress = c.progress;
        ASSERT_EQ(AudioClip::DownloadOpen(name, 0, &size, &handle, &user), kOK);
        EXPECT_EQ(size, c.size) << c.progress;
        // Each successful open is paired with a close before the handle variable is reused.
        EXPECT_EQ(AudioClip::DownloadClose(handle, user), kOK);
    }

    download.progress = 0.0f; // no length known: the largest size
    ASSERT_EQ(AudioClip::DownloadOpen(name, 0, &size, &handle, &user), kOK);
    uint8_t out[64] = {};
    uint32_t got = 0;
    // Reading 40 of the 100 bytes moves the position to 40, where the next read starts.
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 40, &got, user), kOK);
    EXPECT_EQ(got, 40u);
    EXPECT_EQ(out[39], 39);
    // A short read still delivers what is there: 64 are asked for, 60 arrive, and the result
    // reports the end of the file along with the count.
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 64, &got, user), kErrFileEOF); // 60 left
    EXPECT_EQ(got, 60u);
    EXPECT_EQ(out[0], 40);

    struct SeekCase { uint32_t position; Result result; };
    // The position just after the last byte, 100, is allowed and 101 is not. 0xfffffff0 lies below
    // the reported size, yet it is refused because only 100 bytes have arrived. The last row
    // leaves the position at 50 for the read that follows.
    for (SeekCase c : {SeekCase{0, kOK}, {100, kOK}, {101, kErrFileCouldNotSeek}, {0xfffffff0u, kErrFileCouldNotSeek}, {50, kOK}})
        EXPECT_EQ(AudioClip::DownloadSeek(handle, c.position, user), c.result) << c.position;
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 10, &got, user), kOK);
    EXPECT_EQ(out[0], 50);

    // More arrives: reads go on where they were.
    download.Feed(std::vector<uint8_t>(20, 7));
    // 100 bytes plus the 20 new ones put the end at 120, which the open handle reaches without
    // being reopened. A read from there gives no bytes.
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 120, user), kOK);
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 1, &got, user), kErrFileEOF);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(AudioClip::DownloadClose(handle, user), kOK);

    // The estimate bounds seeks too.
    download.progress = 1.0f;
    ASSERT_EQ(AudioClip::DownloadOpen(name, 0, &size, &handle, &user), kOK);
    // At progress 1 the estimate is exact, 120 divided by 1.
    EXPECT_EQ(size, 120u);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 121, user), kErrFileCouldNotSeek);
    EXPECT_EQ(AudioClip::DownloadClose(handle, user), kOK);
    // The callbacks have to take the download's lock while they look at its bytes; this shows that
    // they did so at least once.
    EXPECT_GT(download.locks.load(), 0);

    // A null name or handle is answered with an error instead of being followed.
    EXPECT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &user), kErrInvalidParam);
    EXPECT_EQ(AudioClip::DownloadRead(nullptr, out, 1, &got, user), kErrInvalidParam);
    EXPECT_EQ(AudioClip::DownloadSeek(nullptr, 0, user), kErrInvalidParam);
    EXPECT_EQ(AudioClip::DownloadClose(nullptr, user), kErrInvalidParam);
}

// Two cases look alike and differ in their result: a position exactly at the end gives end of
// file, while a position beyond the bytes held gives not ready.
TEST(AudioClipDownloadCallbacks, ReadPastTheDownloadedBytesIsNotReady)
{
    FakeDownload download("http://host/a.wav");
    const char* name = reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
    download.Feed(std::vector<uint8_t>(10, 1));
    uint32_t size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioClip::DownloadOpen(name, 0, &size, &handle, nullptr), kOK);
    ASSERT_EQ(AudioClip::DownloadSeek(handle, 10, nullptr), kOK);
    uint8_t out[4];
    // Starts at a value no read here can produce, so the zero below must have been written by the
    // callback.
    uint32_t got = 99;
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 4, &got, nullptr), kErrFileEOF); // at the end: nothing
    EXPECT_EQ(got, 0u);
    // A restarted download holds fewer bytes than the handle's position.
    download.Restart();
    download.Feed(std::vector<uint8_t>(5, 3));
    // The handle still stands at 10 while the download now holds 5 bytes. The bytes up to 10 may
    // yet arrive, so this is not reported as the end.
    EXPECT_EQ(AudioClip::DownloadRead(handle, out, 4, &got, nullptr), kErrNotReady);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(AudioClip::DownloadClose(handle, nullptr), kOK);
}

class AudioClipQueueTest : public ClipTest {};

// A request is met in full or not at all. A partial take would lose those bytes for the retry, so
// the count is checked again after the refused call.
TEST_F(AudioClipQueueTest, ReaderTakesExactlyWhatIsAskedOrNothing)
{
    AudioClip& clip = MakeClip();
    const UInt8 bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    clip.QueueData(bytes, 10);
    UInt8 out[8] = {};
    EXPECT_EQ(clip.TakeQueuedBytes(out, 4), kOK);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(clip.GetQueuedBytes(), 6u);
    EXPECT_EQ(clip.TakeQueuedBytes(out, 8), kErrNotReady); // short: takes nothing
    EXPECT_EQ(clip.GetQueuedBytes(), 6u);
    EXPECT_EQ(clip.TakeQueuedBytes(out, 6), kOK);
    // The refused request for 8 left the front of the queue in place, so this take starts at byte
    // 4.
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[5], 9);
    EXPECT_EQ(clip.GetQueuedBytes(), 0u);
    // Zero bytes can be had even from an empty queue, so this is no shortage.
    EXPECT_EQ(clip.TakeQueuedBytes(out, 0), kOK);
}

TEST_F(AudioClipQueueTest, QueueFedClipHasNoLength)
{
    AudioClip& clip = MakeClip();
    // No download is passed: bytes reach this clip through its queue, and the total is unknown.
    EXPECT_TRUE(clip.InitFromDownload(nullptr, true, false, 0));
    EXPECT_TRUE(clip.IsQueueFed());
    EXPECT_TRUE(clip.IsFromStream());
    EXPECT_EQ(clip.GetLengthSeconds(), 0.0f);
    EXPECT_EQ(clip.GetSampleCount(), 0u);
}

// ---- transfer ----

struct Bytes
{
    // The expected stream, built up by chained calls that each return the object itself.
    dynamic_array<UInt8> data = dynamic_array<UInt8>(kMemTempAlloc);
    // Lowest byte first, so 5 becomes 5, 0, 0, 0.
    Bytes& U32(UInt32 v) { for (int i = 0; i < 4; ++i) data.push_back((UInt8)(v >> (8 * i))); return *this; }
    Bytes& U8(UInt8 v) { data.push_back(v); return *this; }
    // A string is its length, its characters without a terminator, and padding to a multiple of
    // four. The text "r" takes 4 + 1 + 3 = 8 bytes.
    Bytes& Text(const char* s)
    {
        U32((UInt32)std::strlen(s));
        for (const char* p = s; *p; ++p)
            data.push_back((UInt8)*p);
        return Align();
    }
    // Padding counts from the start of the buffer, which matches the written stream only because
    // the clip begins at offset 0.
    Bytes& Align() { while (data.size() % 4) data.push_back(0); return *this; }
};

// Writes the clip in the layout chosen by the target number: 18 and 20 get the reduced layouts,
// and the tests use -2 for the full one. Finish ends the write before the buffer is handed back.
inline dynamic_array<UInt8> WriteClip(AudioClip& clip, SInt32 target)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryStreamWriter writer(0, sink, target);
    clip.TransferWrite(writer);
    writer.Finish();
    return bytes;
}

std::vector<UInt8> AsVector(const dynamic_array<UInt8>& a) { return std::vector<UInt8>(a.begin(), a.end()); }

class AudioClipTransferTest : public ClipTest {};

TEST_F(AudioClipTransferTest, FullLayoutRoundTrips)
{
    AudioClip& clip = MakeClip("tone");
    clip.m_Format = 2;
    clip.m_Type = 20;
    clip.m_3D = false;
    clip.m_UseHardware = true;
    clip.m_Stream = 1;
    const UInt8 data[5] = {9, 8, 7, 6, 5};
    clip.SetAudioData(data, 5);
    Bytes expected;
    // The two bools share one padded group of four bytes. With the name at 8 bytes and the data
    // padded from 5 to 8, the whole clip takes 36 bytes.
    expected.Text("tone").U32(2).U32(20).U8(0).U8(1).Align().U32(1).U32(5);
    for (UInt8 b : data)
        expected.U8(b);
    expected.Align();
    const dynamic_array<UInt8> written = WriteClip(clip, -2);
    EXPECT_EQ(AsVector(written), AsVector(expected.data));

    // Starts with another name and default fields, so the checks below pass only if the read
    // really replaced them.
    AudioClip& back = MakeClip("other");
    ReadObjectFromBytes(back, written);
    EXPECT_STREQ(back.GetName(), "tone");
    EXPECT_EQ(back.m_Format, 2);
    EXPECT_EQ(back.m_Type, 20);
    EXPECT_FALSE(back.m_3D);
    EXPECT_TRUE(back.m_UseHardware);
    EXPECT_EQ(back.m_Stream, 1);
    EXPECT_EQ(AsVector(back.GetAudioData()), std::vector<UInt8>(data, data + 5));
    // Writing the copy again also catches a field that was read into the wrong place but is not
    // compared above.
    EXPECT_EQ(AsVector(WriteClip(back, -2)), AsVector(written));
}

TEST_F(AudioClipTransferTest, ReducedLayoutsForTheirTargets)
{
    AudioClip& clip = MakeClip("r");
    const UInt8 data[3] = {1, 2, 3};
    clip.SetAudioData(data, 3);
    // Without a sound the length is 0.
    struct Case { SInt32 target; bool aligned; };
    // The targets differ only in the padding after the single bool: for 18 the size follows it at
    // once and the clip takes 20 bytes, for 20 three zeros come between and it takes 23. Neither
    // layout pads the data at its end.
    for (Case c : {Case{18, false}, {20, true}})
    {
        Bytes expected;
        expected.Text("r").U32(0).U8(1);
        if (c.aligned)
            expected.Align();
        expected.U32(3).U8(1).U8(2).U8(3);
        EXPECT_EQ(AsVector(WriteClip(clip, c.target)), AsVector(expected.data)) << c.target;
    }
    // Other targets write the full layout.
    EXPECT_EQ(WriteClip(clip, 19).size(), WriteClip(clip, -2).size());
}

TEST_F(AudioClipTransferTest, StreamedClipWithResourceFileKeepsItsRegion)
{
    // The group looks for the streamed image under this name plus .resS, so the file has to exist
    // before the group is opened.
    const std::string base = audiocliptest::TempFolder() + "/sharedassets0.assets";
    const UInt8 image[16] = {};
    ASSERT_TRUE(WriteBytesToFile(image, 16, (base + ".resS").c_str()));
    ResourceImageGroup group;
    group.OpenForSerializedFile(base.c_str());
    ASSERT_NE(group.resourceImages[kResourceImageStreamed], nullptr);

    // Only m_Stream 2 sends the data to the resource file. Values 0 and 1 keep it inline even
    // though a resource file is at hand.
    struct Case { SInt32 stream; bool external; };
    for (Case c : {Case{2, true}, {0, false}, {1, false}})
    {
        Bytes stream;
        stream.Text("s").U32(0).U32(14).U8(1).U8(0).Align().U32((UInt32)c.stream).U32(4000);
        // After the size comes either a four-byte offset or the 4000 bytes themselves. The region
        // at 96 reaches past the 16-byte image, so the read must only record it and not fetch it.
        if (c.external)
            stream.U32(96);
        else
            for (int i = 0; i < 4000; ++i)
                stream.U8((UInt8)i);
        stream.Align();
        AudioClip& clip = MakeClip();
        MemoryCacheReader source(stream.data);
        BinaryStreamReader reader(0, source, 0, stream.data.size());
        // Set before the read, because the stream holds only size and offset; the path of the
        // resource file has to come from the group.
        reader.GetCachedReader().SetResourceImageGroup(group);
        clip.TransferRead(reader);
        // The reader must stop exactly at the end. Taking the offset for data, or the other way
        // round, would leave it somewhere else.
        EXPECT_EQ(reader.End(), stream.data.size()) << c.stream;
        if (c.external)
        {
            EXPECT_EQ(clip.GetExternalPath(), EngineString((base + ".resS").c_str()));
            EXPECT_EQ(clip.GetExternalSize(), 4000u);
            EXPECT_EQ(clip.GetExternalOffset(), 96u);
            EXPECT_TRUE(clip.GetAudioData().empty());
            EXPECT_TRUE(clip.IsStreamed());
        }
        else
        {
            EXPECT_TRUE(clip.GetExternalPath().empty()) << c.stream;
            EXPECT_EQ(clip.GetAudioData().size(), 4000u) << c.stream;
        }
        // Writing gives back the same bytes, so a clip with a region writes its offset again and
        // does not pull the data inline.
        EXPECT_EQ(AsVector(WriteClip(clip, -2)), AsVector(stream.data)) << c.stream;
    }
    // The group lets go of the image before the file is deleted, since some platforms refuse to
    // delete a file that is still open.
    group.Release();
    DeleteFileOrDirectory((base + ".resS").c_str());
}
TEST_F(AudioClipTransferTest, TypeTreeCarriesTheVersionAndFieldFlags)
{
    AudioClip& clip = MakeClip();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    clip.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "AudioClip");
    EXPECT_EQ(tree.m_Version, 4);
    struct Case { const char* path; const char* type; UInt32 flag; };
    const Case cases[] = {{"m_Format", "int", 16}, {"m_Type", "int", 16}, {"m_3D", "bool", 16},
                          {"m_UseHardware", "bool", 16}, {"m_Stream", "int", 16}, {"m_AudioData", "vector", 0}};
    for (const Case& c : cases)
    {
        const TypeTree* node = TypeTree::FindByPath(tree, c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->m_Type, c.type) << c.path;
        // Only this one bit is compared, so other flags on the node do not matter. The audio data
        // is the one field listed without it.
        EXPECT_EQ(node->m_MetaFlag & 16u, c.flag) << c.path;
    }
    const TypeTree* array = TypeTree::FindByPath(tree, "m_AudioData.Array");
    ASSERT_NE(array, nullptr);
    ASSERT_NE(TypeTree::FindByPath(tree, "m_AudioData.Array.data"), nullptr);
}
} // namespace audiocliptests
