// Bitmap fonts rendered at build time: FreeType draws each character, a shelf packer places the pictures on the
// smallest power-of-two page that holds them, and the font-wide metrics come from the face at that size.
#include "Tools/ContentBuilder/BMFontCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include "Platform/Text/Utf.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"

namespace
{
// Pixels left empty around every picture, so sampling one never reads its neighbour.
constexpr int kBMFontPadding = 1;

// The code points of text, strictly decoded (no overlong forms, no surrogates); false at the first bad byte.
bool BMFontDecodeUtf8(const std::string& text, std::vector<uint32_t>& out, size_t& badOffset)
{
    // On failure out keeps the code points decoded so far, and badOffset is where the failing
    // sequence starts, which need not be the byte that breaks it.
    out.clear();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        const utf::Utf8Sequence s = utf::ReadUtf8(bytes + i, text.size() - i);
        if (s.status != utf::ReadStatus::Ok)
        {
            badOffset = i;
            return false;
        }
        out.push_back(s.code);
        i += s.length;
    }
    return true;
}

EngineString BMFontCodeText(uint32_t code)
{
    // Pads to at least four digits: 0x41 gives U+0041 and 0x1F600 gives U+1F600. Eight digits, the
    // most 32 bits need, still fit the buffer.
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

// 26.6 fixed point to whole pixels, rounded.
int32_t BMFontPixels(FT_Pos value)
{
    // The division truncates toward zero, so half a pixel (32) is added with the value's own sign:
    // 96, or 1.5 pixels, gives 128 / 64 = 2, and -96 gives -2.
    return static_cast<int32_t>((value + (value >= 0 ? 32 : -32)) / 64);
}

// One character's coverage, a byte per pixel with no gap between rows. A blank character such as a
// space has a zero width or height and no pixels.
struct BMFontPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // top row first
};

// Shelf packing of the pictures (tallest first) into width x height; false when they do not fit.
bool BMFontPack(const std::vector<BMFontPicture>& pictures, int width, int height, std::vector<BMFontGlyph>& glyphs)
{
    // Indices are sorted, not the pictures, because glyphs[i] must keep describing pictures[i].
    // The stable sort leaves equal heights in input order, so the same input gives the same
    // layout.
    std::vector<size_t> order(pictures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pictures[a].height > pictures[b].height; });
    int x = kBMFontPadding, y = kBMFontPadding, shelf = 0;
    for (size_t i : order)
    {
        const BMFontPicture& picture = pictures[i];
        // Blank pictures take no room, so they never start a shelf or make the packing fail.
        if (picture.width == 0 || picture.height == 0)
        {
            glyphs[i].x = glyphs[i].y = 0;
            continue;
        }
        // The right-hand padding counts too. On a 16 wide page a 7 wide picture goes to x = 1 and
        // moves x to 9; a second one would need 9 + 7 + 1 = 17, so it starts a new shelf.
        if (x + picture.width + kBMFontPadding > width)
        {
            x = kBMFontPadding;
            y += shelf + kBMFontPadding;
            shelf = 0;
        }
        // The width is tested again after the wrap, since a picture wider than the page fits no
        // shelf. A false return leaves positions from this attempt in glyphs; they mean nothing
        // until a later attempt succeeds.
        if (x + picture.width + kBMFontPadding > width || y + picture.height + kBMFontPadding > height)
            return false;
        glyphs[i].x = x;
        glyphs[i].y = y;
        x += picture.width + kBMFontPadding;
        // With the tallest pictures first, the first one on a shelf sets its height.
        shelf = std::max(shelf, picture.height);
    }
    return true;
}

bool BMFontParseSize(const EngineString& text, int& size)
{
    // Six digits at most keep the value below 1000000, so the sum cannot overflow an int. Signs
    // and spaces are refused, leading zeros are not: "0012" gives 12.
    if (text.empty() || text.size() > 6)
        return false;
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Written even when the range test fails, so size is only meaningful after a true return.
    size = value;
    return value >= 1 && value <= kBMFontMaxSize;
}
} // namespace

