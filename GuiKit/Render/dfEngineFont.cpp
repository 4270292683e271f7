/*
 * Adapts an engine font to the kit: it supplies metrics, material, texture and shader, fetches
 * glyph records and measures text with them. Glyph requests fill one array shared by every font,
 * so a caller must finish with a result before asking for the next. When the engine rebuilds a
 * glyph texture, the font notes it and queues one handler for after the current render; that
 * handler invalidates the multi-buffer controls and renders the root again. Two flags, one for a
 * queued refresh and one for a running refresh, keep these passes from piling up. Changes to
 * metrics, material, base font or shader redraw every UI root.
 */
#include "GuiKit/Render/dfEngineFont.h"

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <vector>

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace enginefontfile {
// Every UI root redraws with the font's new data.
void RefreshRootsForFont() { dfGUIManager::RefreshAll(false); }

// Both the first size of the shared character array and the step by which it grows.
inline constexpr int32_t kCharacterStep = 1024;

// Fonts that asked for glyphs or were found by name, each once; main thread only, never destroyed.
std::vector<managed::Ref<dfEngineFont>>& Registry()
{
    static auto* registry = new std::vector<managed::Ref<dfEngineFont>>;
    return *registry;
}

// The one character array of every glyph request.
managed::Ref<dfEngineFont::CharacterInfoArray>& SharedCharacters()
{
    static auto* characters = new managed::Ref<dfEngineFont::CharacterInfoArray>(
        dfEngineFont::CharacterInfoArray::Create(kCharacterStep));
    return *characters;
}

// Equal for the same font, so the one made to remove the handler removes the one added.
managed::Ref<dfEngineFont::RootPass::Handler> AfterRenderHandler(dfEngineFont* font)
{
    return dfEngineFont::RootPass::Handler::Bind<&dfEngineFont::RefreshAfterRender>(managed::Ref<dfEngineFont>(font));
}

// Compares one UTF-16 unit at a time after lowering it, so names of different length never match,
// even where a case mapping would change the length.
bool SameNameIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (managed::String::ToLowerChar(a[i]) != managed::String::ToLowerChar(b[i]))
            return false;
    return true;
}
} // namespace enginefontfile

using namespace enginefontfile;

// The renderer comes from the pool already bound to this font; its Release puts it back.
managed::Ref<dfFontRendererBase> dfEngineFont::ObtainRenderer()
{
    return dfDynamicFontRenderer::Obtain(managed::Ref<dfAbstractFont>(this));
}

// What remains of the line below the baseline: a line height of 20 with a baseline of 16 gives 4.
// The subtraction is done in double and saturated, so extreme values cannot overflow the integer.
int32_t dfEngineFont::get_Descent()
{
    return VelmoEngine::detail::SaturatingToInt32(static_cast<double>(get_LineHeight()) - get_Baseline());
}

void dfEngineFont::set_LineHeight(int32_t value)
{
    // An unchanged value returns early because the refresh below reaches every UI root; the
    // setters for font size, line spacing, material and base font do the same.
    if (value == lineHeight)
        return;
    lineHeight = value;
    RefreshRootsForFont();
}

void dfEngineFont::set_FontSize(int32_t value)
{
    if (value == fontSize)
        return;
    fontSize = value;
    RefreshRootsForFont();
}

void dfEngineFont::set_LineSpacing(int32_t value)
{
    if (value == lineSpacing)
        return;
    lineSpacing = value;
    RefreshRootsForFont();
}

// Reading the material here is not passive: get_Material also writes the current texture and
// shader into it.
bool dfEngineFont::get_IsValid()
{
    return baseFont && get_Material() && get_Texture();
}

managed::Ref<VelmoEngine::Texture> dfEngineFont::get_Texture()
{
    if (!baseFont)
        return nullptr;
    // The glyph texture belongs to the base font's own material, not to the material set on this
    // object; without one there is no texture.
    const managed::Ref<VelmoEngine::Material> own = baseFont->get_material();
    return own ? own->get_mainTexture() : nullptr;
}

void dfEngineFont::set_Material(managed::Ref<VelmoEngine::Material> value)
{
    if (value.Get() == material.Get())
        return;
    material = std::move(value);
    RefreshRootsForFont();
}

managed::Ref<VelmoEngine::Material> dfEngineFont::get_Material()
{
    // Each read copies the base font's present texture and the chosen shader into the material, so
    // it keeps up when either changes. Without a base font the material is returned as it was last
    // left.
    if (baseFont && material)
    {
        material->set_mainTexture(get_Texture());
        material->set_shader(get_Shader());
    }
    return material;
}

void dfEngineFont::set_BaseFont(managed::Ref<VelmoEngine::Font> value)
{
    if (value.Get() == baseFont.Get())
        return;
    baseFont = std::move(value);
    RefreshRootsForFont();
}

