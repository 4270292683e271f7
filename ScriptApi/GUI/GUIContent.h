#pragma once

// What a control shows.

#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace VelmoEngine {

// What a control shows: a text, an image and a tooltip. The native GUI reads the three fields whenever a control
// draws or measures. Controls given a plain string or image pass one of the shared temporaries (TempText, ...),
// valid until the next call of the same kind; keep a content by copying it.
class GUIContent : public managed::Object
{
    VELMO_MEMBERS(GUIContent)
    VELMO_FIELDS(0, m_Text, m_Image, m_Tooltip)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, none)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void())
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<Texture>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<GUIContent>))
    VELMO_PROPERTIES(text)
    VELMO_GETTERS(image, tooltip, ContentHash)
    VELMO_OVERLOADS(TempText, managed::Ref<GUIContent>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(TempImage, managed::Ref<GUIContent>(managed::Ref<Texture>))
    VELMO_OVERLOADS(TempTextImage, managed::Ref<GUIContent>(managed::Ref<managed::String>, managed::Ref<Texture>))
    VELMO_METHODS(ClearTemps)
    VELMO_OVERLOADS(TempArray, managed::Ref<managed::Array<managed::Ref<GUIContent>>>(managed::Ref<managed::StringArray>),
        managed::Ref<managed::Array<managed::Ref<GUIContent>>>(managed::Ref<managed::Array<managed::Ref<Texture>>>))

public:
    using ContentArray = managed::Array<managed::Ref<GUIContent>>;

    // Text and tooltip empty, no image (what every constructor starts from).
    GUIContent();
    // A null text stays null.
    explicit GUIContent(managed::Ref<managed::String> text);
    explicit GUIContent(managed::Ref<Texture> image);

    // The managed constructors: reset to empty text and tooltip, then store the arguments.
    void Ctor();
    void Ctor(managed::Ref<managed::String> text);
    void Ctor(managed::Ref<Texture> image);
    // Copies the source's three fields; a null source raises NullReferenceException.
    void Ctor(managed::Ref<GUIContent> source);

    managed::Ref<managed::String> get_text() const { return m_Text; }
    // Stored as it is, null included.
    void set_text(managed::Ref<managed::String> value) { m_Text = std::move(value); }
    managed::Ref<Texture> get_image() const { return m_Image; }
    managed::Ref<managed::String> get_tooltip() const { return m_Tooltip; }
    // 0 for a null or empty text, else the text's 32-bit string hash times 37 (wrapping).
    int32_t get_ContentHash() const;
    // The runtime's 32-bit string hash of a text (h = 31 h + unit over the UTF-16 units, wrapping).
    static int32_t HashString(std::u16string_view text);

    // The shared temporaries, overwritten by every call of the same kind (image and tooltip are left as they are
    // by TempText, and so on).
    static managed::Ref<GUIContent> TempText(managed::Ref<managed::String> text);
    static managed::Ref<GUIContent> TempImage(managed::Ref<Texture> image);
    static managed::Ref<GUIContent> TempTextImage(managed::Ref<managed::String> text, managed::Ref<Texture> image);
    // Drops the temporaries' texts and images (set to null) so that nothing is held between GUI passes.
    static void ClearTemps();
    // A new content per element; a null array raises NullReferenceException.
    static managed::Ref<ContentArray> TempArray(managed::Ref<managed::StringArray> texts);
    static managed::Ref<ContentArray> TempArray(managed::Ref<managed::Array<managed::Ref<Texture>>> images);

    managed::Ref<managed::String> m_Text;
    managed::Ref<Texture> m_Image;
    managed::Ref<managed::String> m_Tooltip;

    // The empty content (empty text, no image or tooltip), made when the image is declared.
    static managed::Ref<GUIContent> none;
};

} // namespace VelmoEngine
