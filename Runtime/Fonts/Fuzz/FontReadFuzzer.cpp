// libFuzzer target: the font asset's reader and what a loaded font does next.
// The input is a few bytes that choose the text, then a serialized file:
//   bytes 0-1  size (little-endian; 1 + value % 512)
//   byte 2     style (bold 1, italic 2)
//   byte 3     n, the text's length in UTF-16 code units (n % 65)
//   2n bytes   the text
//   byte       m, the rich-text changes (m % 5), then 4 bytes each: start,
//              length, flags (bits 0-5 bold .. quad, bit 7 closing), size
//   the rest   the serialized file
// Every font the file lists (and a font read from the same bytes taken as
// one font's stream) is read through its transfer, gets a fresh glyph
// texture when its own reference does not reach one (references between the
// file's objects do not resolve here), is post-loaded on a recording device,
// caches the text at that size and style with the changes (glyphs rendered
// by FreeType and packed into the texture), and answers the glyph queries
// for it. Any crash, leak, hang or sanitizer report is a fault of the font
// code.
// Seeds: fonts the content builder writes over the installed Debian fonts
// (Tools/fuzz.sh makes them; they are not kept, as they hold the font files).
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
void DeclareModules()
{
    DeclareTexturesClasses();
    DeclareFontsClasses();
}

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareModules);
    return true;
}

struct TextRequest
{
    int size = 16;
    UInt32 style = 0;
    std::vector<UInt16> text;
    std::vector<FormatChange> changes;
};

void Use(Font& font, const TextRequest& request, std::vector<Texture2D*>& textures)
{
    if (dynamic_cast<Texture2D*>(font.GetTexture().operator->()) == nullptr)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        textures.push_back(texture);
        font.SetTexture(PPtr<Texture>(texture));
    }
    font.PostLoad(0);
    const int length = int(request.text.size());
    font.CacheFontForText(request.text.data(), length, request.size, request.style, request.changes);
    volatile float sum = font.GetLineSpacing(request.size) + font.GetFontSizeForLineHeight(float(request.size));
    for (UInt16 code : request.text)
    {
        Rectf vert, uv;
        bool flipped = false;
        if (font.HasCharacterInTexture(code, request.size, request.style))
            font.GetCharacterRenderInfo(code, request.size, request.style, vert, uv, flipped);
        sum = sum + font.GetAdvanceWidth(code, request.size, request.style) + vert.width + uv.height;
    }
    dynamic_array<UInt16> combined(kMemTempAlloc);
    dynamic_array<SInt32> sizes(kMemTempAlloc), styles(kMemTempAlloc);
    font.CombineWithCharactersUsedThisFrame(request.text.data(), length, combined, sizes, styles);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    if (size < 4)
        return 0;
    TextRequest request;
    request.size = 1 + (data[0] | (data[1] << 8)) % 512;
    request.style = data[2] & 3u;
    const size_t length = data[3] % 65;
    if (size < 4 + 2 * length)
        return 0;
    request.text.resize(length);
    if (length > 0)
        std::memcpy(request.text.data(), data + 4, 2 * length);
    size_t at = 4 + 2 * length;
    if (size < at + 1)
        return 0;
    const size_t changeCount = data[at++] % 5;
    if (size < at + 4 * changeCount)
        return 0;
    for (size_t i = 0; i < changeCount; ++i, at += 4)
    {
        FormatChange change;
        change.start = data[at];
        change.length = data[at + 1];
        change.flags = (data[at + 2] & 0x3Fu) | ((data[at + 2] & 0x80u) != 0 ? UInt32(kFormatClosing) : 0u);
        change.size = data[at + 3];
        change.quadWidth = float(data[at + 3]) / 16.0f;
        request.changes.push_back(change);
    }
    const size_t fileStart = at;

    // Before the file: the textures let go of their device textures on delete.
    ScopedRecordingGfxDevice device;
    std::vector<Texture2D*> textures;
    fuzzsupport::ReadEveryObject(data + fileStart, size - fileStart, [&](Object& object) {
        if (Font* font = dynamic_cast<Font*>(&object))
            Use(*font, request, textures);
    });
    // The same bytes as one font's stream, read into a font made from code.
    Font* font = CreateObjectFromCode<Font>();
    MemoryCacheReader source(data + fileStart, size - fileStart);
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0,
                              size - fileStart);
    font->TransferRead(reader);
    reader.End();
    Use(*font, request, textures);
    DeleteObject(font);
    for (Texture2D* texture : textures)
        DeleteObject(texture);
    return 0;
}
