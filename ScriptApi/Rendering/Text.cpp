/*
 * Connects script fonts and text meshes to the engine. Font creation runs in two steps, allocating
 * the handle and then calling Ctor, and the shorter glyph overloads fill in zeros and end in the
 * one that makes the engine call. The texture-rebuilt callback is the exception to the forwarding:
 * it lives in a field of the Font, which the property and the event both edit and the
 * engine-invoked raise reads.
 */
#include "ScriptApi/Rendering/Text.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/TextMeshCalls.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <cstddef>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// The engine copies the record field by field; its size is the one scripts see.
static_assert(sizeof(CharacterInfo) == 52 && offsetof(CharacterInfo, flipped) == 48);

void Font::Ctor() { ec::Font_Internal_CreateFont(this, nullptr); }
void Font::Ctor(Ref<String> name) { ec::Font_Internal_CreateFont(this, name.Get()); }

Ref<Font> Font::Create()
{
    // New only allocates the handle; the explicit Ctor call is what has the engine create the font
    // for it.
    Ref<Font> font = managed::New<Font>();
    font->Ctor();
    return font;
}

Ref<Font> Font::Create(Ref<String> name)
{
    Ref<Font> font = managed::New<Font>();
    font->Ctor(std::move(name));
    return font;
}

Ref<Material> Font::get_material() { return As<Material>(ec::Font_get_material(this)); }
void Font::set_material(Ref<Material> value) { ec::Font_set_material(this, value.Get()); }
bool Font::HasCharacter(char16_t c) { return ec::Font_HasCharacter(this, c); }
// The call already answers a typed array, so no As cast is needed, unlike for the material.
Ref<Font::StringArray> Font::get_fontNames() { return ec::Font_get_fontNames(this); }
void Font::set_fontNames(Ref<StringArray> value) { ec::Font_set_fontNames(this, value.Get()); }
Ref<Font::CharacterInfoArray> Font::get_characterInfo() { return ec::Font_get_characterInfo(this); }
void Font::set_characterInfo(Ref<CharacterInfoArray> value) { ec::Font_set_characterInfo(this, value.Get()); }

// The two zeros select the three-argument overload, so this doesn't call itself.
void Font::RequestCharactersInTexture(Ref<String> characters) { RequestCharactersInTexture(std::move(characters), 0, 0); }

void Font::RequestCharactersInTexture(Ref<String> characters, int32_t size)
{
    RequestCharactersInTexture(std::move(characters), size, 0);
}

void Font::RequestCharactersInTexture(Ref<String> characters, int32_t size, int32_t style)
{
    ec::Font_RequestCharactersInTexture(this, characters.Get(), size, style);
}

bool Font::GetCharacterInfo(char16_t ch, CharacterInfo& info) { return GetCharacterInfo(ch, info, 0, 0); }
bool Font::GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size) { return GetCharacterInfo(ch, info, size, 0); }

bool Font::GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size, int32_t style)
{
    // The engine fills the caller's record directly through the pointer.
    return ec::Font_GetCharacterInfo(this, ch, &info, size, style);
}

bool Font::get_dynamic() { return ec::Font_get_dynamic(this); }

Ref<Font::FontTextureRebuildCallback> Font::get_textureRebuildCallback() { return m_FontTextureRebuildCallback; }

void Font::set_textureRebuildCallback(Ref<FontTextureRebuildCallback> value)
{
    // Replaces the whole delegate, including handlers that were added through the event.
    m_FontTextureRebuildCallback = std::move(value);
}

void Font::add_textureRebuilt(Ref<FontTextureRebuildCallback> callback)
{
    // The combined delegate has to be assigned back to take effect. The first add passes a null
    // field as the left operand.
    m_FontTextureRebuildCallback = FontTextureRebuildCallback::Combine(m_FontTextureRebuildCallback, callback);
}

void Font::remove_textureRebuilt(Ref<FontTextureRebuildCallback> callback)
{
    m_FontTextureRebuildCallback = FontTextureRebuildCallback::Remove(m_FontTextureRebuildCallback, callback);
}

void Font::InvokeFontTextureRebuildCallback_Internal()
{
    // A handler may replace the field: the raise runs over the delegate it started with.
    Ref<FontTextureRebuildCallback> callback = m_FontTextureRebuildCallback;
    // The field is null until a handler is set, and the raise then does nothing.
    if (callback.Get())
        callback->Invoke();
}

// An empty text gives 4 and ten characters give 44. From 536,870,911 characters the result no
// longer fits: that length gives 2,147,483,648, which turns negative as an int32_t.
int32_t Font::MaxVerticesForString(Ref<String> text)
{
    // The check must come before GetLength, which would go through the null reference.
    if (!text.Get())
        managed::Throw(managed::New<managed::NullReferenceException>("text"));
    // 32-bit arithmetic, wrapping as the managed int does.
    return int32_t(uint32_t(text->GetLength()) * 4u + 4u);
}

Ref<String> TextMesh::get_text() { return ec::TextMesh_get_text(this); }
void TextMesh::set_text(Ref<String> value) { ec::TextMesh_set_text(this, value.Get()); }

void DeclareText(managed::Image& image)
{
    // Scripts store it (the rich-text label's serialized font style).
    ClassBuilder<FontStyle>(image, kNs, "FontStyle")
        .EnumValue("Normal", FontStyle::Normal)
        .EnumValue("Bold", FontStyle::Bold)
        .EnumValue("Italic", FontStyle::Italic)
        .EnumValue("BoldAndItalic", FontStyle::BoldAndItalic);
    // The offset of 48 asserted above is 4 bytes for index, 32 for the two Rects and 12 for width,
    // size and style; flipped and its padding bring the record to 52.
    ClassBuilder<CharacterInfo>(image, kNs, "CharacterInfo").Members();
    // The callback's C++ type, Func<void()>, is declared already (as Display's delegate): one C++ type names
    // one managed class, so this delegate has no class of its own.
    ClassBuilder<Font>(image, kNs, "Font", managed::kClassSealed)
        .Parent<VelmoEngine::Object>().Members();
    ClassBuilder<TextMesh>(image, kNs, "TextMesh", managed::kClassSealed)
        .Parent<Component>().Members();
}

} // namespace VelmoEngine
