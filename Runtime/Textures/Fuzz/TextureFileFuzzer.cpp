// libFuzzer target: the serialized-file reader with the texture module's
// classes declared (the core reader's fuzzer knows only the core classes, so
// it reads textures as unknown objects). The input is opened as a serialized
// file held in memory and every object it lists is read. Each texture then
// does what a loaded one does: its post-load (the upload, converted where the
// device lacks the format) on a recording device, and its pixels are read
// back on the CPU, so an image that passed the reader's checks with too few
// bytes shows as a bad read. Any crash, leak, hang or sanitizer report is a
// fault of the readers.
#include <cstdint>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/Fuzz/SerializedFileFuzzSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{

bool StartEngine()
{
    RuntimeInitialize();
    SetConsolePrintHook(&fuzzsupport::SwallowConsole);
    StartEngineClasses(&DeclareTexturesClasses);
    return true;
}

// The post-load, then every byte the texture claims as its image.
void ReadBack(Object& object)
{
    if (Texture* any = dynamic_cast<Texture*>(&object))
        any->PostLoad(0);
    if (Texture2D* texture = dynamic_cast<Texture2D*>(&object))
    {
        if (texture->GetRawImageData() == nullptr)
            return;
        Image small(5, 3, kTexFormatRGBA32);
        texture->ExtractImage(small.GetView(), texture->GetImageCount() - 1);
        dynamic_array<ColorRGBA32> pixels;
        for (int level = 0; level < texture->CountDataMipmaps(); ++level)
            texture->GetPixels32(pixels, level);
        const UInt8* bytes = texture->GetRawImageData();
        volatile UInt8 sum = 0;
        for (SInt64 i = 0; i < texture->GetImageDataSize(); ++i)
            sum = sum + bytes[i];
    }
    else if (Texture3D* volume = dynamic_cast<Texture3D*>(&object))
    {
        const UInt8* bytes = volume->GetImageData();
        if (bytes == nullptr)
            return;
        volatile UInt8 sum = 0;
        for (UInt32 i = 0; i < volume->GetDataSize(); ++i)
            sum = sum + bytes[i];
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = StartEngine();
    (void)started;
    // The device's support for sizes that are not powers of two picks the
    // upload path (as is, or scaled with an unscaled copy); the input's
    // length chooses it, so a saved input replays alike.
    gGraphicsCaps.npotTextureLevel = int(size % 3);
    gGraphicsCaps.has3DTextures = true;
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.hasRenderToCubemap = true;
    // Before the file: the objects let go of their device textures on delete.
    ScopedRecordingGfxDevice device;
    fuzzsupport::ReadEveryObject(data, size, [](Object& object) { ReadBack(object); });
    return 0;
}