// Faults in the arguments are gathered and reported together before FreeType starts; later
// failures return at once. The page is reset on entry and may be partly filled after a false
// return, so use it only on success.
bool RenderBMFont(const EngineString& fontPath, int size, const std::string& utf8Chars, BMFontPage& page,
                  std::vector<EngineString>& errors)
{
    // Errors are appended to the caller's list, so success is judged by whether it grew, not by
    // whether it is empty.
    const size_t errorsBefore = errors.size();
    page = BMFontPage();
    if (size < 1 || size > kBMFontMaxSize)
        errors.push_back("SIZE must be a whole number of pixels from 1 to " + std::to_string(kBMFontMaxSize) +
                         ", not " + std::to_string(size));
    std::vector<uint32_t> codes;
    size_t badOffset = 0;
    if (!BMFontDecodeUtf8(utf8Chars, codes, badOffset))
        errors.push_back("CHARS is not UTF-8 (byte " + std::to_string(badOffset) + ")");
    else if (codes.empty())
        errors.push_back("CHARS is empty");
    // After a decoding failure this still checks the characters before the bad byte.
    for (uint32_t code : codes)
        if (code > 0xFFFF)
            errors.push_back(BMFontCodeText(code) + " in CHARS lies outside the 16 bits a glyph's code holds");
    if (!IsFileCreated(fontPath))
        errors.push_back("cannot read the font file \"" + fontPath + "\"");
    if (errors.size() != errorsBefore)
        return false;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        errors.push_back("FreeType did not start");
        return false;
    }
    FT_Face face = nullptr;
    // Face 0 is the first in the file, which matters for collections. From here on each early
    // return must release what has been opened, the face before the library.
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
    {
        FT_Done_FreeType(library);
        errors.push_back("\"" + fontPath + "\" is not a font FreeType opens");
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        errors.push_back("\"" + fontPath + "\" has no size " + std::to_string(size));
        return false;
    }
    // The descender is negative below the baseline, so subtracting it adds its depth: 15 and -4
    // give a line height of 19, which can differ from the requested pixel size.
    const int32_t ascender = BMFontPixels(face->size->metrics.ascender);
    const int32_t descender = BMFontPixels(face->size->metrics.descender);
    page.baseOffset = ascender;
    page.size = ascender - descender;

    // pictures, glyphIndices and page.glyphs grow together and share an index; the kerning,
    // packing and copying below depend on that.
    std::vector<BMFontPicture> pictures;
    std::vector<FT_UInt> glyphIndices;
    std::vector<uint32_t> seen;
    for (uint32_t code : codes)
    {
        // Repeats are dropped before loading, so a character missing from the font is also warned
        // about only once.
        if (std::find(seen.begin(), seen.end(), code) != seen.end())
            continue;
        seen.push_back(code);
        const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
        // Index 0 is the font's missing-glyph picture, which is left out, not drawn. Other pixel
        // modes are refused because the copy below reads one byte per pixel.
        if (glyphIndex == 0 || FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER) != 0 ||
            face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            page.warnings.push_back("the font has no glyph for " + BMFontCodeText(code) + ": left out");
            continue;
        }
        // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so its pixels
        // must be copied out in this pass.
        const FT_GlyphSlot slot = face->glyph;
        BMFontPicture picture;
        picture.width = static_cast<int>(slot->bitmap.width);
        picture.height = static_cast<int>(slot->bitmap.rows);
        picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
        // A negative pitch stores the rows bottom first.
        const ptrdiff_t pitch = slot->bitmap.pitch;
        for (int row = 0; row < picture.height; ++row)
        {
            // With 3 rows and a pitch of -4, row 0 is read at offset 2 * 4 = 8 and row 2 at offset
            // 0. The pitch can exceed the width; the extra bytes are not copied.
            const ptrdiff_t stored = pitch >= 0 ? row * pitch : (picture.height - 1 - row) * -pitch;
            std::copy_n(slot->bitmap.buffer + stored, picture.width,
                        picture.pixels.begin() + ptrdiff_t(row) * picture.width);
        }
        BMFontGlyph glyph;
        // The character code, not the font's own glyph index; the latter is kept in glyphIndices
        // for the kerning lookup.
        glyph.index = static_cast<int32_t>(code);
        glyph.width = picture.width;
        glyph.height = picture.height;
        glyph.offsetX = slot->bitmap_left;
        // Turns FreeType's height above the baseline into a distance down from the ascender line:
        // ascender 15 and top 11 give 4. It is negative for a picture that rises above the
        // ascender.
        glyph.offsetY = ascender - slot->bitmap_top;
        glyph.advance = BMFontPixels(slot->advance.x);
        page.glyphs.push_back(std::move(glyph));
        pictures.push_back(std::move(picture));
        glyphIndices.push_back(glyphIndex);
    }
    // Pairs the face's kerning table corrects, stored with their second character.
    if (FT_HAS_KERNING(face))
        for (size_t second = 0; second < page.glyphs.size(); ++second)
            for (size_t first = 0; first < page.glyphs.size(); ++first)
            {
                // Each ordered pair is asked for, doubled characters included, so the work grows
                // with the square of the glyph count. Corrections that round to zero pixels are
                // not stored.
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, glyphIndices[first], glyphIndices[second], FT_KERNING_DEFAULT, &delta) == 0 &&
                    BMFontPixels(delta.x) != 0)
                    page.glyphs[second].kerning.push_back({page.glyphs[first].index, BMFontPixels(delta.x)});
            }
    // Pixels, metrics and kerning have all been copied by now, so the face can go before packing.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (page.glyphs.empty())
    {
        errors.push_back("the font has none of the characters of CHARS");
        return false;
    }

    // The smallest power-of-two page, growing the width first, then the height.
    bool packed = false;
    // The sizes tried are 16 x 16, 32 x 16, 32 x 32, 64 x 32 and so on. Once the width can no
    // longer double only the height grows, and passing the limit ends the loop.
    for (int width = 16, height = 16; !packed && height <= kBMFontMaxPage;)
    {
        // Each attempt packs from the start and overwrites the positions of the one before.
        packed = BMFontPack(pictures, width, height, page.glyphs);
        if (packed)
        {
            page.textureWidth = width;
            page.textureHeight = height;
        }
        else if (width <= height && width < kBMFontMaxPage)
            width *= 2;
        else
            height *= 2;
    }
    if (!packed)
    {
        errors.push_back("the characters do not fit one page of " + std::to_string(kBMFontMaxPage) + " x " +
                         std::to_string(kBMFontMaxPage) + " at size " + std::to_string(size));
        return false;
    }
    // Starts all zero, so the padding and unused space stay fully transparent.
    page.coverage.assign(size_t(page.textureWidth) * size_t(page.textureHeight), 0);
    // A glyph at x = 9, y = 1 on a 32 wide page has its row 2 copied to offset (1 + 2) * 32 + 9 =
    // 105.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (int row = 0; row < pictures[i].height; ++row)
            std::copy_n(pictures[i].pixels.begin() + ptrdiff_t(row) * pictures[i].width, pictures[i].width,
                        page.coverage.begin() + ptrdiff_t(page.glyphs[i].y + row) * page.textureWidth +
                            page.glyphs[i].x);
    return true;
}

