/*
 * Listens to the game's level events and to the recording SDK's own events, and turns them into
 * recorder calls. OnEnable subscribes to both sources and OnDisable undoes it. The two thumbnail
 * fields carry state between events: OnLevelBegun clears them, OnThumbnailReady fills them, and
 * ShowThumbnail reads them when a screen asks for the picture. ShowThumbnail also stores the
 * sprite that the load callbacks later draw on. The actions offered to the screens, and the
 * recorder's configuration, first pass through IsRecordingAvailable.
 */
#include "Game/Services/VideoRecordingGlue.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Quality.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Services/GlueListeners.h"

#include "Platform/Plugins/RecordingSdk.h"

#include "ScriptApi/Prelude.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
using plugins::RecordingSdk;
namespace GS = GameStrings;

namespace {

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

// The level number attached to a recording; -1 stands for no LevelsManager instance.
int32_t RecordingLevelIndex()
{
    const Ref<LevelsManager> levels = LevelsManager::get_Instance();
    return levels ? levels->get_LevelIndex() : -1;
}

} // namespace

VideoRecordingGlue::VideoRecordingGlue()
{
    thumbnailPath = ""_s;
}

bool VideoRecordingGlue::IsRecordingAvailable()
{
    const bool supported = RecordingSdk::IsSupported();
    // The second question is put to the SDK only if the first answer was yes, so an unsupported
    // service logs False for both.
    const bool recording = supported && RecordingSdk::IsRecordingSupported();
    std::string line(GS::kRecSupportedLabel);
    line += BoolText(supported);
    line += GS::kRecRecordingLabel;
    line += BoolText(recording);
    VelmoEngine::Debug::Log(line);
    return supported && recording;
}

void VideoRecordingGlue::OpenVideoService()
{
    if (IsRecordingAvailable())
        RecordingSdk::OpenServiceUi();
}

void VideoRecordingGlue::PlayLastRecording()
{
    if (IsRecordingAvailable())
        RecordingSdk::PlayLastRecording();
}

void VideoRecordingGlue::ShowThumbnail(Ref<MeshSpriteBase> sprite)
{
    if (!IsRecordingAvailable())
        return;
    // The target is replaced before the thumbnail check, so it changes even when the call ends in
    // the warning below.
    thumbnailTarget = std::move(sprite);
    // An empty path counts as no thumbnail even with the flag set, because OnThumbnailReady turns
    // a null path into an empty text.
    if (!thumbnailReady || !thumbnailPath || thumbnailPath->GetLength() == 0)
    {
        VelmoEngine::Debug::LogWarning(GS::kRecNoThumbnail);
        return;
    }
    // The callbacks hold this reference, which keeps the object alive for as long as the SDK keeps
    // them.
    const Ref<VideoRecordingGlue> self(this);
    const std::string path = thumbnailPath->ToUtf8();
    RecordingSdk::LoadThumbnail(
        path,
        [self, path](const std::vector<uint8_t>& bytes) {
            // The SDK hands over native bytes, while LoadImage takes a managed array, hence the
            // copy.
            auto data = VelmoEngine::Texture2D::ByteArray::Create(static_cast<int32_t>(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), data->begin());
            Ref<VelmoEngine::Texture2D> texture = VelmoEngine::Texture2D::Create(2, 2);
            // Bytes that arrive but cannot be decoded end in the same failure handler as a failed
            // load, with the path added to the message.
            if (texture->LoadImage(data))
                self->OnThumbnailLoaded(texture);
            else
                self->OnThumbnailFailed(Str(std::string(GS::kRecNotAnImage) + path));
        },
        [self](const std::string& error) { self->OnThumbnailFailed(Str(error)); });
}

void VideoRecordingGlue::ConfigureRecorder()
{
    if (!IsRecordingAvailable())
    {
        VelmoEngine::Debug::Log(GS::kRecNotAvailable);
        return;
    }
    // Either condition is enough: a multi-core device that is not high-end is still marked as low
    // memory. On other devices the setting is left untouched.
    if (RecordingSdk::IsSingleCore() || !Quality::IsHighEndDevice())
        RecordingSdk::SetLowMemoryDevice(true);
    RecordingSdk::SetTargetFrameRate(kTargetFrameRate);
}

