// libFuzzer target: any bytes through the PNG and JPEG decoders (and the
// placeholder). A crash, an out-of-bounds access or undefined behaviour is a
// fault of the decoding glue. PNG sides are capped here; a JPEG header may
// still claim up to 2 GB of pixels, so run with -malloc_limit_mb.
#include "Runtime/GfxDevice/Image/Fuzz/DecoderFuzzInput.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = decoder_fuzz::StartQuietly();
    (void)started;
    if (size < 24)
        return 0;
    // PNG sides sit at bytes 16-23; refuse more than 4096 pixels per side.
    const bool png = data[0] == 0x89;
    if (png && ((data[16] | data[17] | data[20] | data[21]) != 0 || data[18] > 0x10 || data[22] > 0x10))
        return 0;
    Image image;
    DecodeImageOrPlaceholder(data, size, image);
    return 0;
}
