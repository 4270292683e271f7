/*
 * Simulates a movie player as a small state machine and records the calls made on it. Start arms
 * it, and each Update runs one Step, which counts a frame and raises the callbacks. Players made
 * through Create belong to a static map keyed by handle. Since a callback may stop, release or
 * destroy its own player, Step checks the state again after callbacks and Update puts off the
 * deletion until Step is over.
 */
#include "Platform/Plugins/VideoTexture.h"

#include <cstdio>
#include <map>
#include <memory>

namespace plugins {

namespace {

// Owns the players made by Create; erasing an entry deletes its player.
std::map<int32_t, std::unique_ptr<VideoTexture>>& VideoTexturePlayers()
{
    static std::map<int32_t, std::unique_ptr<VideoTexture>> s_Players;
    return s_Players;
}

} // namespace

VideoTexture::VideoTexture(std::string path, int32_t width, int32_t height, float startTime)
    : m_Path(std::move(path)), m_Width(width), m_Height(height)
{
    // Holds only the numbers, which always fit; the path is joined on separately and may be of any
    // length.
    char line[64];
    std::snprintf(line, sizeof line, " %dx%d %g", width, height, static_cast<double>(startTime));
    Journal().push_back("create " + m_Path + line);
}

VideoTexture::~VideoTexture()
{
    if (!m_Released)
        Release();
}

// Gate for Start, Stop and Release: after a release it journals the call as ignored and returns
// false, and the caller must then change nothing.
bool VideoTexture::Usable(const char* call)
{
    if (!m_Released)
        return true;
    Journal().push_back(std::string(call) + " ignored: released");
    return false;
}

void VideoTexture::Start(bool flag)
{
    if (!Usable("start"))
        return;
    Journal().push_back(flag ? "start true" : "start false");
    m_Playing = true;
    // Clearing both makes a restart play from the beginning and raise ready again.
    m_Ready = false;
    m_Frames = 0;
}

void VideoTexture::Stop()
{
    if (!Usable("stop"))
        return;
    Journal().push_back("stop");
    m_Playing = false;
}

void VideoTexture::Release()
{
    if (!Usable("release"))
        return;
    Journal().push_back("release");
    m_Playing = false;
    m_Released = true;
    // The callbacks may hold their owner; a released player keeps nothing.
    m_OnReady = nullptr;
    m_OnFinished = nullptr;
    m_OnFrame = nullptr;
}

void VideoTexture::Update()
{
    // Tells Destroy that this player's code is still running and must not be deleted yet.
    m_Updating = true;
    Step();
    m_Updating = false;
    // Destroyed by a callback: the last touch of this player.
    if (m_DropAfterUpdate)
        VideoTexturePlayers().erase(m_Handle);
}

void VideoTexture::Step()
{
    if (!m_Playing || m_Released)
        return;
    ++m_Frames;
    // Each callback may stop or release the player: check again after each.
    if (!m_Ready)
    {
        m_Ready = true;
        // Runs a copy, because a callback that releases the player clears the member while the
        // function is still executing.
        if (Callback ready = m_OnReady)
            ready();
        if (!m_Playing)
            return;
    }
    if (Callback frame = m_OnFrame)
        frame();
    if (!m_Playing || m_Frames < FramesToFinish())
        return;
    // Cleared before the callback, so that a Start made inside it is not undone.
    m_Playing = false;
    if (Callback finished = m_OnFinished)
        finished();
}

// The first handle is 1, which leaves 0 to mean none.
int32_t VideoTexture::Create(std::string path, int32_t width, int32_t height, float startTime)
{
    static int32_t s_LastHandle = 0;
    // Handles are not reused, so that a stale one finds nothing.
    const int32_t handle = ++s_LastHandle;
    auto player = std::make_unique<VideoTexture>(std::move(path), width, height, startTime);
    player->m_Handle = handle;
    VideoTexturePlayers()[handle] = std::move(player);
    return handle;
}

// A player waiting to be dropped already counts as gone. The map keeps ownership of the result.
VideoTexture* VideoTexture::Find(int32_t handle)
{
    const auto found = VideoTexturePlayers().find(handle);
    return found == VideoTexturePlayers().end() || found->second->m_DropAfterUpdate ? nullptr : found->second.get();
}

void VideoTexture::Destroy(int32_t handle)
{
    const auto found = VideoTexturePlayers().find(handle);
    if (found == VideoTexturePlayers().end())
        return;
    VideoTexture& player = *found->second;
    // Skips the call for a released player, which would otherwise journal an ignored release.
    if (!player.m_Released)
        player.Release();
    if (player.m_Updating)
        player.m_DropAfterUpdate = true;
    else
        VideoTexturePlayers().erase(found);
}

int32_t& VideoTexture::FramesToFinish()
{
    static int32_t s_Frames = 90;
    return s_Frames;
}

std::vector<std::string>& VideoTexture::Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

} // namespace plugins
