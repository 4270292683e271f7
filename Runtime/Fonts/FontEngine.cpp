#include "Runtime/Fonts/FontEngine.h"
#include <cmath>
#include <cstring>
#include <utility>
#include FT_BITMAP_H
#include FT_MODULE_H
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Fonts/Font.h"

namespace
{
FT_Library s_Library = nullptr;
bool s_Started = false;
FT_Bitmap s_ConversionBitmap;
bool s_HasConversionBitmap = false;
size_t s_LiveBlocks = 0;
// Each library's memory record (FreeType keeps its own copy private).
std::vector<std::pair<FT_Library, FT_Memory>> s_LibraryRecords;

void* FontAlloc(FT_Memory, long size)
{
    void* block = VELMO_MALLOC(kMemFont, static_cast<size_t>(size));
    if (block != nullptr)
        ++s_LiveBlocks;
    return block;
}

void FontFree(FT_Memory, void* block)
{
    if (block == nullptr)
        return;
    --s_LiveBlocks;
    VELMO_FREE(kMemFont, block);
}

void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    if (block == nullptr)
        return FontAlloc(nullptr, newSize);
    return VELMO_REALLOC(kMemFont, block, static_cast<size_t>(newSize));
}

const FT_MemoryRec_ s_MemoryRecord = {nullptr, &FontAlloc, &FontFree, &FontRealloc};
} // namespace

UInt32 FontStyleFromFaceFlags(FT_Long styleFlags)
{
    UInt32 style = 0;
    if (styleFlags & FT_STYLE_FLAG_BOLD)
        style |= kFontStyleBold;
    if (styleFlags & FT_STYLE_FLAG_ITALIC)
        style |= kFontStyleItalic;
    return style;
}

const FT_MemoryRec_& GetFontEngineMemoryRecord() { return s_MemoryRecord; }
size_t GetFreeTypeLiveBlockCount() { return s_LiveBlocks; }
FT_Library GetFreeTypeLibrary() { return s_Library; }
bool IsFontEngineStarted() { return s_Started; }

