// A web file of 20 MB of payload in one LZMA stream, fed from another thread
// in 16 KiB pieces (as a download delivers it) through a web stream until it
// is done (crc 0; one checkpoint at the payload's end), against a raw loop of
// the decoder into a 256 KiB buffer over the same compressed bytes. The web
// stream also keeps the payload in its blocks and reads its directory.
// Goal: at most 1.1x the raw loop.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/Web/WebFileLzma.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Tools/ContentBuilder/WebFileWriter.h"

namespace
{
constexpr size_t kPayloadFileSize = 20u << 20;
constexpr size_t kPieceSize = 16384;
constexpr UInt32 kOutputSize = 262144;

std::vector<UInt8> s_WebFile;
UInt32 s_HeaderSize = 0;
UInt32 s_PayloadSize = 0;

// Text-like bytes: words of a small alphabet with some repetition, so the
// stream compresses to about a third.
std::vector<UInt8> BenchPayload(size_t size)
{
    std::vector<UInt8> bytes(size);
    UInt32 state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        const UInt32 r = state >> 16;
        bytes[i] = (r % 11 == 0) ? ' ' : static_cast<UInt8>('a' + r % 9);
    }
    return bytes;
}

bool SetUp()
{
    WebFileWriteOptions options;
    options.compressionLevel = 1;
    EngineString error;
    if (!WriteWebFile({{"payload", BenchPayload(kPayloadFileSize)}}, options, s_WebFile, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, s_WebFile.data(), s_WebFile.data() + s_WebFile.size()) !=
        WebHeaderParseResult::Complete)
        return false;
    s_HeaderSize = header.headerSize;
    s_PayloadSize = header.checkpoints.back().payloadEnd;
    std::printf("web file: %zu bytes, payload %u bytes\n", s_WebFile.size(), s_PayloadSize);
    return true;
}

void BM_WebStream(benchmark::State& state)
{
    for (auto _ : state)
    {
        WebStream* stream = new WebStream("", 0, 0);
        stream->Retain();
        std::thread producer([stream] {
            for (size_t at = 0; at < s_WebFile.size(); at += kPieceSize)
            {
                const size_t n = std::min(kPieceSize, s_WebFile.size() - at);
                stream->FeedData(s_WebFile.data() + at, n, at + n == s_WebFile.size());
            }
        });
        // The main thread's part, as the player loop's web-stream step.
        while (!stream->IsDone())
        {
            WebStream::UpdateAll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        producer.join();
        if (stream->HasFailed() || stream->GetFileStream()->GetProcessedSize() != s_PayloadSize)
            state.SkipWithError(stream->GetError().c_str());
        stream->Release();
    }
    state.SetBytesProcessed(state.iterations() * s_PayloadSize);
}
BENCHMARK(BM_WebStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void* BenchAlloc(void*, size_t size) { return ::operator new(size); }
void BenchFree(void*, void* address) { ::operator delete(address); }

void BM_RawLzmaDecode(benchmark::State& state)
{
    const UInt8* lzma = s_WebFile.data() + s_HeaderSize;
    const size_t lzmaSize = s_WebFile.size() - s_HeaderSize;
    std::vector<UInt8> output(kOutputSize);
    ISzAlloc alloc = {BenchAlloc, BenchFree};
    for (auto _ : state)
    {
        CLzmaDec decoder;
        LzmaDec_Construct(&decoder);
        if (LzmaDec_Allocate(&decoder, lzma, LZMA_PROPS_SIZE, &alloc) != SZ_OK)
        {
            state.SkipWithError("allocate");
            return;
        }
        LzmaDec_Init(&decoder);
        size_t in = kWebFileLzmaHeaderSize;
        UInt32 out = 0;
        while (out < s_PayloadSize)
        {
            SizeT outLength = std::min<UInt32>(kOutputSize, s_PayloadSize - out);
            SizeT inLength = lzmaSize - in;
            ELzmaStatus status;
            const ELzmaFinishMode mode = out + kOutputSize > s_PayloadSize ? LZMA_FINISH_END : LZMA_FINISH_ANY;
            if (LzmaDec_DecodeToBuf(&decoder, output.data(), &outLength, lzma + in, &inLength, mode, &status) != SZ_OK ||
                outLength == 0)
            {
                state.SkipWithError("decode");
                break;
            }
            benchmark::DoNotOptimize(output.data());
            in += inLength;
            out += static_cast<UInt32>(outLength);
        }
        LzmaDec_Free(&decoder, &alloc);
    }
    state.SetBytesProcessed(state.iterations() * s_PayloadSize);
}
BENCHMARK(BM_RawLzmaDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

const bool s_Registered = bench::Register({
    .setUp = [] { return SetUp(); },
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "web stream / raw LZMA decode loop (goal <= 1.1)", "BM_WebStream/real_time",
                          "BM_RawLzmaDecode/real_time");
    },
    // Medians of interleaved runs: one iteration takes about half a second.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true"},
});
