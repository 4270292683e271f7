/*
 * Turns texture data in engine formats into GL ES uploads at level 2 or 3, for 2D textures,
 * sub-rectangles, cube maps and 3D textures. An upload checks its sizes, asks Choose how the
 * format reaches GL, and lets BeginUpload report refusals and bind the texture on unit 0; the GL
 * calls that follow act on that binding, so they must come after it. Each level then goes out as
 * it is, converted by the blitter or decoded in software, through scratch memory that lives for
 * one upload. Whole-texture uploads end by registering their byte count with the GPU memory
 * registry; sub-data uploads do not. The plain binder at the top serves code without a device and
 * deletes the GL names it made.
 */
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/Image/ImageView.h"
#include "Runtime/GfxDevice/Image/TextureDecoders.h"

// How one format reaches GL on a device.
enum TextureUploadAction : int
{
    kTextureUploadRefused = 0, // "Format not supported: %u!"
    kTextureUploadAsIs = 1,
    kTextureUploadConverted = 2, // with the image blitter, into uploadFormat
    kTextureUploadDecoded = 3,   // software decoder, into RGBA32
};

// The defaults describe a refusal, so the choosers can return an untouched result for a format
// they can't handle. Code that uploads must look at action before it trusts the GL enumerations,
// which are 0 in that case.
struct TextureUploadFormat
{
    TextureUploadAction action = kTextureUploadRefused;
    int uploadFormat = 0;    // what GL receives: the source format, or the converted or decoded one
    bool compressed = false; // GL receives compressed data (glCompressedTex*)
    GLenum internalFormat = 0;
    GLenum format = 0; // 0 for compressed data
    GLenum type = 0;
};

namespace
{
// Level 2: GL format (also the internal format, GL_RGBA for BGRA32), its sRGB
// form, type and the fallback format (-1 none: RGBA32).
struct GLES2FormatRow
{
    GLenum format;
    GLenum srgbFormat;
    GLenum type;
    // Read only when format is 0 or the device lacks the format. Compressed rows must keep -1,
    // because the software decoder writes four bytes per pixel and its output has to be sent as
    // RGBA32.
    int fallback;
};

// The fallback here is 0, not -1, so ChooseGLES2 goes on to look up format 0 instead of RGBA32;
// the upload is refused when that row has no GL format either.
const GLES2FormatRow kNoGLES2Format = {0, 0, 0, 0};

// Besides ChooseGLES2, the level 3 table takes the GL format column from here for PVRTC and ATC,
// so a change to those rows reaches both levels.
GLES2FormatRow GetGLES2FormatRow(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, -1};
    case kTexFormatARGB4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, -1};
    case kTexFormatRGB24: return {GL_RGB, GL_SRGB_EXT, GL_UNSIGNED_BYTE, -1};
    case kTexFormatRGBA32: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE, -1};
    // A GL format of 0 forces the fallback whatever the device capabilities say.
    case kTexFormatARGB32: return {0, 0, 0, kTexFormatRGBA32};
    // The one row with both a GL format and a named fallback: half floats are sent as they are
    // where the device supports the format, and converted to RGBA32 elsewhere.
    case kTexFormatARGBFloat: return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_HALF_FLOAT_OES, kTexFormatRGBA32};
    case kTexFormatRGB565: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, -1};
    case kTexFormatBGR24: return {0, 0, 0, kTexFormatRGB24};
    case kTexFormatAlpha16: return {0, 0, 0, kTexFormatAlpha8};
    case kTexFormatDXT1: return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, -1};
    case kTexFormatDXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, -1};
    case kTexFormatDXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, -1};
    case kTexFormatRGBA4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, -1};
    case kTexFormatBGRA32: return {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, -1};
    case kTexFormatPVRTC_RGB2: return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, -1};
    case kTexFormatPVRTC_RGBA2:
        return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, -1};
    case kTexFormatPVRTC_RGB4: return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, -1};
    case kTexFormatPVRTC_RGBA4:
        return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, -1};
    case kTexFormatETC_RGB4: return {GL_ETC1_RGB8_OES, GL_ETC1_RGB8_OES, 0, -1};
    case kTexFormatATC_RGB4: return {GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, 0, -1};
    case kTexFormatATC_RGBA8: return {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, -1};
    default: return kNoGLES2Format;
    }
}

