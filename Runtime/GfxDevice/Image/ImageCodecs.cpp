/*
 * Turns images into PNG or JPEG bytes and back through libpng and libjpeg. The encoders convert
 * the source into a temporary image in a layout the library accepts, then append the file to a
 * byte array through write callbacks. The decoders feed the library from memory through read
 * callbacks and resize the caller's image when its size or format differs. A library error jumps
 * back to the setjmp of the function driving the codec, which frees the library's state and
 * answers false. A failed encode cuts the output back to its earlier length, but a failed decode
 * may leave the image resized or partly filled.
 */
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// The codec calls below longjmp out of errors: the functions that hold a
// jump target keep no locals with destructors, and free by hand.

namespace
{
// Grows the array by count and copies the bytes behind what was there. The old size is read first
// because the resize changes it, and the address is taken afterwards because the resize may move
// the storage.
void Append(dynamic_array<UInt8>& output, const void* bytes, size_t count)
{
    const size_t at = output.size();
    output.resize_uninitialized(at + count);
    memcpy(output.data() + at, bytes, count);
}

// ---- PNG ----

void PngWrite(png_structp png, png_bytep bytes, png_size_t count)
{
    Append(*(dynamic_array<UInt8>*)png_get_io_ptr(png), bytes, count);
}

// The bytes are already in the array, so there is nothing to flush. The function still has to
// exist: given a null flush callback, libpng installs its stdio one, which would treat the array
// pointer as a FILE.
void PngFlush(png_structp) {}

// Expects the image in the 8-bit layout colorType names, three bytes per pixel for RGB and four
// for RGBA, since rows go to libpng untransformed. EncodeToPNG prepares such an image.
bool WritePNG(const Image& image, int colorType, dynamic_array<UInt8>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Remembered before the jump target is set and not changed after it, so its value is still
    // defined when an error jumps back and the partial file must be cut off. Bytes the caller
    // already had in output survive.
    const size_t start = output.size();
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        output.resize_uninitialized(start);
        return false;
    }
    output.reserve(start + 4096);
    png_set_write_fn(png, &output, PngWrite, PngFlush);
    // Level 1 is zlib's fastest compression, at the price of a larger file.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, image.GetWidth(), image.GetHeight(), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // libpng takes the top row first, which is the last one in the image, so the loop counts down.
    // With a height of 4 it writes rows 3, 2, 1, 0.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetData() + (size_t)y * image.GetRowBytes());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return output.size() > start;
}

// Read position in the PNG bytes, which it does not own. PngRead moves next forward and left down
// by the same count, so next + left stays the end of the data.
struct PngReader
{
    const UInt8* next;
    size_t left;
};

// Reading past the data is a read error, as the library's file reader has it.
void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngReader* reader = (PngReader*)png_get_io_ptr(png);
    // png_error does not return, so a short read copies nothing and ends in ReadPNG's cleanup.
    if (count > reader->left)
        png_error(png, "Read Error");
    memcpy(out, reader->next, count);
    reader->next += count;
    reader->left -= count;
}

// Replaces libpng's default handler, which would print warnings to stderr.
void PngIgnoreWarning(png_structp, png_const_charp) {}

// Whether a gAMA chunk comes before the image data. libpng reports the gamma
// an sRGB chunk (or an ICC profile it takes for sRGB) implies as the file's
// gamma too, and those files must not be corrected.
bool HasGammaChunk(const UInt8* data, size_t size)
{
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte CRC, so a 13-byte header chunk at 8 leads to the next one at 8 + 12 + 13 = 33. The
    // subtraction is unsigned and needs at <= size: DecodePNGToImage ensures this for the start by
    // refusing fewer than 8 bytes, and the checks in the loop ensure it for each step.
    for (size_t at = 8; size - at >= 8;)
    {
        const png_uint_32 length = png_get_uint_32(data + at);
        const UInt8* type = data + at + 4;
        if (memcmp(type, "gAMA", 4) == 0)
            return true;
        // Past the header chunks, or a chunk (with its CRC) running off the end.
        if (memcmp(type, "IDAT", 4) == 0 || length > size - at - 8 || size - at - 8 - length < 4)
            return false;
        at += 12 + (size_t)length;
    }
    return false;
}

// No texture is larger than this per side (InitTexture's limit); a header
// asking for more is refused before anything is allocated for it.
constexpr unsigned kMaxDecodedSide = 10000;