managed::Ref<VelmoEngine::Shader> dfEngineFont::get_Shader()
{
    // Looked up on first use and then kept; as long as the look-up yields nothing, each read tries
    // again.
    if (!shader)
        shader = VelmoEngine::Shader::Find(Str(KitTexts::kEngineFontShaderName));
    return shader;
}

void dfEngineFont::set_Shader(managed::Ref<VelmoEngine::Shader> value)
{
    // No check for an equal value, so every call refreshes the roots. Setting null makes the next
    // get_Shader look up the default again.
    shader = std::move(value);
    RefreshRootsForFont();
}

// ---- Glyph requests, measuring, look-up by name --------------------------------------------------------------

void dfEngineFont::RequestCharactersInTexture(const managed::Ref<managed::String>& text, int32_t size, int32_t style)
{
    // Needs a base font; GetCharacters checks for one before it gets here.
    baseFont->RequestCharactersInTexture(text, size, style);
}

bool dfEngineFont::GetCharacterInfo(char16_t c, VelmoEngine::CharacterInfo& info, int32_t size, int32_t style)
{
    return baseFont->GetCharacterInfo(c, info, size, style);
}

managed::Ref<dfEngineFont::CharacterInfoArray> dfEngineFont::GetCharacters(managed::Ref<managed::String> text,
                                                                           int32_t size, int32_t style)
{
    if (!baseFont)
    {
        const managed::Ref<managed::String> name = get_name();
        managed::Throw(managed::New<managed::Exception>(std::string(KitTexts::kEngineFontWithoutBaseFont) +
                                                        (name ? name->ToUtf8() : std::string())));
    }
    if (!text)
        managed::Throw(managed::New<managed::ArgumentNullException>("text"));
    const std::u16string& chars = text->GetChars();
    const int32_t length = static_cast<int32_t>(std::min<size_t>(chars.size(), INT32_MAX));
    managed::Ref<CharacterInfoArray>& shared = SharedCharacters();
    // The array only ever grows. From 1024 entries, a text of 3000 characters steps through 2048
    // to 3072.
    if (length >= shared->GetLength())
    {
        // A new array (the old content goes); grown in whole steps, in 64 bits so a long text cannot wrap.
        int64_t grown = shared->GetLength();
        while (grown < length)
            grown += kCharacterStep;
        shared = CharacterInfoArray::Create(static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX)));
    }
    // For a font not yet in the registry the handler is added before the request below, so a
    // rebuild raised during that request already reaches OnTextureRebuilt.
    if (!IsRegistered(this))
    {
        baseFont->add_textureRebuilt(VelmoEngine::Font::FontTextureRebuildCallback::Bind<&dfEngineFont::OnTextureRebuilt>(
            managed::Ref<dfEngineFont>(this)));
        Registry().emplace_back(this);
    }
    // The whole text is requested before any glyph is read, because the loop below only looks up
    // what the font already holds. A handler run in between can swap the shared array only for one
    // at least as long, so the text still fits.
    RequestCharactersInTexture(text, size, style);
    // The array may be replaced by a handler the engine calls; fill the one answered.
    managed::Ref<CharacterInfoArray> out = shared;
    VelmoEngine::CharacterInfo* entries = out->begin();
    for (int32_t i = 0; i < length; ++i)
    {
        if (GetCharacterInfo(chars[static_cast<size_t>(i)], entries[i], size, style))
            continue;
        // A glyph the font cannot supply gets index -1 and a quarter of the size as its width, 4
        // at size 16, so each character still has an entry at its own position.
        VelmoEngine::CharacterInfo missing;
        missing.index = -1;
        missing.size = size;
        missing.style = style;
        missing.width = static_cast<float>(size) * 0.25f;
        entries[i] = missing;
    }
    // A blank entry after the last character keeps leftovers of an earlier, longer text from
    // following directly. The check avoids writing past the end when the text fills the array.
    if (length < out->GetLength())
        entries[length] = VelmoEngine::CharacterInfo();
    return out;
}

VelmoEngine::Vector2 dfEngineFont::MeasureText(managed::Ref<managed::String> text, int32_t size, int32_t style)
{
    // GetCharacters raises for a null text or a missing base font, so it must come before text is
    // used below.
    const managed::Ref<CharacterInfoArray> characters = GetCharacters(text, size, style);
    const std::u16string& chars = text->GetChars();
    // Line spacing is scaled from the font's own size and rounded up: size 24 on a font of size 16
    // with spacing 21 gives 31.5, so 32.
    const int32_t height = VelmoEngine::Mathf::CeilToInt(static_cast<float>(size) / static_cast<float>(fontSize) *
                                                         static_cast<float>(lineSpacing));
    // Summed in 64 bits and saturated: a long text of wide glyphs cannot wrap.
    int64_t width = 0;
    const VelmoEngine::CharacterInfo* entries = characters->begin();
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const VelmoEngine::CharacterInfo& c = entries[i];
        // A space has no visible box, so its advance counts; other characters count up to the
        // right edge of their box. Each is rounded up separately: an offset of 1.2 and a box of
        // 7.5 add 9.
        if (chars[i] == u' ')
            width += VelmoEngine::Mathf::CeilToInt(c.width);
        else
            width += VelmoEngine::Mathf::CeilToInt(c.vert.x + c.vert.width);
        // A tab adds four times the size on top of its glyph's extent, 64 at size 16.
        if (chars[i] == u'\t')
            width += 4 * static_cast<int64_t>(size);
    }
    width = std::clamp<int64_t>(width, INT32_MIN, INT32_MAX);
    return VelmoEngine::Vector2(static_cast<float>(width), static_cast<float>(height));
}

