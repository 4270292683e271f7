#pragma once
// The gameplay-video recording SDK stand-in. Every call is journalled (name, arguments as text); the answers are
// the device's, set by tests through Answers(); the SDK's own events (ready for recording, a thumbnail written)
// travel as messages to the listener object's methods, posted through the player's poster.
#include "Platform/Plugins/PluginFake.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plugins {

class RecordingSdk
{
public:
    // The listener's methods; the text is empty for the ready event, the thumbnail's file path for the other.
    static constexpr const char* kReadyMethod = "RecordingReady";
    static constexpr const char* kThumbnailMethod = "ThumbnailReady";

    struct DeviceAnswers
    {
        bool supported = true;
        bool recordingSupported = true;
        bool singleCore = false;
        // Set by PauseRecording while recording, cleared by start, stop and resume; tests may set it too.
        bool paused = false;
        bool recording = false;
        // Not empty: every thumbnail load fails with this text.
        std::string thumbnailError;
    };

    using LoadedCallback = std::function<void(const std::vector<uint8_t>& imageBytes)>;
    using FailedCallback = std::function<void(const std::string& error)>;

    static bool IsSupported();
    static bool IsRecordingSupported();
    static bool IsSingleCore();
    static bool IsPaused();
    static void SetLowMemoryDevice(bool lowMemory);
    static void SetTargetFrameRate(int32_t framesPerSecond);
    static void StartRecording();
    static void StopRecording();
    static void PauseRecording();
    static void ResumeRecording();
    // The pair goes to the service as a JSON object with one member; journalled as that text.
    static void SetMetadata(const std::string& key, int64_t value);
    static void OpenServiceUi();
    static void PlayLastRecording();
    // Reads the image file and answers at once, before returning: its bytes, or why it could not (an unreadable
    // or empty file, or the error tests set).
    static void LoadThumbnail(const std::string& path, const LoadedCallback& onLoaded, const FailedCallback& onFailed);

    // The device's side. Events go to the object named here (the listener sets its own); without one nothing is
    // posted and the raise answers false.
    static void SetListenerObject(std::string objectName);
    static const std::string& ListenerObject();
    static bool RaiseRecorderReady();
    static bool RaiseThumbnailReady(const std::string& path);

    static DeviceAnswers& Answers();
    static CallJournal& Journal();
    // Default answers, an empty journal, no listener.
    static void Reset();
};

} // namespace plugins