void VideoRecordingGlue::OnEnable()
{
    const Ref<VideoRecordingGlue> self(this);
    // The lookup finds the scene's manager (it makes none).
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
            game->add_LevelQuit(Handler::Bind<&VideoRecordingGlue::OnLevelQuit>(self));
            game->add_LevelBegun(Handler::Bind<&VideoRecordingGlue::OnLevelBegun>(self));
            game->add_LevelCompleted(Handler::Bind<&VideoRecordingGlue::OnLevelCompleted>(self));
            game->add_Paused(Handler::Bind<&VideoRecordingGlue::OnPaused>(self));
            game->add_Resumed(Handler::Bind<&VideoRecordingGlue::OnResumed>(self));
        }
    if (RecordingSdkListener::get_IsAvailable())
        if (const Ref<RecordingSdkListener> sdk = RecordingSdkListener::get_Instance())
        {
            sdk->add_ThumbnailWritten(PathHandler::Bind<&VideoRecordingGlue::OnThumbnailReady>(self));
            sdk->add_ReadyForRecording(Handler::Bind<&VideoRecordingGlue::OnRecorderReady>(self));
        }
}

void VideoRecordingGlue::OnDisable()
{
    const Ref<VideoRecordingGlue> self(this);
    // The existence test comes first, so no instance is asked for when the manager is already
    // gone, as can happen while a scene is torn down.
    if (GameManager::get_Exists())
        if (const Ref<GameManager> game = GameManager::get_Instance())
        {
            // These removals mirror the additions in OnEnable one for one; an event added there
            // needs its removal here.
            game->remove_LevelQuit(Handler::Bind<&VideoRecordingGlue::OnLevelQuit>(self));
            game->remove_LevelBegun(Handler::Bind<&VideoRecordingGlue::OnLevelBegun>(self));
            game->remove_LevelCompleted(Handler::Bind<&VideoRecordingGlue::OnLevelCompleted>(self));
            game->remove_Paused(Handler::Bind<&VideoRecordingGlue::OnPaused>(self));
            game->remove_Resumed(Handler::Bind<&VideoRecordingGlue::OnResumed>(self));
        }
    if (RecordingSdkListener::get_IsAvailable())
        if (const Ref<RecordingSdkListener> sdk = RecordingSdkListener::get_Instance())
        {
            sdk->remove_ThumbnailWritten(PathHandler::Bind<&VideoRecordingGlue::OnThumbnailReady>(self));
            sdk->remove_ReadyForRecording(Handler::Bind<&VideoRecordingGlue::OnRecorderReady>(self));
        }
    Singleton<VideoRecordingGlue>::OnDisable();
}

void VideoRecordingGlue::OnLevelBegun()
{
    RecordingSdk::StartRecording();
    RecordingSdk::SetMetadata(std::string(GS::kRecMetadataKey), RecordingLevelIndex());
    // The thumbnail belongs to the previous recording. Until the SDK reports a new one,
    // ShowThumbnail only warns.
    thumbnailReady = false;
    thumbnailPath = ""_s;
}

void VideoRecordingGlue::OnLevelCompleted()
{
    RecordingSdk::StopRecording();
}

void VideoRecordingGlue::OnPaused()
{
    RecordingSdk::PauseRecording();
}

void VideoRecordingGlue::OnResumed()
{
    RecordingSdk::ResumeRecording();
}

void VideoRecordingGlue::OnLevelQuit()
{
    // A quit stops the recording only when the SDK reports it paused. Availability is tested
    // first, so the paused state is not queried on an unsupported device.
    if (IsRecordingAvailable() && RecordingSdk::IsPaused())
        RecordingSdk::StopRecording();
}

void VideoRecordingGlue::OnThumbnailReady(Ref<managed::String> path)
{
    thumbnailReady = true;
    thumbnailPath = path ? std::move(path) : ""_s;
}

void VideoRecordingGlue::OnRecorderReady()
{
    // The recorder is configured from this event, not from OnEnable, so the settings are made once
    // the SDK has reported itself ready.
    VelmoEngine::Debug::Log(GS::kRecReady);
    ConfigureRecorder();
}

void VideoRecordingGlue::OnThumbnailLoaded(Ref<VelmoEngine::Texture2D> texture)
{
    // The sprite comes from the latest ShowThumbnail call; without one the texture is dropped.
    if (IsSome(thumbnailTarget))
        thumbnailTarget->set_Texture(std::move(texture));
}

void VideoRecordingGlue::OnThumbnailFailed(Ref<managed::String> error)
{
    // A null error logs the label alone. The target sprite keeps whatever texture it had.
    VelmoEngine::Debug::Log(std::string(GS::kRecThumbnailFailed) + (error ? error->ToUtf8() : std::string()));
}

} // namespace Game