// Level 3: kind 0 none, 1 as is, 2 converted to convertTo, 3 compressed.
struct GLES3FormatRow
{
    int kind;
    GLenum internalFormat;
    GLenum srgbInternalFormat; // 0: the plain one
    GLenum format;
    GLenum type;
    int convertTo;
};

// Single formats are matched by the switch first, then runs of neighbouring formats by range. The
// ranges index arrays by distance from their first format, so the order of the format enumeration
// matters: inserting a value inside a run shifts the GL formats after it.
GLES3FormatRow GetGLES3FormatRow(int format)
{
    // Six block sizes serve both the RGB and the RGBA run, since the index is taken modulo 6: the
    // format 7 places after ASTC_RGB_4x4 gives index 1, the 5x5 block.
    static const GLenum kASTC[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                    GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                    GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    // Must stay in the order of the formats from EAC_R to ETC2_RGBA8; the format 4 places after
    // EAC_R, for example, becomes GL_COMPRESSED_RGB8_ETC2.
    static const GLenum kEACAndETC2[7] = {GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC,
                                          GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC,
                                          GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                                          GL_COMPRESSED_RGBA8_ETC2_EAC};
    switch (format)
    {
    case kTexFormatAlpha8: return {1, GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB4444: return {1, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case kTexFormatRGB24: return {1, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 0};
    case kTexFormatRGBA32: return {1, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatARGB32: return {2, 0, 0, 0, 0, kTexFormatRGBA32};
    case kTexFormatARGBFloat: return {1, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT, 0};
    case kTexFormatRGB565: return {1, GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case kTexFormatBGR24: return {2, 0, 0, 0, 0, kTexFormatRGB24};
    // Each 16-bit texel is sent as two byte channels, the first byte as luminance and the second
    // as alpha. On a little-endian machine the alpha a shader samples is therefore the high byte.
    case kTexFormatAlpha16: return {1, GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0};
    case kTexFormatDXT1:
        return {3, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0, 0};
    case kTexFormatDXT3:
        return {3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, 0};
    case kTexFormatDXT5:
        return {3, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, 0};
    case kTexFormatRGBA4444: return {1, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    // Level 3 has no BGRA upload (its internal format would be 0): converted.
    case kTexFormatBGRA32: return {2, 0, 0, 0, 0, kTexFormatRGBA32};
    // ETC2 decoders read ETC1 data unchanged, so ETC1 needs no extension format at this level.
    case kTexFormatETC_RGB4: return {3, GL_COMPRESSED_RGB8_ETC2, 0, 0, 0, 0};
    case 37: return {2, 0, 0, 0, 0, kTexFormatRGBA32};
    default: break;
    }
    // ETC_RGB4 has its own case above and does not get here. The sRGB column is 0, so these
    // formats keep their plain form even when sRGB is asked for. A format added inside this range
    // needs a level 2 row, or its internal format would be 0.
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8)
        return {3, GetGLES2FormatRow(format).format, 0, 0, 0, 0};
    if (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8)
        return {3, kEACAndETC2[format - kTexFormatEAC_R], 0, 0, 0, 0};
    if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        return {3, kASTC[(format - kTexFormatASTC_RGB_4x4) % 6], 0, 0, 0, 0};
    return {0, 0, 0, 0, 0, 0};
}

// Takes the format itself when the table and the device both have it, otherwise its fallback.
// ARGB32 has no GL format, so it becomes RGBA32 and is converted; DXT5 on a device without it has
// fallback -1, becomes RGBA32 too, but is decoded because its source is compressed.
TextureUploadFormat ChooseGLES2(const GraphicsCaps& caps, int format, bool srgb)
{
    TextureUploadFormat result;
    // The range test has to come before the capability array is indexed by format.
    if (format < 0 || format >= kTexFormatTotalCount)
        return result;
    const GLES2FormatRow row = GetGLES2FormatRow(format);
    int chosen = format;
    if (!row.format || !caps.supportsTextureFormat[format])
        chosen = row.fallback < 0 ? kTexFormatRGBA32 : row.fallback;
    // Set before the refusal below, because the level 2 error message prints this field.
    result.uploadFormat = chosen;
    const GLES2FormatRow used = GetGLES2FormatRow(chosen);
    if (!used.format)
        return result;
    const bool compressedSource = IsCompressedTextureFormat((TextureFormat)format);
    // RGBA32 has fallback -1 and so falls back to itself: it counts as taken as is even when the
    // capability table lacks it.
    result.action = chosen == format ? kTextureUploadAsIs
                                     : compressedSource ? kTextureUploadDecoded : kTextureUploadConverted;
    result.compressed = result.action == kTextureUploadAsIs && compressedSource;
    // Without the sRGB extensions the sRGB enumerations are refused (GL_INVALID_ENUM).
    const GLenum glFormat = srgb && caps.hasSRGBReadWrite ? used.srgbFormat : used.format;
    // ES 2 expects the internal format to equal the pixel format, so both come from glFormat.
    // BGRA32 is the exception, with GL_RGBA inside and GL_BGRA_EXT for the pixels.
    result.internalFormat = chosen == kTexFormatBGRA32 ? GL_RGBA : glFormat;
    if (!result.compressed)
    {
        result.format = glFormat;
        result.type = used.type;
    }
    return result;
}

// Consults the capability table for compressed formats only; uncompressed ones follow the table
// row alone. BGRA32, of kind 2, ends up with the GL formats of RGBA32, while an unsupported ASTC
// format is decoded to RGBA32.
TextureUploadFormat ChooseGLES3(const GraphicsCaps& caps, int format, bool srgb)
{
    TextureUploadFormat result;
    if (format < 0 || format >= kTexFormatTotalCount)
        return result;
    const GLES3FormatRow row = GetGLES3FormatRow(format);
    if (row.kind == 0)
        return result;
    result.uploadFormat = format;
    if (row.kind == 3)
    {
        if (caps.supportsTextureFormat[format])
        {
            result.action = kTextureUploadAsIs;
            result.compressed = true;
            result.internalFormat = srgb && row.srgbInternalFormat ? row.srgbInternalFormat : row.internalFormat;
            return result;
        }
        result.action = kTextureUploadDecoded;
        result.uploadFormat = kTexFormatRGBA32;
        // No capability test is needed as at level 2, since GL_SRGB8_ALPHA8 is part of core ES 3.
        result.internalFormat = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
        result.format = GL_RGBA;
        result.type = GL_UNSIGNED_BYTE;
        return result;
    }
    GLES3FormatRow used = row;
    result.action = kTextureUploadAsIs;
    if (row.kind == 2)
    {
        result.action = kTextureUploadConverted;
        result.uploadFormat = row.convertTo;
        // The lookup goes one step only, so convertTo must name a row of kind 1. Pointing it at
        // another converted format would leave the GL formats at 0.
        used = GetGLES3FormatRow(row.convertTo);
    }
    result.internalFormat = srgb && used.srgbInternalFormat ? used.srgbInternalFormat : used.internalFormat;
    result.format = used.format;
    result.type = used.type;
    return result;
}

GLenum TextureTarget(int dimension)
{
    switch (dimension)
    {
    case 3: return GL_TEXTURE_3D;
    case 4: return GL_TEXTURE_CUBE_MAP;
    default: return GL_TEXTURE_2D;
    }
}

// Needs a positive multiple and a value that isn't negative: RoundUp(5, 4) is (5 + 3) / 4 * 4 = 8,
// and RoundUp(8, 4) stays 8.
int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// The size a level is decoded at: raised to the decoder's block and rounded to
// it. PVRTC 2 bpp data covers 16x8 pixels at least, so its height is raised
// to 8 only (16 would read past the level).
void GetDecodedSize(int format, int width, int height, int& decodedWidth, int& decodedHeight)
{
    // With a block of 4, a 5x3 level is decoded at 8x4. A 4x4 level of PVRTC 2 bpp with a block of
    // 16 is decoded at 16x8.
    const int block = GetDecompressionBlockSize((TextureFormat)format);
    const int blockHeight = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2 ? 8 : block;
    decodedWidth = RoundUp(width > block ? width : block, block);
    decodedHeight = RoundUp(height > blockHeight ? height : blockHeight, blockHeight);
}

// One upload's scratch, zero-filled, made for the first (largest) level.
UInt8* GetScratch(std::vector<UInt8>& scratch, size_t size)
{
    // The buffer grows but never shrinks, and it is zeroed only when it grows, so later levels
    // find the pixels of earlier ones in it. Growing also invalidates pointers handed out before,
    // hence one vector can back only one live image at a time.
    if (scratch.size() < size)
        scratch.assign(size, 0);
    return scratch.data();
}

// Halves once per level and stops at 1: size 5 gives 5, 2, 1, 1. The level must stay below the bit
// width of int, which the mip count check of the uploads ensures.
int LevelSize(int size, int level) { return size >> level > 1 ? size >> level : 1; }

// The bytes GL receives for one level of width × height.
int UploadedLevelBytes(const TextureUploadFormat& choice, int format, int width, int height)
{
    // A decoded level is counted at its block-rounded size in RGBA32: 2x2 pixels with a block of 4
    // count as 4 * 4 * 4 = 64 bytes. For the other actions uploadFormat gives the size, being the
    // source format when nothing is converted.
    if (choice.action == kTextureUploadDecoded)
    {
        int decodedWidth, decodedHeight;
        GetDecodedSize(format, width, height, decodedWidth, decodedHeight);
        return decodedWidth * decodedHeight * 4;
    }
    return ComputeImageByteSize(width, height, (TextureFormat)choice.uploadFormat);
}

// Refuses missing data, sizes whose byte counts could overflow and mip counts beyond the chain.
bool CheckUploadSize(const UInt8* data, int width, int height, int depth, int mipCount)
{
    if (!data)
    {
        ErrorString("Texture upload without data");
        return false;
    }
    // Allows 16 bytes per pixel, so that the int byte counts used later hold: 8192x8192 gives
    // 1073741824 and passes, 16384x16384 gives 4294967296 and is refused. The cast comes first to
    // make the product 64-bit.
    if (width < 1 || height < 1 || depth < 1 || (long long)width * height * depth * 16 > INT_MAX)
    {
        ErrorString(FormatString("Texture size %dx%dx%d cannot be uploaded", width, height, depth).c_str());
        return false;
    }
    const int levels = CalculateMipMapCount3D(width, height, depth);
    if (mipCount < 1 || mipCount > levels)
    {
        ErrorString(FormatString("Mip count %d is outside the 1 to %d levels of a %dx%dx%d texture", mipCount,
                                 levels, width, height, depth)
                        .c_str());
        return false;
    }
    return true;
}

// The data must hold every level it names.
bool CheckDataSize(int dataSize, int width, int height, int format, int mipCount)
{
    // In 64 bits: a chain may pass the int range that dataSize has.
    const SInt64 needed = CalculateMipMapOffset64(width, height, (TextureFormat)format, mipCount);
    // Longer data is accepted and the surplus ignored. The offset of the level after the last is
    // the size of the whole chain; for cube maps this is tested against one face.
    if (dataSize >= needed)
        return true;
    ErrorString(FormatString("Texture data of %d bytes is shorter than the %d levels of a %dx%d texture of format %d "
                             "(%lld bytes): upload refused",
                             dataSize, mipCount, width, height, format, (long long)needed)
                    .c_str());
    return false;
}

// Takes the family name from the format and prints nothing for families other than these four.
void PrintLevel2DecodeWarning(int format)
{
    const char* family = GetCompressionTypeString((TextureFormat)format);
    if (!strcmp(family, "PVRTC"))
        PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (!strcmp(family, "DXT"))
        PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (!strcmp(family, "ETC1"))
        PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (!strcmp(family, "ATC"))
        PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
}
} // namespace

// ---- Binder without a device ----

PlainTextureBinderGLES::~PlainTextureBinderGLES()
{
    // Without a loaded DeleteTextures entry point no GL call is made and the ids stay registered.
    while (!m_Made.empty() && gGL.DeleteTextures)
        DeleteTexture(m_Made.back());
}

GLuint PlainTextureBinderGLES::LookupTexture(TextureID texture)
{
    return TextureIDMap::Get().Find(texture);
}

// Id 0 stands for no texture and gives GL name 0, so binding it unbinds. A new name is only
// reserved here; GL fixes its target at the first bind, so a texture must keep being bound with
// the same dimension afterwards.
GLuint GetOrCreateGLTexture(TextureID texture)
{
    if (texture == 0)
        return 0;
    GLuint name = TextureIDMap::Get().Find(texture);
    if (name == 0)
    {
        gGL.GenTextures(1, &name);
        TextureIDMap::Get().Set(texture, name);
    }
    return name;
}

void PlainTextureBinderGLES::BindTextureOnUnit0(TextureID texture, int dimension)
{
    // Must run before GetOrCreateGLTexture, which fills the map and would make the texture look
    // known. Only ids that had no name yet are recorded, so the destructor leaves alone the names
    // made elsewhere.
    if (texture != 0 && TextureIDMap::Get().Find(texture) == 0)
        m_Made.push_back(texture);
    const GLuint name = GetOrCreateGLTexture(texture);
    gGL.ActiveTexture(GL_TEXTURE0);
    gGL.BindTexture(TextureTarget(dimension), name);
}

// Works for any registered id, also one this binder didn't make; the final erase then finds
// nothing. The id is taken by value, which matters because the destructor passes the last element
// of m_Made, the very list being erased from.
void PlainTextureBinderGLES::DeleteTexture(TextureID texture)
{
    const GLuint name = TextureIDMap::Get().Find(texture);
    if (name == 0)
        return;
    UnregisterGpuMemory(GetTextureGpuMemoryKey(texture), __FILE__, __LINE__);
    gGL.DeleteTextures(1, &name);
    TextureIDMap::Get().Remove(texture);
    m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), texture), m_Made.end());
}

// ---- Uploads ----

// Refusal and the once-per-upload console warnings, then the bind on unit 0;
// false when refused.
bool TextureUploaderGLES::BeginUpload(TextureID texture, int dimension, int format, const TextureUploadFormat& choice)
{
    if (choice.action == kTextureUploadRefused)
    {
        // Level 3 reports the source format, level 2 the format that was finally looked up, which
        // may be the fallback.
        ErrorString(FormatString("Format not supported: %u!", (unsigned)(m_Level == 3 ? format : choice.uploadFormat))
                        .c_str());
        return false;
    }
    // Reported as an error, yet the upload continues: PrepareLevelPixels clears its target before
    // converting, so GL gets zeros instead of leftover scratch.
    if (choice.action == kTextureUploadConverted && GetBlitterFormat((TextureFormat)format).kind == 0)
        ErrorString(FormatString("Texture format %d has no pixel layout to convert from: zeros are uploaded as format "
                                 "%d",
                                 format, choice.uploadFormat)
                        .c_str());
    if (m_Level == 3)
    {
        if (choice.action == kTextureUploadDecoded)
            PrintConsole("WARNING: %s compressed texture format not supported, decompressing!\n",
                         GetCompressionTypeString((TextureFormat)format));
        else if (choice.action == kTextureUploadConverted)
            PrintConsole("WARNING: no native support for texture format %d, converting to %d!\n", format,
                         choice.uploadFormat);
    }
    else if (choice.action == kTextureUploadDecoded)
        PrintLevel2DecodeWarning(format);
    // Comes after the refusal, so a refused format leaves the GL bindings and the unpack state as
    // they were.
    m_Binder.BindTextureOnUnit0(texture, dimension);
    // Rows are packed without padding. With GL's default alignment of 4, an RGB24 row of 3 pixels,
    // 9 bytes long, would be read as 12 and shear the image.
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

// The choice for format on this device; colour spaces 1 and 2 pick the sRGB
// forms where the tables have them.
TextureUploadFormat TextureUploaderGLES::Choose(int format, int colorSpace) const
{
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    return m_Level == 3 ? ChooseGLES3(m_Caps, format, srgb) : ChooseGLES2(m_Caps, format, srgb);
}

void TextureUploaderGLES::FlushIfNeeded()
{
    if (m_Caps.flushAfterTextureUpload)
        gGL.Flush();
}

// Decodes or converts one width × height image of format into the scratch as
// choice says; answers the pixels GL gets (the source when taken as is). A
// failed decode names its level, or the sub-data when level is -1.
static const UInt8* PrepareLevelPixels(const UInt8* source, int width, int height, int format,
                                       const TextureUploadFormat& choice, std::vector<UInt8>& scratch, int level)
{
    // No copy is made, so the answer points into the caller's data and the scratch stays
    // untouched. In the other cases it points into the scratch and holds only until the next call
    // with the same vector.
    if (choice.action == kTextureUploadAsIs)
        return source;
    if (choice.action == kTextureUploadConverted)
    {
        const TextureFormat target = (TextureFormat)choice.uploadFormat;
        const int bytes = ComputeImageByteSize(width, height, target);
        UInt8* pixels = GetScratch(scratch, bytes);
        // Needed even though new scratch is zeroed: a smaller level reuses the buffer of a larger
        // one, and whatever the conversion doesn't write would show the old pixels.
        memset(pixels, 0, bytes);
        const ImageView destination(width, height, ComputeRowByteSize(width, target), target, pixels);
        destination.CopyConverted(
            ImageView(width, height, ComputeRowByteSize(width, (TextureFormat)format), (TextureFormat)format,
                      const_cast<UInt8*>(source)),
            0);
        return pixels;
    }
    // The decoder writes whole blocks, so a 5x3 level with a block of 4 comes out as 8x4 with rows
    // of 32 bytes. The loop at the end packs them to 20 bytes: row 1 moves from offset 32 to 20,
    // row 2 from 64 to 40. Going from the top down means no row is overwritten before it is moved,
    // and memmove allows for the overlap.
    int decodedWidth, decodedHeight;
    GetDecodedSize(format, width, height, decodedWidth, decodedHeight);
    const int bytes = decodedWidth * decodedHeight * 4;
    UInt8* pixels = GetScratch(scratch, bytes);
    const int sourceBytes = ComputeImageByteSize(width, height, (TextureFormat)format);
    if (!DecompressPVRTCAndETC2((TextureFormat)format, decodedWidth, decodedHeight, source, sourceBytes, decodedWidth,
                                decodedHeight, pixels))
    {
        ErrorString(level < 0 ? "Decompressing texture data failed!"
                              : FormatString("Decompressing level %d failed!", level).c_str());
        // A failed decode doesn't stop the upload: the level is sent as transparent black, without
        // whatever the decoder had written so far.
        memset(pixels, 0, bytes);
    }
    // GL gets the level's real size from tight rows.
    for (int row = 1; row < height && decodedWidth != width; ++row)
        memmove(pixels + row * width * 4, pixels + row * decodedWidth * 4, width * 4);
    return pixels;
}

// glLevel is the level GL stores, sourceLevel the one in the caller's chain. They differ once
// levels are skipped, and sourceLevel serves only the decode error message.
void TextureUploaderGLES::SendLevel(GLenum target, int glLevel, const UInt8* source, int width, int height, int format,
                                    const TextureUploadFormat& choice, std::vector<UInt8>& scratch, int sourceLevel)
{
    if (choice.compressed)
    {
        gGL.CompressedTexImage2D(target, glLevel, choice.internalFormat, width, height, 0,
                                 ComputeImageByteSize(width, height, (TextureFormat)format), source);
        return;
    }
    const UInt8* pixels = PrepareLevelPixels(source, width, height, format, choice, scratch, sourceLevel);
    gGL.TexImage2D(target, glLevel, choice.internalFormat, width, height, 0, choice.format, choice.type, pixels);
}

// Sends the levels from skipMipLevels on (level 2 2D uploads also drop levels
// above the maximum texture size); answers the levels sent. Registers nothing.
int TextureUploaderGLES::SendChain(GLenum target, const UInt8* data, int width, int height, int format, int mipCount,
                                   const TextureUploadFormat& choice, int skipMipLevels,
                                   std::vector<UInt8>& scratch)
{
    // Sent levels are renumbered from 0. At level 2, a 4096x4096 chain of 13 levels on a device
    // limited to 2048 loses its first level; the 2048 one becomes GL level 0 and 12 are sent.
    // Skipping and dropping overlap rather than add up: skipping 1 level here gives the same
    // result. Cube faces have another target, so they are never dropped for size.
    const bool dropTooLarge = m_Level == 2 && target == GL_TEXTURE_2D;
    int sent = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        const int levelWidth = LevelSize(width, level);
        const int levelHeight = LevelSize(height, level);
        const bool tooLarge = levelWidth > m_Caps.maxTextureSize || levelHeight > m_Caps.maxTextureSize;
        if (level >= skipMipLevels && !(dropTooLarge && tooLarge))
            SendLevel(target, sent++, data, levelWidth, levelHeight, format, choice, scratch, level);
        FlushIfNeeded();
        // Advances for unsent levels as well, and by the size in the source format, since the
        // chain lies in the caller's data unconverted.
        data += ComputeImageByteSize(levelWidth, levelHeight, (TextureFormat)format);
    }
    return sent;
}

void TextureUploaderGLES::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize,
                                          int width, int height, int format, int mipCount, UInt32 uploadFlags,
                                          int skipMipLevels, int colorSpace)
{
    (void)uploadFlags;
    if (dimension != 2)
    {
        ErrorString(FormatString("Incorrect texture dimension! (dimension = %d)", dimension).c_str());
        return;
    }
    // The size check goes first because it bounds the dimensions and the mip count that the data
    // check computes with.
    if (!CheckUploadSize(data, width, height, 1, mipCount) || !CheckDataSize(dataSize, width, height, format, mipCount))
        return;
    const TextureUploadFormat choice = Choose(format, colorSpace);
    if (!BeginUpload(texture, 2, format, choice))
        return;
    // Clamped to 0 to mipCount - 1 so that skipping alone always leaves the smallest level: with 5
    // levels, a request to skip 9 skips 4.
    const int skip = skipMipLevels < 0 ? 0 : skipMipLevels < mipCount - 1 ? skipMipLevels : mipCount - 1;
    std::vector<UInt8> scratch;
    // The count sent also sets GL_TEXTURE_MAX_LEVEL below where that is available, so a chain that
    // stops before 1x1 still counts as complete. It can be 0 only at level 2, when all the levels
    // not skipped exceed the maximum size.
    const int sent = SendChain(GL_TEXTURE_2D, data, width, height, format, mipCount, choice, skip, scratch);
    if (sent == 0)
        ErrorString(FormatString("No level of the %dx%d texture fits the maximum texture size %d", width, height,
                                 m_Caps.maxTextureSize)
                        .c_str());
    else if (m_Level == 3 || m_Caps.hasMipMaxLevel)
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, sent - 1);

    // Level 2 counts the source chain; level 3 what GL received.
    SInt64 bytes = 0;
    // The level 3 sum starts at skip to match SendChain, which drops no oversized levels there. A
    // change to which levels are sent must be made in both places.
    if (m_Level == 2)
        bytes = CalculateMipMapOffset64(width, height, (TextureFormat)format, mipCount);
    else
        for (int level = skip; level < mipCount; ++level)
            bytes += UploadedLevelBytes(choice, format, LevelSize(width, level), LevelSize(height, level));
    RegisterTextureGpuMemory(texture, bytes, nullptr, __FILE__, __LINE__);
}

