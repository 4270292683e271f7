// libFuzzer target: PVRTC images of any size from any bytes. A crash, an
// out-of-bounds access or undefined behaviour is a fault of the decoder.
#include "Runtime/GfxDevice/Image/Fuzz/DecoderFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat kFormats[] = {kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,
                                             kTexFormatPVRTC_RGBA4};
    return decoder_fuzz::Decode(kFormats, 4, data, size);
}