// The limit itself passes: 10000 x 10000 is accepted, 10001 x 1 is refused with an error in the
// log. Both decoders call this right after reading the header, and each then does its own cleanup.
bool IsDecodableSize(unsigned width, unsigned height, const char* kind)
{
    if (width <= kMaxDecodedSide && height <= kMaxDecodedSide)
        return true;
    char text[160];
    snprintf(text, sizeof(text), "%s image of %u x %u is larger than a texture can be (%u per side)", kind, width,
             height, kMaxDecodedSide);
    ErrorString(text);
    return false;
}

// ---- JPEG ----

struct JpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Sends the library's formatted text to the log instead of stderr. Warnings and fatal errors both
// come through here.
void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    WarningString(text);
}

// libjpeg does not expect error_exit to return, so after logging the message control goes back to
// the setjmp in WriteJPG or ReadJPG. That function must still be running, since the jump buffer
// lives in its frame.
void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(((JpegErrorManager*)cinfo->err)->jump, 1);
}

// The error manager whose exit jumps back to the caller's setjmp.
jpeg_error_mgr* InitJpegErrors(JpegErrorManager& errors)
{
    // Fills in the library's defaults, so the two overrides have to follow it.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.output_message = JpegOutputMessage;
    return &errors.pub;
}

constexpr int kJpegBufferSize = 65535;

// Collects compressed bytes in a fixed buffer and passes each full one to append. As libjpeg sees
// only cinfo->dest, pub has to be the first member for the callbacks' casts to work. The struct
// owns neither the buffer nor the output.
struct JpegMemoryDestination
{
    jpeg_destination_mgr pub;
    UInt8* buffer;
    int bufferSize;
    int pending;
    size_t* total;
    int flushes;
    dynamic_array<UInt8>* output;
    void (*append)(dynamic_array<UInt8>& output, const void* bytes, size_t count);
};

void JpegInitDestination(j_compress_ptr cinfo)
{
    JpegMemoryDestination* dest = (JpegMemoryDestination*)cinfo->dest;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->bufferSize;
    dest->pending = 0;
    dest->flushes = 0;
}

// Called when the buffer is full. libjpeg requires the whole buffer to be written, whatever
// free_in_buffer says at that moment, hence bufferSize as the count. TRUE tells it to carry on
// compressing.
boolean JpegEmptyBuffer(j_compress_ptr cinfo)
{
    JpegMemoryDestination* dest = (JpegMemoryDestination*)cinfo->dest;
    dest->append(*dest->output, dest->buffer, dest->bufferSize);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->bufferSize;
    dest->flushes++;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo)
{
    JpegMemoryDestination* dest = (JpegMemoryDestination*)cinfo->dest;
    // Only counts the bytes left in the buffer and does not write them; WriteJPG appends them once
    // compression has finished. A file of 70000 bytes gives one flush of 65535 and 4465 pending.
    dest->pending = dest->bufferSize - (int)dest->pub.free_in_buffer;
    if (dest->total)
        *dest->total += (size_t)dest->flushes * dest->bufferSize + dest->pending;
}

// A libjpeg source over one block of memory, with room for the two-byte end marker JpegFillInput
// supplies. The marker is stored here because the library goes on reading it after the callback
// has returned. pub comes first so that cinfo->src can be cast back.
struct JpegMemorySourceManager
{
    jpeg_source_mgr pub;
    JOCTET endOfImage[2];
};

