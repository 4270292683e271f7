#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The video-texture player stand-in: plays a movie file into a texture the caller makes at the player's size.
// The fake decodes nothing; it keeps the calls made on it in a journal and runs a movie of a set length:
// ready the first frame after Start, finished after FramesToFinish() frames. Its owner calls Update once per
// frame (as the package's players are driven), which raises the callbacks.
namespace plugins {

class VideoTexture
{
public:
    using Callback = std::function<void()>;

    // Journalled as "create PATH WxH START".
    VideoTexture(std::string path, int32_t width, int32_t height, float startTime);
    // A player never released is released here (journalled as such).
    ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;

    // "start true" / "start false": playback begins; the flag is passed through to the package.
    void Start(bool flag);
    // "stop": playback ends; no more callbacks until the next Start.
    void Stop();
    // "release": the player gives up its decoder; every later call is ignored (and journalled as ignored).
    void Release();
    // One frame: ready on the first played frame, then the frame callback each frame, finished on the last.
    void Update();

    void SetReadyCallback(Callback callback) { m_OnReady = std::move(callback); }
    void SetFinishedCallback(Callback callback) { m_OnFinished = std::move(callback); }
    void SetFrameCallback(Callback callback) { m_OnFrame = std::move(callback); }

    const std::string& Path() const { return m_Path; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    bool IsPlaying() const { return m_Playing; }
    bool IsReady() const { return m_Ready; }
    bool IsReleased() const { return m_Released; }
    int32_t FramesPlayed() const { return m_Frames; }

    // The fake's settings and record, shared by every player: the movie length in frames (90 by default) and
    // the journal of calls in order.
    static int32_t& FramesToFinish();
    static std::vector<std::string>& Journal();

    // The plug-in keeps the players it makes; their owners hold an int32 handle (0 for none).
    static int32_t Create(std::string path, int32_t width, int32_t height, float startTime);
    // The player of handle, or null when there is none (never made, or destroyed).
    static VideoTexture* Find(int32_t handle);
    // Releases and drops the player. Inside the player's own Update it is only released there and dropped as
    // the Update returns. A handle of none is ignored.
    static void Destroy(int32_t handle);

private:
    bool Usable(const char* call);
    void Step();

    int32_t m_Handle = 0;
    bool m_Updating = false;
    bool m_DropAfterUpdate = false;

    std::string m_Path;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Frames = 0;
    bool m_Playing = false;
    bool m_Ready = false;
    bool m_Released = false;
    Callback m_OnReady;
    Callback m_OnFinished;
    Callback m_OnFrame;
};

} // namespace plugins