bool dfEngineFont::IsRegistered(const dfEngineFont* font)
{
    for (const managed::Ref<dfEngineFont>& entry : Registry())
        if (entry.Get() == font)
            return true;
    return false;
}

managed::Ref<dfEngineFont> dfEngineFont::FindByName(managed::Ref<managed::String> name)
{
    if (!name)
        return nullptr;
    std::vector<managed::Ref<dfEngineFont>>& registry = Registry();
    // A destroyed font has no name to answer: it leaves the registry.
    std::erase_if(registry, [](const managed::Ref<dfEngineFont>& font) { return !font || !font->IsAlive(); });
    // Registered fonts are tried first and their names compared without case; only when none
    // matches is the name loaded as a resource, which must be a game object carrying this
    // component.
    for (const managed::Ref<dfEngineFont>& font : registry)
    {
        const managed::Ref<managed::String> own = font->get_name();
        if (own && SameNameIgnoringCase(own->GetChars(), name->GetChars()))
            return font;
    }
    const managed::Ref<VelmoEngine::GameObject> loaded =
        managed::As<VelmoEngine::GameObject>(VelmoEngine::Resources::Load(name));
    if (!loaded)
        return nullptr;
    managed::Ref<dfEngineFont> font = loaded->GetComponent<dfEngineFont>();
    if (font && !IsRegistered(font.Get()))
        registry.push_back(font);
    return font;
}

// ---- Texture rebuilds ----------------------------------------------------------------------------------------

void dfEngineFont::OnTextureRebuilt()
{
    // Tells the pending refresh that the root has to be rendered again, not just its controls
    // invalidated.
    textureRebuilt = true;
    RequestRefresh();
}

void dfEngineFont::RefreshAfterRender(managed::Ref<dfGUIManager> root)
{
    // Clears both flags on every way out, including an exception; a refreshing flag left set would
    // block all later refreshes.
    struct Finish
    {
        dfEngineFont* font;
        ~Finish()
        {
            font->textureRebuilt = false;
            font->refreshing = false;
        }
    };
    // The handler takes itself off first, so it runs once per request.
    if (GetRootPass().removeAfterRender)
        GetRootPass().removeAfterRender(AfterRenderHandler(this));
    refreshPending = false;
    // While this is set RequestRefresh returns at once, so a rebuild caused by the render below
    // cannot queue another pass and loop.
    refreshing = true;
    Finish finish{this};
    std::vector<std::pair<managed::Ref<dfControl>, IDFMultiBufferControl*>> controls;
    // Controls are gathered before any is invalidated, and the list holds references to them
    // meanwhile. Only those that implement the multi-buffer interface are kept.
    if (const managed::Ref<VelmoEngine::ObjectArray> found =
            VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<dfControl>()))
        for (int32_t i = 0; i < found->GetLength(); ++i)
            if (managed::Ref<dfControl> control = managed::As<dfControl>(found->GetItemObject(i)))
                if (auto* multi = dynamic_cast<IDFMultiBufferControl*>(control.Get()))
                    controls.emplace_back(std::move(control), multi);
    // Invalidation follows render order; controls with equal order stay as they were found.
    std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) {
        return a.first->get_RenderOrder() < b.first->get_RenderOrder();
    });
    for (const auto& entry : controls)
        entry.first->Invalidate();
    // A refresh requested without a rebuild stops at invalidating.
    if (textureRebuilt && root && GetRootPass().render)
        GetRootPass().render(root);
}

void dfEngineFont::RequestRefresh()
{
    // One handler at a time: further rebuilds before it runs fold into it.
    if (refreshing || refreshPending || !GetRootPass().addAfterRender)
        return;
    refreshPending = true;
    GetRootPass().addAfterRender(AfterRenderHandler(this));
}

// Callers test each entry before using it, so a pass with an entry left empty just skips that
// step.
dfEngineFont::RootPass& dfEngineFont::GetRootPass()
{
    // The roots' own pass; tests put recorders in its place.
    static auto* pass = new RootPass{
        [](const managed::Ref<RootPass::Handler>& handler) { dfGUIManager::add_AfterRender(handler); },
        [](const managed::Ref<RootPass::Handler>& handler) { dfGUIManager::remove_AfterRender(handler); },
        [](const managed::Ref<dfGUIManager>& root) { root->Render(); }};
    return *pass;
}

} // namespace GuiKit