void TextureUploaderGLES::UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y,
                                                 int width, int height, int format, int colorSpace)
{
    // Returns before the bind, because binding an unknown id may create a name without storage,
    // which a sub-image call can't write to.
    if (m_Binder.LookupTexture(texture) == 0)
        return;
    // Neither the size of the stored level nor the length of the data is known here. The caller
    // must keep the rectangle inside the level and supply all its bytes. mipLevel is GL's number:
    // after an upload that skipped one level, source level 1 is level 0 here.
    if (!data || mipLevel < 0 || x < 0 || y < 0 || width < 1 || height < 1 || (long long)width * height * 16 > INT_MAX)
    {
        ErrorString(FormatString("Texture sub-data %dx%d at (%d, %d) of level %d cannot be uploaded", width, height, x,
                                 y, mipLevel)
                        .c_str());
        return;
    }
    // Format and colour space should be those of the full upload, so that the same choice comes
    // out and the GL format fits the texture's storage.
    const TextureUploadFormat choice = Choose(format, colorSpace);
    if (!BeginUpload(texture, 2, format, choice))
        return;
    if (choice.compressed)
        gGL.CompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, choice.internalFormat,
                                    ComputeImageByteSize(width, height, (TextureFormat)format), data);
    else
    {
        std::vector<UInt8> scratch;
        const UInt8* pixels = PrepareLevelPixels(data, width, height, format, choice, scratch, -1);
        gGL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, choice.format, choice.type, pixels);
    }
    FlushIfNeeded();
}

