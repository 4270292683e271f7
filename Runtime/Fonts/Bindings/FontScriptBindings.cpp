/*
 * Carries the managed Font's calls into the engine. Apart from creation, each call first turns the
 * managed object into its native Font, then converts arguments or results between the two sides
 * and leaves the real work to Font. The array setters convert the whole input before handing
 * anything over, so a rejected array leaves the font as it was. Registration ties these functions
 * to their managed names and also brings in the text mesh calls and the rebuild hook.
 */
#include "Runtime/Fonts/Bindings/FontsScriptBindings.h"
#include "Runtime/Fonts/Bindings/FontScriptHooks.h"

#include <new>
#include <vector>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Fonts/Bindings/Internal/FontsBindingsSupport.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/Text.h"

namespace
{
using managed::Ref;

// The managed record's rectangles are the engine's, byte for byte.
static_assert(sizeof(VelmoEngine::Rect) == sizeof(Rectf));

// Logged both for an argument that is no reference array and for an array holding an element that
// is not a string.
const char kNotAStringArray[] = "Font.fontNames: the names must be a string array.";
const char kNotACharacterInfoArray[] = "Font.characterInfo: the records must be a CharacterInfo array.";

// Raises NullReferenceException for a null, unbound or destroyed object. The callers run it before
// looking at their other arguments, so a bad receiver wins over a bad argument.
Font& Receiver(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Font>(self);
}

Rectf EngineRect(const VelmoEngine::Rect& rect)
{
    return Rectf(rect.x, rect.y, rect.width, rect.height);
}

VelmoEngine::Rect ScriptRect(const Rectf& rect)
{
    return VelmoEngine::Rect(rect.x, rect.y, rect.width, rect.height);
}

// Binding comes last, so the managed object is linked only to a font that has its identifier,
// defaults and name. If the allocation fails, the object stays unbound and later calls through it
// raise NullReferenceException.
void Font_Internal_CreateFont(managed::Object* self, const managed::String* name)
{
    void* memory = AllocateObjectMemory(sizeof(Font), alignof(Font), kMemBaseObject);
    if (memory == nullptr)
        return;
    Font* font = new (memory) Font(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(font);
    font->Reset();
    font->PostLoad(0);
    font->SetName(BindingStringArgument(name).c_str());
    BindScriptingObject(self, font);
}

Ref<managed::Object> Font_get_material(managed::Object* self)
{
    // The stored reference is resolved here, on each read; an unset material comes back as null.
    return TwinResult(static_cast<Material*>(Receiver(self).GetMaterial()));
}

// Only the identity: the reference is resolved when used.
void Font_set_material(managed::Object* self, managed::Object* material)
{
    Font& font = Receiver(self);
    // A null material is stored as instance ID 0, which clears the reference.
    font.SetMaterial(PPtr<Material>(GetInstanceIDFromScriptingObject(material)));
}

bool Font_HasCharacter(managed::Object* self, char16_t c)
{
    return Receiver(self).HasCharacter(c);
}

Ref<managed::Array<Ref<managed::String>>> Font_get_fontNames(managed::Object* self)
{
    const std::vector<EngineString>& names = Receiver(self).GetFontNames();
    auto result = managed::Array<Ref<managed::String>>::Create(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*result)[int32_t(i)] = ScriptingStringNew(names[i]);
    return result;
}

void Font_set_fontNames(managed::Object* self, managed::Object* names)
{
    Font& font = Receiver(self);
    std::vector<EngineString> converted;
    // A null array is an empty one; a null element the empty name.
    if (names != nullptr)
    {
        const auto* array = dynamic_cast<const managed::ArrayBase*>(names);
        // An int array is also an ArrayBase, so the cast alone is not enough: its elements are no
        // objects that GetObjectAt could hand out.
        if (array == nullptr || !array->HoldsReferences())
        {
            ErrorString(kNotAStringArray);
            return;
        }
        for (int32_t i = 0; i < array->GetLength(); ++i)
        {
            // The local reference has to outlive the conversion below, because text points into
            // the object it holds.
            Ref<managed::Object> element = array->GetObjectAt(i);
            const auto* text = dynamic_cast<const managed::String*>(element.Get());
            // The cast yields null for a null element as well as for a wrong type; only the second
            // is an error.
            if (element.Get() != nullptr && text == nullptr)
            {
                ErrorString(kNotAStringArray);
                return;
            }
            converted.push_back(BindingStringArgument(text));
        }
    }
    // A font that is not dynamic is turned down inside this call, with its own message.
    font.SetFontNames(converted);
}

Ref<managed::Array<VelmoEngine::CharacterInfo>> Font_get_characterInfo(managed::Object* self)
{
    const dynamic_array<CharacterInfo>& entries = Receiver(self).GetCharacterInfo();
    auto result = managed::Array<VelmoEngine::CharacterInfo>::Create(int32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // lastUsedInFrame has no managed counterpart and is dropped here.
        const CharacterInfo& in = entries[i];
        VelmoEngine::CharacterInfo& out = (*result)[int32_t(i)];
        out.index = SInt32(in.index);
        out.uv = ScriptRect(in.uv);
        out.vert = ScriptRect(in.vert);
        out.width = in.width;
        out.size = in.size;
        out.style = SInt32(in.style);
        out.flipped = in.flipped;
    }
    return result;
}

void Font_set_characterInfo(managed::Object* self, managed::Object* infos)
{
    Font& font = Receiver(self);
    dynamic_array<CharacterInfo> entries(kMemFont);
    if (infos != nullptr)
    {
        // Only an array with exactly this record type passes; there is no conversion element by
        // element.
        const auto* array = dynamic_cast<const managed::Array<VelmoEngine::CharacterInfo>*>(infos);
        if (array == nullptr)
        {
            ErrorString(kNotACharacterInfoArray);
            return;
        }
        // Initialised elements matter because the loop does not set lastUsedInFrame, which has to
        // start at 0.
        entries.resize_initialized(size_t(array->GetLength()));
        for (int32_t i = 0; i < array->GetLength(); ++i)
        {
            const VelmoEngine::CharacterInfo& in = (*array)[i];
            CharacterInfo& out = entries[size_t(i)];
            out.index = UInt32(in.index);
            out.uv = EngineRect(in.uv);
            out.vert = EngineRect(in.vert);
            out.width = in.width;
            out.size = in.size;
            out.style = UInt32(in.style);
            out.flipped = in.flipped;
        }
    }
    // Replaces the records and rebuilds the lookup.
    font.SetCharacterInfo(entries);
}

void Font_RequestCharactersInTexture(managed::Object* self, const managed::String* characters, int32_t size,
                                     int32_t style)
{
    Font& font = Receiver(self);
    // Checked after the receiver, so even an empty request raises on a destroyed font.
    if (characters == nullptr || characters->GetLength() == 0)
        return;
    const std::u16string& text = characters->GetChars();
    // The length counts UTF-16 units, so a surrogate pair arrives as two separate codes.
    font.CacheFontForText(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), size, UInt32(style));
}

bool Font_GetCharacterInfo(managed::Object* self, char16_t ch, VelmoEngine::CharacterInfo* info, int32_t size,
                           int32_t style)
{
    Font& font = Receiver(self);
    // Checked before the glyph lookup, so a null record raises without marking any glyph as used.
    VelmoEngine::CharacterInfo& out = *CheckNotNull(info);
    // The texture's own test: it marks the glyph used this frame.
    if (!font.HasCharacterInTexture(ch, size, UInt32(style)))
        return false;
    // Size and style are echoed as passed: a query with size 0 reports 0, not the font's own size.
    // Nothing is written before this point, so a miss leaves the caller's record untouched.
    out.index = SInt32(ch);
    out.size = size;
    out.style = style;
    Rectf vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo(ch, size, UInt32(style), vert, uv, flipped);
    out.uv = ScriptRect(uv);
    out.vert = ScriptRect(vert);
    out.flipped = flipped;
    out.width = font.GetAdvanceWidth(ch, size, UInt32(style));
    return true;
}

bool Font_get_dynamic(managed::Object* self)
{
    return Receiver(self).GetConvertCase() == kDynamicFontConvertCase;
}
} // namespace

