/*
 * Keeps the one list of live video textures and runs the player's stop, update and pause steps
 * over it, in the order the textures were added.
 */
#include "Runtime/Audio/VideoTextureControl.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<VideoTextureControl*>& VideoTextures()
{
    static std::vector<VideoTextureControl*> textures;
    return textures;
}

// A texture may remove itself while the list is walked: walk a copy.
template<class Step> void ForEachVideoTexture(Step step)
{
    // Textures added during a step wait for the next walk. A copied pointer is looked up in the
    // live list before use, since an earlier step may have destroyed its texture.
    std::vector<VideoTextureControl*> textures = VideoTextures();
    for (VideoTextureControl* texture : textures)
        if (std::find(VideoTextures().begin(), VideoTextures().end(), texture) != VideoTextures().end())
            step(*texture);
}
}

void AddVideoTexture(VideoTextureControl* texture)
{
    if (texture && std::find(VideoTextures().begin(), VideoTextures().end(), texture) == VideoTextures().end())
        VideoTextures().push_back(texture);
}

void RemoveVideoTexture(VideoTextureControl* texture)
{
    auto& textures = VideoTextures();
    textures.erase(std::remove(textures.begin(), textures.end(), texture), textures.end());
}

void StopAllVideoTextures()
{
    ForEachVideoTexture([](VideoTextureControl& texture) {
        texture.StopVideo();
        texture.ReleaseVideoBuffers();
        texture.UnloadVideoFromDevice();
    });
}

void UpdateAllVideoTextures()
{
    ForEachVideoTexture([](VideoTextureControl& texture) {
        // Done for textures that are not playing too, so a frame from before a pause does not go
        // on counting as new.
        texture.ClearUpdatedThisFrame();
        if (texture.IsVideoPlaying())
            texture.UpdateVideo();
    });
}

void PauseAllVideoTextures()
{
    ForEachVideoTexture([](VideoTextureControl& texture) { texture.PauseVideo(); });
}
