/*
 * Fakes a screen-recording SDK. Queries return flags from the shared answers, and the start, stop,
 * pause and resume calls change those same flags, so IsPaused follows the control calls unless a
 * test overwrites it. Recorder events go out through the Raise methods when a test asks for them,
 * while LoadThumbnail reads a real file and answers through its callbacks.
 */
#include "Platform/Plugins/RecordingSdk.h"

#include "Platform/Plugins/JsonText.h"

#include <fstream>
#include <iterator>

namespace plugins {

namespace {

struct RecordingState
{
    RecordingSdk::DeviceAnswers answers;
    CallJournal journal;
    std::string listener;
};

RecordingState& RecordingFake()
{
    static RecordingState s_State;
    return s_State;
}

const char* RecordingFlag(bool value)
{
    return value ? "true" : "false";
}

// The caller reads the answer before the call is journalled; recording does not alter it.
bool RecordingAsk(const char* name, bool answer)
{
    RecordingFake().journal.Record(name);
    return answer;
}

// False has two causes: no listener, which is not counted as a drop, or no poster, which
// PostMessage does count.
bool RecordingPost(const char* method, const std::string& text)
{
    if (RecordingFake().listener.empty())
        return false;
    return PostMessage(RecordingFake().listener, method, text);
}

} // namespace

bool RecordingSdk::IsSupported() { return RecordingAsk("IsSupported", RecordingFake().answers.supported); }
bool RecordingSdk::IsRecordingSupported() { return RecordingAsk("IsRecordingSupported", RecordingFake().answers.recordingSupported); }
bool RecordingSdk::IsSingleCore() { return RecordingAsk("IsSingleCore", RecordingFake().answers.singleCore); }
bool RecordingSdk::IsPaused() { return RecordingAsk("IsPaused", RecordingFake().answers.paused); }

void RecordingSdk::SetLowMemoryDevice(bool lowMemory)
{
    RecordingFake().journal.Record("SetLowMemoryDevice", {RecordingFlag(lowMemory)});
}

void RecordingSdk::SetTargetFrameRate(int32_t framesPerSecond)
{
    RecordingFake().journal.Record("SetTargetFrameRate", {std::to_string(framesPerSecond)});
}

void RecordingSdk::StartRecording()
{
    RecordingFake().journal.Record("StartRecording");
    RecordingFake().answers.recording = true;
    // Starting again while paused therefore leaves a running, unpaused recording.
    RecordingFake().answers.paused = false;
}

void RecordingSdk::StopRecording()
{
    RecordingFake().journal.Record("StopRecording");
    RecordingFake().answers.recording = false;
    RecordingFake().answers.paused = false;
}

void RecordingSdk::PauseRecording()
{
    RecordingFake().journal.Record("PauseRecording");
    // A pause with nothing recording is journalled but changes no state, so IsPaused does not turn
    // true because of it.
    if (RecordingFake().answers.recording)
        RecordingFake().answers.paused = true;
}

void RecordingSdk::ResumeRecording()
{
    RecordingFake().journal.Record("ResumeRecording");
    RecordingFake().answers.paused = false;
}

void RecordingSdk::SetMetadata(const std::string& key, int64_t value)
{
    // The pair is journalled as a one-member JSON object: key "level" with value 7 gives
    // {"level":7}. The integer is written in full, with no rounding through a double.
    RecordingFake().journal.Record("SetMetadata", {"{" + JsonQuote(key) + ":" + std::to_string(value) + "}"});
}

void RecordingSdk::OpenServiceUi() { RecordingFake().journal.Record("OpenServiceUi"); }
void RecordingSdk::PlayLastRecording() { RecordingFake().journal.Record("PlayLastRecording"); }

void RecordingSdk::LoadThumbnail(const std::string& path, const LoadedCallback& onLoaded,
                                 const FailedCallback& onFailed)
{
    RecordingFake().journal.Record("LoadThumbnail", {path});
    // A configured error wins: the file is then not opened, and the text reaches onFailed
    // unchanged.
    std::string error = RecordingFake().answers.thumbnailError;
    std::vector<uint8_t> bytes;
    if (error.empty())
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            error = "cannot read the thumbnail " + path;
        else
        {
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            // An empty file counts as a failure, so onLoaded is not called with zero bytes.
            if (bytes.empty())
                error = "the thumbnail " + path + " is empty";
        }
    }
    // One outcome per call, and it arrives before LoadThumbnail returns. A callback left unset is
    // skipped without any other sign of the result.
    if (!error.empty())
    {
        if (onFailed)
            onFailed(error);
        return;
    }
    // The bytes are a local of this method, so a callback that needs them afterwards must keep its
    // own copy.
    if (onLoaded)
        onLoaded(bytes);
}

void RecordingSdk::SetListenerObject(std::string objectName) { RecordingFake().listener = std::move(objectName); }
const std::string& RecordingSdk::ListenerObject() { return RecordingFake().listener; }
bool RecordingSdk::RaiseRecorderReady() { return RecordingPost(kReadyMethod, ""); }
bool RecordingSdk::RaiseThumbnailReady(const std::string& path) { return RecordingPost(kThumbnailMethod, path); }

RecordingSdk::DeviceAnswers& RecordingSdk::Answers() { return RecordingFake().answers; }
CallJournal& RecordingSdk::Journal() { return RecordingFake().journal; }

void RecordingSdk::Reset()
{
    // Replaces answers, journal and listener together, in place, so references handed out earlier
    // remain usable.
    RecordingFake() = RecordingState();
}

} // namespace plugins