void TextureUploaderGLES::UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size,
                                            int format, int mipCount, UInt32 uploadFlags, int colorSpace)
{
    (void)uploadFlags;
    if (!CheckUploadSize(data, size, size, 1, mipCount) || !CheckDataSize(faceDataSize, size, size, format, mipCount))
        return;
    const TextureUploadFormat choice = Choose(format, colorSpace);
    if (!BeginUpload(texture, 4, format, choice))
        return;
    std::vector<UInt8> scratch;
    // Faces lie faceDataSize bytes apart, even if their chains are shorter, and go to GL's
    // consecutive face targets: +X, -X, +Y, -Y, +Z, -Z. The cast keeps the offset from overflowing
    // int. Nothing is skipped or dropped, so each face sends mipCount levels, as the maximum level
    // below assumes.
    for (int face = 0; face < 6; ++face)
        SendChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, data + (size_t)face * faceDataSize, size, size, format,
                  mipCount, choice, 0, scratch);
    if (m_Level == 3)
        gGL.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);

    SInt64 faceBytes = 0;
    for (int level = 0; level < mipCount; ++level)
        faceBytes += m_Level == 2 ? ComputeImageByteSize(LevelSize(size, level), LevelSize(size, level),
                                                         (TextureFormat)format)
                                  : UploadedLevelBytes(choice, format, LevelSize(size, level), LevelSize(size, level));
    // Six faces may pass the registry's int.
    RegisterTextureGpuMemory(texture, faceBytes * 6, nullptr, __FILE__, __LINE__);
}