std::string BMFontFieldsJson(const BMFontPage& page)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    writer.StartObject();
    writer.Key("glyphs");
    writer.StartArray();
    for (const BMFontGlyph& glyph : page.glyphs)
    {
        writer.StartObject();
        writer.Key("kerning");
        writer.StartArray();
        // A glyph without kerning still gets the key, with an empty array.
        for (const BMFontKerning& pair : glyph.kerning)
        {
            writer.StartObject();
            writer.Key("previousChar");
            writer.Int(pair.previousChar);
            writer.Key("amount");
            writer.Int(pair.amount);
            writer.EndObject();
        }
        writer.EndArray();
        // The channel is not set by RenderBMFont, so for its pages this writes the default of
        // BMFontGlyph.
        const std::pair<const char*, int32_t> fields[] = {
            {"index", glyph.index},     {"x", glyph.x},           {"y", glyph.y},
            {"width", glyph.width},     {"height", glyph.height}, {"offsetX", glyph.offsetX},
            {"offsetY", glyph.offsetY}, {"advance", glyph.advance}, {"channel", glyph.channel}};
        for (const auto& [name, value] : fields)
        {
            writer.Key(name);
            writer.Int(value);
        }
        writer.EndObject();
    }
    writer.EndArray();
    // Written as an empty array for every page.
    writer.Key("symbols");
    writer.StartArray();
    writer.EndArray();
    const std::pair<const char*, int32_t> metrics[] = {{"size", page.size},
                                                       {"baseOffset", page.baseOffset},
                                                       {"textureWidth", page.textureWidth},
                                                       {"textureHeight", page.textureHeight}};
    for (const auto& [name, value] : metrics)
    {
        writer.Key(name);
        writer.Int(value);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// The extensions are appended to outBase, so "fonts/a" gives "fonts/a.png" and "fonts/a.json". The
// picture is written first, and it stays on disk if the JSON then fails.
bool WriteBMFont(const BMFontPage& page, const EngineString& outBase, std::vector<EngineString>& errors)
{
    const EngineString folder = DeleteLastPathNameComponent(outBase);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        errors.push_back("cannot make the folder \"" + folder + "\"");
        return false;
    }
    // The engine's images are bottom row first.
    Image image(page.textureWidth, page.textureHeight, kTexFormatRGBA32);
    if (image.GetData() == nullptr)
    {
        errors.push_back("no image of " + std::to_string(page.textureWidth) + " x " +
                         std::to_string(page.textureHeight));
        return false;
    }
    for (int y = 0; y < page.textureHeight; ++y)
    {
        // Flips the page: with a height of 32, coverage row 0 lands in image row 31. The stride
        // comes from the image, not from width * 4.
        UInt8* row = image.GetData() + ptrdiff_t(page.textureHeight - 1 - y) * image.GetRowBytes();
        for (int x = 0; x < page.textureWidth; ++x)
        {
            // Colour is white even where coverage is zero, so filtering across a glyph's edge
            // changes only the alpha and mixes in no dark fringe.
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = page.coverage[size_t(y) * size_t(page.textureWidth) + size_t(x)];
        }
    }
    const EngineString pngPath = outBase + ".png";
    if (!WriteImageToPNGFile(image, pngPath))
    {
        errors.push_back("cannot write \"" + pngPath + "\"");
        return false;
    }
    const std::string json = BMFontFieldsJson(page);
    const EngineString jsonPath = outBase + ".json";
    if (!WriteBytesToFile(json.data(), static_cast<SInt32>(json.size()), jsonPath))
    {
        errors.push_back("cannot write \"" + jsonPath + "\"");
        return false;
    }
    return true;
}

