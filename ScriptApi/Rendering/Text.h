#pragma once

// Fonts and text meshes for scripts. `Font` is the handle of a font asset: its names, material, character records
// and the dynamic font's texture, all the engine's (FontCalls.h), plus a callback the engine invokes after the
// font's texture was rebuilt. `GetCharacterInfo` fills a record by reference. `TextMesh` sets
// its text (TextMeshCalls.h). The generator's records are in TextGenerator.h.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// A dynamic font's style, as glyph requests take it.
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// One glyph of a font, as the engine keeps it (copied field by field).
struct CharacterInfo
{
    VELMO_MEMBERS(CharacterInfo)
    VELMO_FIELDS(managed::kFieldPublic, index, uv, vert, width, size, style, flipped)
    int32_t index = 0;
    Rect uv;
    Rect vert;
    float width = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    bool flipped = false;
};

class Font : public Object
{
    VELMO_MEMBERS(Font)
    VELMO_FIELDS(0, m_FontTextureRebuildCallback)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>))
    VELMO_PROPERTIES(material)
    VELMO_METHODS(HasCharacter)
    VELMO_PROPERTIES(fontNames, characterInfo)
    VELMO_OVERLOADS(RequestCharactersInTexture, void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, int32_t),
        void(managed::Ref<managed::String>, int32_t, int32_t))
    VELMO_OVERLOADS(GetCharacterInfo, bool(char16_t, CharacterInfo&), bool(char16_t, CharacterInfo&, int32_t),
        bool(char16_t, CharacterInfo&, int32_t, int32_t))
    VELMO_GETTERS(dynamic)
    VELMO_PROPERTIES(textureRebuildCallback)
    VELMO_EVENTS(textureRebuilt)
    VELMO_METHODS(InvokeFontTextureRebuildCallback_Internal, MaxVerticesForString)

public:
    // A delegate without arguments (its managed class is the one of Func<void()>; see Text.cpp).
    using FontTextureRebuildCallback = managed::Func<void()>;
    using StringArray = managed::Array<managed::Ref<managed::String>>;
    using CharacterInfoArray = managed::Array<CharacterInfo>;

    // A new font made by the engine and bound to this handle, named name (null: "").
    void Ctor();
    void Ctor(managed::Ref<managed::String> name);
    static managed::Ref<Font> Create();
    static managed::Ref<Font> Create(managed::Ref<managed::String> name);

    managed::Ref<Material> get_material();
    void set_material(managed::Ref<Material> value);
    // Whether the font draws c (a dynamic font: any face it can reach).
    bool HasCharacter(char16_t c);
    managed::Ref<StringArray> get_fontNames();
    void set_fontNames(managed::Ref<StringArray> value);
    managed::Ref<CharacterInfoArray> get_characterInfo();
    void set_characterInfo(managed::Ref<CharacterInfoArray> value);
    // Renders the characters into a dynamic font's texture; size 0 is the font's own, style 0 normal.
    void RequestCharactersInTexture(managed::Ref<managed::String> characters);
    void RequestCharactersInTexture(managed::Ref<managed::String> characters, int32_t size);
    void RequestCharactersInTexture(managed::Ref<managed::String> characters, int32_t size, int32_t style);
    // False, info untouched, when the glyph is not in the texture.
    bool GetCharacterInfo(char16_t ch, CharacterInfo& info);
    bool GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size);
    bool GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size, int32_t style);
    bool get_dynamic();

    managed::Ref<FontTextureRebuildCallback> get_textureRebuildCallback();
    void set_textureRebuildCallback(managed::Ref<FontTextureRebuildCallback> value);
    void add_textureRebuilt(managed::Ref<FontTextureRebuildCallback> callback);
    void remove_textureRebuilt(managed::Ref<FontTextureRebuildCallback> callback);
    // Called by the engine by name after the font texture was rebuilt: invokes the callback when set.
    void InvokeFontTextureRebuildCallback_Internal();

    // The vertices a text of that many characters can need: four per character and four more.
    static int32_t MaxVerticesForString(managed::Ref<managed::String> text);

    managed::Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;
};

class TextMesh : public Component
{
    VELMO_MEMBERS(TextMesh)
    VELMO_GETTERS(text)
    VELMO_SETTERS(text)

public:
    managed::Ref<managed::String> get_text();
    void set_text(managed::Ref<managed::String> value);
};

} // namespace VelmoEngine