void TextureUploaderGLES::UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth,
                                          int format, int mipCount)
{
    if (m_Level != 3)
    {
        ErrorString("3D textures are not supported by OpenGLES!");
        return;
    }
    // There is no data size to check against, so the caller must supply each level in full, with
    // its depth slices one after another.
    if (!CheckUploadSize(data, width, height, depth, mipCount))
        return;
    // Colour space 0 means that 3D textures take the plain formats, never the sRGB ones.
    const TextureUploadFormat choice = Choose(format, 0);
    // Catches formats the device would take compressed as well as those it would need decoded. A
    // refused format passes through to BeginUpload, which reports it.
    if (choice.action == kTextureUploadDecoded || choice.compressed)
    {
        ErrorString("Compressed 3D textures are not supported!");
        // The texture is still entered in the registry, with 0 bytes, although GL received
        // nothing.
        RegisterTextureGpuMemory(texture, 0, nullptr, __FILE__, __LINE__);
        return;
    }
    if (!BeginUpload(texture, 3, format, choice))
        return;
    // Two buffers are needed: slice holds the one slice being converted, scratch collects the
    // whole level. With a single vector, clearing the target for each slice would wipe the slices
    // already collected at its start.
    std::vector<UInt8> scratch, slice;
    SInt64 bytes = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // Depth halves along with width and height: an 8x8x4 texture has levels 8x8x4, 4x4x2,
        // 2x2x1 and 1x1x1.
        const int w = LevelSize(width, level), h = LevelSize(height, level), d = LevelSize(depth, level);
        const int sliceBytes = ComputeImageByteSize(w, h, (TextureFormat)format);
        const UInt8* pixels = data;
        if (choice.action == kTextureUploadConverted)
        {
            const int convertedSlice = ComputeImageByteSize(w, h, (TextureFormat)choice.uploadFormat);
            UInt8* converted = GetScratch(scratch, (size_t)convertedSlice * d);
            for (int z = 0; z < d; ++z)
                memcpy(converted + (size_t)z * convertedSlice,
                       PrepareLevelPixels(data + (size_t)z * sliceBytes, w, h, format, choice, slice, level),
                       convertedSlice);
            pixels = converted;
        }
        gGL.TexImage3D(GL_TEXTURE_3D, level, choice.internalFormat, w, h, d, 0, choice.format, choice.type, pixels);
        // Counts what GL received: uploadFormat is the converted format, or the source format when
        // the data is taken as is.
        bytes += SInt64(ComputeImageByteSize(w, h, (TextureFormat)choice.uploadFormat)) * d;
        FlushIfNeeded();
        // Steps by the source slice size, not the converted one, since data still points into the
        // caller's chain.
        data += (size_t)sliceBytes * d;
    }
    gGL.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    RegisterTextureGpuMemory(texture, bytes, nullptr, __FILE__, __LINE__);
}