// Takes the font path, SIZE, CHARS and OUT in that order. Returns 2 for a wrong argument count,
// without printing anything, 1 after printing errors, and 0 once both files are written.
int RunBMFontCommand(const std::vector<EngineString>& arguments)
{
    if (arguments.size() != 4)
        return 2;
    std::vector<EngineString> errors;
    int size = 0;
    BMFontPage page;
    // The first failing test skips the rest, so the font is not opened unless SIZE and OUT are
    // usable.
    if (!BMFontParseSize(arguments[1], size))
        errors.push_back("SIZE must be a whole number of pixels from 1 to " + std::to_string(kBMFontMaxSize) +
                         ", not \"" + arguments[1] + "\"");
    else if (arguments[3].empty())
        errors.push_back("OUT must name the files to write");
    else if (RenderBMFont(arguments[0], size, std::string(arguments[2].c_str(), arguments[2].size()), page, errors))
    {
        // Characters left out do not fail the command. Warnings are printed before writing, so
        // they appear even if writing fails, but not if rendering did.
        for (const EngineString& warning : page.warnings)
            std::fprintf(stderr, "velmo-content bmfont: %s\n", warning.c_str());
        if (WriteBMFont(page, arguments[3], errors))
        {
            std::printf("velmo-content: %zu glyphs on a %d x %d page in %s.png and %s.json\n", page.glyphs.size(),
                        page.textureWidth, page.textureHeight, arguments[3].c_str(), arguments[3].c_str());
            return 0;
        }
    }
    // Reached by each failure after the argument count check, including one from WriteBMFont.
    for (const EngineString& error : errors)
        std::fprintf(stderr, "velmo-content bmfont: %s\n", error.c_str());
    return 1;
}
