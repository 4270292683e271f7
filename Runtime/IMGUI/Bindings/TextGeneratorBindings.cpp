/*
 * Connects the script class TextGenerator to a native TextGeneratorData whose pointer the managed
 * object keeps in m_Ptr. Init creates the record, Populate fills it from the script's text and
 * layout settings, and the getters and copy functions read what it then holds. They reach the
 * record through Data, so Init has to run before them and a call after Dispose raises. Results
 * leave as raw bytes through CopyOut, which relies on the layout checks below.
 */
#include "Runtime/IMGUI/Bindings/TextGeneratorBindings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include "Platform/Managed/Array.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/TextGeneratorData.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/TextGeneratorCalls.h"

// The managed records are the native ones, copied byte for byte.
static_assert(sizeof(VelmoEngine::UIVertex) == sizeof(TextVertex) &&
              offsetof(VelmoEngine::UIVertex, color) == offsetof(TextVertex, color) &&
              offsetof(VelmoEngine::UIVertex, uv0) == offsetof(TextVertex, uv));
// A matching size alone would let two fields swap places, so the offset of a later field is
// compared as well.
static_assert(sizeof(VelmoEngine::UICharInfo) == sizeof(TextCharInfo) &&
              offsetof(VelmoEngine::UICharInfo, charWidth) == offsetof(TextCharInfo, charWidth));
static_assert(sizeof(VelmoEngine::UILineInfo) == sizeof(TextLineInfo) &&
              offsetof(VelmoEngine::UILineInfo, height) == offsetof(TextLineInfo, height));
static_assert(sizeof(VelmoEngine::Vector2) == sizeof(Vector2f));

namespace
{
// The handle functions take an untyped deleter, so the cast back to the real type is what lets the
// destructor run. The memory label has to match the one Init allocates with.
void DeleteData(void* data)
{
    VELMO_DELETE(static_cast<TextGeneratorData*>(data), kMemDefault);
}

// The record of self; a null object or record raises "GetRef".
TextGeneratorData& Data(managed::Object* self)
{
    // An object of another class casts to null and joins the null-pointer case, so one check
    // covers a wrong object, a missing one and an empty handle.
    auto* handle = dynamic_cast<VelmoEngine::TextGenerator*>(self);
    return GetNativeHandleChecked(static_cast<TextGeneratorData*>(handle != nullptr ? handle->m_Ptr : nullptr));
}

void TextGenerator_Init(managed::Object* self)
{
    SetNativeHandleRecord<VelmoEngine::TextGenerator>(self, VELMO_NEW(TextGeneratorData, kMemDefault)(),
                                                      &DeleteData);
}

void TextGenerator_Dispose(managed::Object* self)
{
    ReleaseNativeHandleRecord<VelmoEngine::TextGenerator>(self, &DeleteData);
}

bool TextGenerator_Populate(managed::Object* self, const managed::String* text, managed::Object* font,
                            const VelmoEngine::Color* color, int32_t fontSize, int32_t fontStyle, bool richText,
                            int32_t wrapMode, int32_t textAnchor, const VelmoEngine::Vector2* extents,
                            const VelmoEngine::Vector2* pivot)
{
    // The record is resolved before the arguments are converted, so a generator without one raises
    // first.
    TextGeneratorData& data = Data(self);
    // Held in a local because Populate receives its c_str() pointer, which has to stay valid for
    // the whole call.
    const EngineString utf8 = BindingStringArgument(text);
    const ColorRGBA32 color32(ColorRGBAf(CheckNotNull(color)->r, color->g, color->b, color->a));
    const Vector2f box(CheckNotNull(extents)->x, extents->y);
    const Vector2f at(CheckNotNull(pivot)->x, pivot->y);
    data.Populate(utf8.c_str(), ScriptingObjectToObject<Font>(font), color32, fontSize, fontStyle, richText, wrapMode,
                  textAnchor, box, at);
    // Read after Populate, so the script gets the outcome of this call and not of an earlier one.
    return data.valid;
}

void TextGenerator_get_rectExtents(managed::Object* self, VelmoEngine::Rect* value)
{
    // The rectangle starts at (0, 0) and takes its size from the record; the record is checked
    // before the output pointer.
    const TextGeneratorData& data = Data(self);
    *CheckNotNull(value) = VelmoEngine::Rect(0.0f, 0.0f, data.rectWidth, data.rectHeight);
}

int32_t TextGenerator_get_vertexCount(managed::Object* self)
{
    return Data(self).GetVertexCount();
}

int32_t TextGenerator_get_characterCount(managed::Object* self)
{
    return Data(self).GetCharacterCount();
}

int32_t TextGenerator_get_lineCount(managed::Object* self)
{
    return Data(self).GetLineCount();
}

// The first min(count, array length) records into a managed array of the
// record's class; another object or null raises NullReferenceException.
template<class Managed, class Native>
int32_t CopyOut(managed::Object* destination, const dynamic_array<Native>& records, int count)
{
    // The cast demands the exact element type, since memcpy converts nothing: an array of
    // UILineInfo passed for vertices becomes null here and raises.
    auto* array = CheckNotNull(dynamic_cast<managed::Array<Managed>*>(destination));
    // With 8 records and an array of 5, n is 5; with 4 records and an array of 10, n is 4 and the
    // last six elements keep their values. A negative count becomes 0. The count must not exceed
    // records.size(), which is not compared here.
    const int32_t n = std::max(0, std::min<int32_t>(count, array->GetLength()));
    if (n > 0)
        std::memcpy(static_cast<void*>(array->begin()), records.data(), size_t(n) * sizeof(Native));
    // The script learns from this how many elements were written, which can be fewer than the
    // generator holds.
    return n;
}

int32_t TextGenerator_GetVerts(managed::Object* self, managed::Object* vertices)
{
    const TextGeneratorData& data = Data(self);
    return CopyOut<VelmoEngine::UIVertex>(vertices, data.vertices, data.GetVertexCount());
}

int32_t TextGenerator_GetCharacters(managed::Object* self, managed::Object* characters)
{
    const TextGeneratorData& data = Data(self);
    return CopyOut<VelmoEngine::UICharInfo>(characters, data.characters, data.GetCharacterCount());
}

int32_t TextGenerator_GetLines(managed::Object* self, managed::Object* lines)
{
    const TextGeneratorData& data = Data(self);
    return CopyOut<VelmoEngine::UILineInfo>(lines, data.lines, data.GetLineCount());
}
} // namespace

void RegisterTextGeneratorBindings()
{
    VELMO_BIND(TextGenerator, Init, &TextGenerator_Init);
    VELMO_BIND(TextGenerator, Dispose, &TextGenerator_Dispose);
    // The second argument is the script-side name and has to match the call declared there, even
    // where the C++ function is named differently.
    VELMO_BIND(TextGenerator, INTERNAL_CALL_Populate_Internal, &TextGenerator_Populate);
    VELMO_BIND(TextGenerator, get_rectExtents, &TextGenerator_get_rectExtents);
    VELMO_BIND(TextGenerator, get_vertexCount, &TextGenerator_get_vertexCount);
    VELMO_BIND(TextGenerator, GetVerts, &TextGenerator_GetVerts);
    VELMO_BIND(TextGenerator, get_characterCount, &TextGenerator_get_characterCount);
    VELMO_BIND(TextGenerator, GetCharacters, &TextGenerator_GetCharacters);
    VELMO_BIND(TextGenerator, get_lineCount, &TextGenerator_get_lineCount);
    VELMO_BIND(TextGenerator, GetLines, &TextGenerator_GetLines);
}
