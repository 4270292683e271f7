#pragma once
// The downloaded sprite: a texture sprite whose texture comes from a web address. It shows its loading image,
// downloads in a coroutine, then shows the result, or its error image (else the loading image) on failure.

#include "GuiKit/Controls/dfTextureSprite.h"

#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"

namespace GuiKit {

class dfDownloadSprite : public dfTextureSprite
{
    VELMO_SCRIPT("", dfDownloadSprite, dfTextureSprite)
    VELMO_FIELDS(managed::kFieldSerializeField, url, loadingImage, errorImage, autoLoad)
    VELMO_PROPERTIES(URL, LoadingImage, ErrorImage, AutoLoad)
    VELMO_METHODS(LoadImage, DownloadTexture)

    dfDownloadSprite();

    managed::Ref<managed::String> get_URL();
    // A changed address loads at once while playing with AutoLoad.
    void set_URL(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::Texture> get_LoadingImage();
    void set_LoadingImage(managed::Ref<VelmoEngine::Texture> value);
    managed::Ref<VelmoEngine::Texture> get_ErrorImage();
    void set_ErrorImage(managed::Ref<VelmoEngine::Texture> value);
    bool get_AutoLoad();
    void set_AutoLoad(bool value);

    // Stops the running download (only the last address fills the texture) and starts a new one.
    void LoadImage();

    void Start() override;

private:
    managed::Ref<managed::IEnumerator> DownloadTexture();

public:
    managed::Ref<managed::String> url;
    managed::Ref<VelmoEngine::Texture> loadingImage;
    managed::Ref<VelmoEngine::Texture> errorImage;
    bool autoLoad = true;
};

} // namespace GuiKit