namespace fontbindings
{
void RegisterFontCalls()
{
    // Each name must match a row of the call table, and the function's type must match that row's
    // signature.
    VELMO_BIND(Font, Internal_CreateFont, &Font_Internal_CreateFont);
    VELMO_BIND(Font, get_material, &Font_get_material);
    VELMO_BIND(Font, set_material, &Font_set_material);
    VELMO_BIND(Font, HasCharacter, &Font_HasCharacter);
    VELMO_BIND(Font, get_fontNames, &Font_get_fontNames);
    VELMO_BIND(Font, set_fontNames, &Font_set_fontNames);
    VELMO_BIND(Font, get_characterInfo, &Font_get_characterInfo);
    VELMO_BIND(Font, set_characterInfo, &Font_set_characterInfo);
    VELMO_BIND(Font, RequestCharactersInTexture, &Font_RequestCharactersInTexture);
    VELMO_BIND(Font, GetCharacterInfo, &Font_GetCharacterInfo);
    VELMO_BIND(Font, get_dynamic, &Font_get_dynamic);
}
} // namespace fontbindings

void RegisterFontsScriptBindings()
{
    fontbindings::RegisterFontCalls();
    fontbindings::RegisterTextMeshCalls();
    // The managed rebuild callback after a dynamic font's texture was rebuilt.
    InstallFontScriptHooks();
}