// The whole file is in the buffer from the start, so opening and closing the source need no work.
void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Out of data: warn and end the image, so a truncated file still decodes.
boolean JpegFillInput(j_decompress_ptr cinfo)
{
    JpegMemorySourceManager* src = (JpegMemorySourceManager*)cinfo->src;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->endOfImage[0] = 0xFF;
    src->endOfImage[1] = JPEG_EOI;
    src->pub.next_input_byte = src->endOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip past the end keeps drawing on the two-byte end marker, so it stops the image instead
    // of running off the data. Skipping 10 bytes with 3 left goes 10, 7, 5, 3, 1 and then steps
    // over one byte of the last marker.
    while (count > (long)src->bytes_in_buffer)
    {
        count -= (long)src->bytes_in_buffer;
        JpegFillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= count;
}

// Reads from memory; installed once per decompressor.
void JpegMemorySource(jpeg_decompress_struct* cinfo, const void* data, size_t size)
{
    // Taken from the permanent pool, so jpeg_destroy_decompress frees it together with the
    // decompressor.
    if (!cinfo->src)
        cinfo->src = (jpeg_source_mgr*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                                   sizeof(JpegMemorySourceManager));
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = JpegInitSource;
    src->fill_input_buffer = JpegFillInput;
    src->skip_input_data = JpegSkipInput;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = JpegTermSource;
    src->next_input_byte = (const JOCTET*)data;
    src->bytes_in_buffer = size;
}

// Needs an RGB24 image and a buffer of kJpegBufferSize bytes. The caller owns both, so an error
// jump landing here cannot leak them.
bool WriteJPG(const Image& image, dynamic_array<UInt8>& output, int quality, UInt8* buffer)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    JpegMemoryDestination dest;
    const size_t start = output.size();
    // Set before the compressor is created, because creation already reports its errors through
    // cinfo.err.
    cinfo.err = InitJpegErrors(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&cinfo);
        output.resize_uninitialized(start);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Zeroing leaves total null, so JpegTermDestination skips the running sum.
    memset(&dest, 0, sizeof(dest));
    dest.pub.init_destination = JpegInitDestination;
    dest.pub.empty_output_buffer = JpegEmptyBuffer;
    dest.pub.term_destination = JpegTermDestination;
    dest.buffer = buffer;
    dest.bufferSize = kJpegBufferSize;
    dest.output = &output;
    dest.append = Append;
    cinfo.dest = &dest.pub;
    cinfo.image_width = image.GetWidth();
    cinfo.image_height = image.GetHeight();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // next_scanline counts from the top and jpeg_write_scanlines advances it. In an image 4
        // high, scanline 0 comes from row 3.
        JSAMPROW row = image.GetData() + (size_t)(image.GetHeight() - 1 - cinfo.next_scanline) * image.GetRowBytes();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // pending is only set when jpeg_finish_compress calls JpegTermDestination, so this must come
    // after it. Without this step the end of the file would be missing, or all of a file that
    // never filled the buffer.
    Append(output, dest.buffer, dest.pending);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Reads the header, checks the size, then decodes line by line into the image from its last row to
// its first. Each early return destroys the decompressor itself, as only errors raised by the
// library pass through the jump target.
bool ReadJPG(const void* data, size_t size, Image& image)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    cinfo.err = InitJpegErrors(errors);
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    JpegMemorySource(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (!IsDecodableSize(cinfo.image_width, cinfo.image_height, "JPEG"))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int width = (int)cinfo.output_width, height = (int)cinfo.output_height;
    const int components = cinfo.output_components;
    const SInt64 lineBytes = (SInt64)cinfo.output_width * components;
    // The copy below handles grey and RGB lines only, so a four-component (CMYK) file is refused
    // here.
    if (lineBytes > INT_MAX || (components != 1 && components != 3))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (image.GetWidth() != width || image.GetHeight() != height || image.GetFormat() != kTexFormatRGB24)
        image.SetDimensions(width, height, kTexFormatRGB24, true);
    // A size the image refused has no buffer: fail rather than write past.
    if (!image.GetData())
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Belongs to the decompressor's image pool and is released with it, also after an error jump.
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, (JDIMENSION)lineBytes, 1);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
        UInt8* row = image.GetData() + (size_t)(height - 1 - (int)cinfo.output_scanline) * image.GetRowBytes();
        jpeg_read_scanlines(&cinfo, line, 1);
        if (components == 3)
            memcpy(row, line[0], (size_t)width * 3);
        else
            for (int x = 0; x < width; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = line[0][x];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Sets up transformations that bring each PNG kind to 8-bit A, R, G, B bytes, checks that the
// resulting row size agrees, then lets libpng write straight into the image.
bool ReadPNG(const void* data, size_t size, Image& image)
{
    PngReader reader{(const UInt8*)data, size};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngIgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Volatile because it is assigned between setjmp and a possible longjmp; an ordinary local
    // could have an indeterminate value in the cleanup and leak or free a wrong pointer.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        if (rows)
            VELMO_FREE(kMemImageBuffer, rows);
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // Raised as a libpng error so that the cleanup at the jump target runs.
    if (!IsDecodableSize(width, height, "PNG"))
        png_error(png, "image size refused");
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Gives each 1, 2 or 4-bit sample a byte of its own.
    if (bitDepth < 8)
        png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // Transparency may also sit in a separate tRNS chunk, as a palette's alpha table or one
    // transparent colour. It becomes a real alpha channel, so the choice of alpha or filler has to
    // wait for this.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
    {
        png_set_tRNS_to_alpha(png);
        alpha = true;
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // libpng puts alpha last and ARGB32 wants it first. Pixels without alpha get an opaque 0xFF
    // byte in front instead, so both cases come to four bytes.
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double fileGamma = 0;
    if (HasGammaChunk((const UInt8*)data, size) && png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    png_set_interlace_handling(png);
    // Applies the transformations chosen above. Only after this does png_get_rowbytes give the
    // size of the converted rows, which the check below depends on.
    png_read_update_info(png, info);
    // The rows must be what the image holds: 4 bytes per pixel, a height
    // whose row table fits.
    if (height >= (1u << 30) || width > INT_MAX / 4 || png_get_rowbytes(png, info) != (size_t)width * 4)
        png_error(png, "unexpected row layout");
    if (image.GetWidth() != (int)width || image.GetHeight() != (int)height || image.GetFormat() != kTexFormatARGB32)
        image.SetDimensions((int)width, (int)height, kTexFormatARGB32, true);
    if (!image.GetData())
        png_error(png, "image size refused");
    rows = (png_bytep*)VELMO_MALLOC(kMemImageBuffer, sizeof(png_bytep) * height);
    // File row k goes to image row height - 1 - k, so libpng flips the image while decoding. A
    // full table also lets png_read_image revisit rows for the passes of an interlaced file.
    for (png_uint_32 k = 0; k < height; ++k)
        rows[k] = image.GetData() + (size_t)(height - 1 - k) * image.GetRowBytes();
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    VELMO_FREE(kMemImageBuffer, rows);
    return true;
}
} // namespace

// Float pixels do not convert outside the editor: no file of them.
bool IsEncodable(const ImageView& source)
{
    return !source.IsEmpty() && source.GetFormat() != kTexFormatARGBFloat;
}

bool EncodeToPNG(const ImageView& source, dynamic_array<UInt8>& output)
{
    if (!IsEncodable(source))
        return false;
    const TextureFormat format = source.GetFormat();
    const bool rgb = format == kTexFormatRGB24 || format == kTexFormatRGB565 || format == kTexFormatBGR24;
    // Owned here and not in WritePNG, so its destructor runs normally after a codec error. Sources
    // outside the RGB group, Alpha8 among them, go through RGBA32.
    Image temporary(source.GetWidth(), source.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    if (!temporary.GetData())
        return false;
    temporary.GetView().CopyConverted(source, 0);
    return WritePNG(temporary, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, output);
}

bool EncodeToJPG(const ImageView& source, dynamic_array<UInt8>& output, int quality)
{
    if (!IsEncodable(source))
        return false;
    // This libjpeg takes its RGB triples in file order: RGB24, not BGR24.
    Image temporary(source.GetWidth(), source.GetHeight(), kTexFormatRGB24);
    if (!temporary.GetData())
        return false;
    temporary.GetView().CopyConverted(source, 0);
    // Allocated outside WriteJPG, so this one free covers success and failure alike.
    UInt8* buffer = (UInt8*)VELMO_MALLOC_ALIGNED(kMemImageBuffer, kJpegBufferSize, 16);
    const bool ok = WriteJPG(temporary, output, quality, buffer);
    VELMO_FREE(kMemImageBuffer, buffer);
    return ok;
}

bool WriteImageToPNGFile(const ImageView& source, const EngineString& path)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // WriteBytesToFile takes a signed 32-bit count, so a larger file is refused rather than having
    // its size cut off by the cast.
    if (!EncodeToPNG(source, bytes) || bytes.size() > (size_t)INT_MAX)
        return false;
    return WriteBytesToFile(bytes.data(), (SInt32)bytes.size(), path);
}

bool DecodeJPEGToImage(const void* data, size_t size, Image& image)
{
    if (!data || size == 0)
        return false;
    return ReadJPG(data, size, image);
}

bool DecodePNGToImage(const void* data, size_t size, Image& image)
{
    if (!data || size < 8 || png_sig_cmp((png_const_bytep)data, 0, 8) != 0)
        return false;
    return ReadPNG(data, size, image);
}

bool DecodeImageOrPlaceholder(const void* data, size_t size, Image& image)
{
    const UInt8* bytes = (const UInt8*)data;
    const bool jpeg = data && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    // A JPEG that fails to decode is still offered to the PNG path, where the signature check
    // turns it away. Null data also ends there and gets the placeholder.
    if ((jpeg && DecodeJPEGToImage(data, size, image)) || DecodePNGToImage(data, size, image))
        return true;
    MakePlaceholderImage(image);
    return false;
}

void MakePlaceholderImage(Image& image)
{
    // Bottom row first: a red question mark on white.
    static const char* const kRows[8] = {"...##...", "...##...", "........", "...##...",
                                         "....##..", ".##..##.", ".##..##.", "..####.."};
    image.SetDimensions(8, 8, kTexFormatRGB24, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            UInt8* p = image.GetData() + y * image.GetRowBytes() + x * 3;
            const bool red = kRows[y][x] == '#';
            p[0] = 255;
            p[1] = p[2] = red ? 0 : 255;
        }
}
