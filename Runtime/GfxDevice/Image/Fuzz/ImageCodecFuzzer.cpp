// libFuzzer target: any bytes through the PNG and JPEG decoders (and the
// placeholder). A crash, an out-of-bounds access or undefined behaviour is a
// fault of the decoding glue. The decoders refuse sides above 10000, so a
// header can ask for at most 400 MB of pixels.
#include "Runtime/GfxDevice/Image/Fuzz/DecoderFuzzInput.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = decoder_fuzz::StartQuietly();
    (void)started;
    Image image;
    DecodeImageOrPlaceholder(data, size, image);
    return 0;
}
