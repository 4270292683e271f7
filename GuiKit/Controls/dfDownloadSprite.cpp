/*
 * Fills a sprite's texture from a web address in a coroutine. Start and a changed address both
 * lead to LoadImage, which replaces the running download by a new DownloadTexture. That routine
 * shows the loading image, waits for the request, then sets the result or a fallback picture.
 */
#include "GuiKit/Controls/dfDownloadSprite.h"

#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Web/WWW.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

#include <utility>

namespace GuiKit {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;
using VelmoEngine::Texture;

namespace downloadsprite {

bool DownloadTextEmpty(const Ref<String>& text) { return !text || text->GetLength() == 0; }

// Releases the request when the download ends, also when it is stopped early (the routine's frame goes).
struct DownloadRequestRelease
{
    // May be null. Keep one holder per request, since a copy would dispose it a second time.
    Ref<VelmoEngine::WWW> request;
    ~DownloadRequestRelease()
    {
        if (request)
            request->Dispose();
    }
};

} // namespace downloadsprite

dfDownloadSprite::dfDownloadSprite() : url(""_s) {}

Ref<String> dfDownloadSprite::get_URL() { return url; }

void dfDownloadSprite::set_URL(Ref<String> value)
{
    // Null and empty count as different, so going from null to "" while playing with autoLoad
    // still starts a load, which ends at the loading image.
    const bool same = (!value && !url) || (value && url && value->GetChars() == url->GetChars());
    if (same)
        return;
    url = std::move(value);
    if (VelmoEngine::Application::get_isPlaying() && autoLoad)
        LoadImage();
}

Ref<Texture> dfDownloadSprite::get_LoadingImage() { return loadingImage; }
void dfDownloadSprite::set_LoadingImage(Ref<Texture> value) { loadingImage = std::move(value); }
Ref<Texture> dfDownloadSprite::get_ErrorImage() { return errorImage; }
void dfDownloadSprite::set_ErrorImage(Ref<Texture> value) { errorImage = std::move(value); }
bool dfDownloadSprite::get_AutoLoad() { return autoLoad; }
void dfDownloadSprite::set_AutoLoad(bool value) { autoLoad = value; }

void dfDownloadSprite::LoadImage()
{
    // Must precede StartCoroutine, or the new download would be stopped too.
    StopAllCoroutines();
    StartCoroutine(DownloadTexture());
}

void dfDownloadSprite::Start()
{
    dfTextureSprite::Start();
    if (!get_Texture())
        set_Texture(loadingImage);
    // autoLoad is not consulted here; it gates only address changes.
    if (VelmoEngine::Application::get_isPlaying())
        LoadImage();
}

Ref<managed::IEnumerator> dfDownloadSprite::DownloadTexture()
{
    // The routine's frame holds this reference, keeping the object's memory valid across the
    // suspension.
    Ref<dfDownloadSprite> self(this);
    self->set_Texture(self->loadingImage);
    if (downloadsprite::DownloadTextEmpty(self->url))
        co_return;
    downloadsprite::DownloadRequestRelease release{VelmoEngine::WWW::Create(self->url)};
    // Error and texture are read only after the routine resumes from here.
    co_yield release.request;
    Ref<String> error = release.request->get_error();
    if (!downloadsprite::DownloadTextEmpty(error))
    {
        VelmoEngine::Debug::Log(std::string(KitTexts::kDownloadErrorPrefix) + error->ToUtf8());
        self->set_Texture(self->errorImage ? self->errorImage : self->loadingImage);
    }
    else
    {
        // Fetched before release leaves scope and disposes the request.
        self->set_Texture(release.request->get_texture());
    }
}


} // namespace GuiKit
