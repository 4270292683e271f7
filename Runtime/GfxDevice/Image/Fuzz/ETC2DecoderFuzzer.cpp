// libFuzzer target: ETC2 images (opaque, punch-through, with EAC alpha) of
// any size from any bytes. A crash, an out-of-bounds access or undefined
// behaviour is a fault of the decoder.
#include "Runtime/GfxDevice/Image/Fuzz/DecoderFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat kFormats[] = {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8};
    return decoder_fuzz::Decode(kFormats, 3, data, size);
}
