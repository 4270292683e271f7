#pragma once
// What the audio module asks of every video texture (the textures live in
// Runtime/Audio/Video, above this module): the player stops them on quit,
// updates them late in rendered frames and pauses them with the player.
// Main thread.

class VideoTextureControl
{
public:
    virtual ~VideoTextureControl() = default;
    virtual void StopVideo() = 0;
    // Two steps of stopping that the textures here have nothing for.
    virtual void ReleaseVideoBuffers() {}
    virtual void UnloadVideoFromDevice() {}
    virtual void ClearUpdatedThisFrame() = 0;
    virtual bool IsVideoPlaying() const = 0;
    virtual void UpdateVideo() = 0;
    virtual void PauseVideo() = 0;
};

// The live video textures, in creation order. A texture adds itself when
// made and removes itself when destroyed.
void AddVideoTexture(VideoTextureControl* texture);
void RemoveVideoTexture(VideoTextureControl* texture);

// The module interface's three video slots.
void StopAllVideoTextures();
void UpdateAllVideoTextures();
void PauseAllVideoTextures();