int InitFreeTypeLibrary(FT_Library& library, const FT_MemoryRec_& memory)
{
    library = nullptr;
    FT_Memory record = static_cast<FT_Memory>(
        MallocWithLabel(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (record == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Unimplemented_Feature;
    }
    *record = memory;
    const FT_Error error = FT_New_Library(record, &library);
    if (error != 0)
    {
        library = nullptr;
        VELMO_FREE(kMemFont, record);
        return error;
    }
    FT_Add_Default_Modules(library);
    s_LibraryRecords.emplace_back(library, record);
    return 0;
}

int DoneFreeTypeLibrary(FT_Library library)
{
    if (library == nullptr)
        return 0;
    FT_Memory record = nullptr;
    for (size_t i = 0; i < s_LibraryRecords.size(); ++i)
        if (s_LibraryRecords[i].first == library)
        {
            record = s_LibraryRecords[i].second;
            s_LibraryRecords.erase(s_LibraryRecords.begin() + i);
            break;
        }
    FT_Done_Library(library);
    if (record != nullptr)
        VELMO_FREE(kMemFont, record);
    return 0;
}

void InitializeFontEngine()
{
    if (s_Started)
        return;
    CreateSystemFontContainers();
    if (InitFreeTypeLibrary(s_Library, s_MemoryRecord) != 0)
        ErrorString("Could not initialize FreeType");
    s_Started = true;
}

void CleanupFontEngine()
{
    if (s_HasConversionBitmap)
    {
        FT_Bitmap_Done(s_Library, &s_ConversionBitmap);
        s_HasConversionBitmap = false;
    }
    if (s_Started)
    {
        DoneFreeTypeLibrary(s_Library);
        s_Library = nullptr;
        s_Started = false;
    }
    DestroySystemFontContainers();
}

FT_Int32 GetFreeTypeLoadFlags(int renderingMode)
{
    switch (renderingMode)
    {
        case kFontRenderingSmooth:
        case kFontRenderingOSDefault:
            return FT_LOAD_NO_HINTING;
        case kFontRenderingHintedSmooth:
            return FT_LOAD_DEFAULT;
        case kFontRenderingHintedRaster:
            return FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

void CloseFontFaces(FontFaceTable& faces)
{
    // Without the library its faces are gone with it.
    if (s_Library != nullptr)
        for (auto& entry : faces)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    faces.clear();
}

namespace
{
// Stores face under key, closing a different face the key held.
void StoreFace(FontFaceTable& faces, const FontFaceKey& key, FT_Face face)
{
    FT_Face& slot = faces[key];
    if (slot != nullptr && slot != face)
        FT_Done_Face(slot);
    slot = face;
}

FT_Face OpenMemoryFace(const dynamic_array<UInt8>& data)
{
    if (s_Library == nullptr || data.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_Library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0)
        return nullptr;
    return face;
}
} // namespace

void Font::LoadFontFromMemory()
{
    if (m_FontData.empty())
        return;
    FT_Face face = OpenMemoryFace(m_FontData);
    if (face == nullptr)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    const EngineString family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const UInt32 style = FontStyleFromFaceFlags(face->style_flags);
    StoreFace(m_FaceTable, FontFaceKey(family, style), face);
    // A bold or italic face is also found under the normal style.
    if (style != 0)
        if (FT_Face normal = OpenMemoryFace(m_FontData))
            StoreFace(m_FaceTable, FontFaceKey(family, 0), normal);
}

void Font::EnterFacesUnderNames()
{
    for (const EngineString& name : m_FontNames)
    {
        const FontFaceKey key(name, 0);
        if (m_FaceTable.count(key) != 0)
            continue;
        if (FT_Face face = OpenMemoryFace(m_FontData))
            m_FaceTable[key] = face;
    }
}

const UInt8* Font::RenderGlyph(UInt32 code, int size, UInt32 style, unsigned& width, unsigned& rows, int& pitch,
                               Rectf& vert, float& advance)
{
    if (size == 0)
        size = m_FontSize;
    FT_Face face = ResolveFontFace(m_FaceTable, m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
        if (Font* builtin = GetBuiltinFont())
            face = ResolveFontFace(builtin->m_FaceTable, m_FontNames, builtin->m_FallbackFonts, style, code);
    if (face == nullptr)
        return nullptr;

    // A style the face lacks is made: bold by widening, italic by slanting.
    const UInt32 faceStyle = FontStyleFromFaceFlags(face->style_flags);
    FT_Matrix transform;
    transform.xx = (style & kFontStyleBold) && !(faceStyle & kFontStyleBold) ? 0x14000 : 0x10000;
    transform.xy = (style & kFontStyleItalic) && !(faceStyle & kFontStyleItalic) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    FT_Set_Transform(face, &transform, nullptr);

    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 72, 72) != 0)
        return nullptr;
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0)
        return nullptr;
    const FT_Int32 loadFlags = GetFreeTypeLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>(FT_LOAD_TARGET_MODE(loadFlags))) != 0)
        return nullptr;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_HasConversionBitmap)
        {
            FT_Bitmap_New(&s_ConversionBitmap);
            s_HasConversionBitmap = true;
        }
        if (FT_Bitmap_Convert(s_Library, bitmap, &s_ConversionBitmap, 4) != 0)
            return nullptr;
        bitmap = &s_ConversionBitmap;
        if (s_ConversionBitmap.num_grays != 256 && s_ConversionBitmap.num_grays > 1)
        {
            const float scale = (1.0f / static_cast<float>(s_ConversionBitmap.num_grays - 1)) * 255.0f;
            const size_t bytes = size_t(s_ConversionBitmap.rows) * size_t(std::abs(s_ConversionBitmap.pitch));
            for (size_t i = 0; i < bytes; ++i)
                s_ConversionBitmap.buffer[i] = static_cast<UInt8>(static_cast<float>(s_ConversionBitmap.buffer[i]) * scale);
        }
    }

    width = bitmap->width;
    rows = bitmap->rows;
    pitch = bitmap->pitch;
    vert = Rectf(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - m_Ascent,
                 static_cast<float>(bitmap->width), -static_cast<float>(bitmap->rows));
    advance = static_cast<float>(std::floor(static_cast<double>(slot->metrics.horiAdvance) * 0.015625 + 0.5));
    if (size_t(width) * size_t(rows) == 0)
        return nullptr;
    return bitmap->buffer;
}
