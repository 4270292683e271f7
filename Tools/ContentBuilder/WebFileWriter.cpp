/*
 * Packs named files into one web file and runs the command that does so from the command line. The
 * command reads or builds the bytes of its entries and hands them to WriteWebFile, which lays out
 * the payload, optionally compresses it and puts a header in front. Sizes that are known only
 * later are first written as zero words and patched in place. Integers are stored big-endian,
 * except for the size inside the LZMA header. Failures travel up as false plus a text, which the
 * command prints and turns into an exit code.
 */
#include "Tools/ContentBuilder/WebFileWriter.h"

#include <cstdio>
#include <cstring>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#define VELMO_LZMA_ENCODER
#include "Runtime/Player/Web/WebFileLzma.h"

namespace
{
// Most significant byte first: 0x01020304 is appended as 01 02 03 04.
void AppendU32(std::vector<UInt8>& out, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(UInt8(value >> shift));
}

// The closing NUL is the only end mark, so a text holding a NUL would be cut short by whoever
// reads it.
void AppendText(std::vector<UInt8>& out, const EngineString& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Overwrites four bytes that must already exist; it never grows the vector.
void PutU32(std::vector<UInt8>& out, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = UInt8(value >> (24 - 8 * i));
}

// Returns false in every case, so callers can report and leave in one statement; a null error
// drops the text.
bool Fail(EngineString* error, const EngineString& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// The nothrow form hands the C encoder a null pointer when memory runs out, rather than throwing
// an exception through it.
void* EncoderAlloc(void*, size_t size) { return ::operator new(size, std::nothrow); }
void EncoderFree(void*, void* address) { ::operator delete(address); }
ISzAlloc s_EncoderAllocator = {EncoderAlloc, EncoderFree};
} // namespace

// Works in two passes, because the offsets depend on the length of the whole directory. One file
// "a" of 10 bytes gives a 14-byte directory (4 + 2 + 8), so its offset is 14 and the payload ends
// at 24. On failure payload keeps whatever was appended so far.
bool BuildWebFilePayload(const std::vector<WebFileSource>& files, std::vector<UInt8>& payload, EngineString* error)
{
    payload.clear();
    AppendU32(payload, UInt32(files.size()));
    std::vector<size_t> offsetFields;
    for (const WebFileSource& file : files)
    {
        if (file.name.find('\0') != EngineString::npos)
            return Fail(error, "A web file's name holds a NUL byte: " + file.name);
        AppendText(payload, file.name);
        // Remembers where this entry's offset and size words start, for the second pass to fill
        // in.
        offsetFields.push_back(payload.size());
        AppendU32(payload, 0);
        AppendU32(payload, 0);
    }
    // At this point payload holds the directory alone, so its size is the directory's size.
    if (payload.size() > kWebFileBlockSize)
        return Fail(error, "The web file's directory does not fit its first 102400 bytes.");
    // Summed in 64 bits so that it cannot wrap; passing the limit also makes the 32-bit casts
    // below lossless.
    UInt64 total = payload.size();
    for (const WebFileSource& file : files)
        total += file.bytes.size();
    if (total > kWebFileMaxPayloadSize)
        return Fail(error, "The web file's payload passes the 1 GiB limit.");
    for (size_t i = 0; i < files.size(); ++i)
    {
        // Must run before the insert: the current end of the payload is where this file will
        // start.
        PutU32(payload, offsetFields[i], UInt32(payload.size()));
        PutU32(payload, offsetFields[i] + 4, UInt32(files[i].bytes.size()));
        payload.insert(payload.end(), files[i].bytes.begin(), files[i].bytes.end());
    }
    return true;
}

std::vector<UInt8> BuildWebFileHeader(const WebFileWriteOptions& options,
                                      const std::vector<std::pair<UInt32, UInt32>>& checkpoints, UInt32 storedPayloadSize)
{
    std::vector<UInt8> header;
    AppendText(header, options.compressed ? kWebFileSignatureCompressed : kWebFileSignatureRaw);
    AppendU32(header, options.formatVersion);
    AppendText(header, options.firstVersionText);
    AppendText(header, options.secondVersionText);
    AppendU32(header, 0); // auxiliary word: unused
    const size_t headerSizeField = header.size();
    AppendU32(header, 0);
    const UInt32 levelCount = UInt32(checkpoints.size());
    // A negative setting means all checkpoints, so the count itself is stored.
    const UInt32 before = options.levelsBeforeStreaming < 0 ? levelCount : UInt32(options.levelsBeforeStreaming);
    AppendU32(header, before);
    AppendU32(header, levelCount);
    for (const std::pair<UInt32, UInt32>& checkpoint : checkpoints)
    {
        AppendU32(header, checkpoint.first);
        AppendU32(header, checkpoint.second);
    }
    const size_t completeSizeField = header.size();
    if (options.formatVersion >= 2)
        AppendU32(header, 0);
    if (options.formatVersion >= 3)
        AppendU32(header, 0); // the extra word: unused
    // Patched last, once the version-dependent words are in, since they count towards the header
    // size.
    PutU32(header, headerSizeField, UInt32(header.size()));
    if (options.formatVersion >= 2)
        PutU32(header, completeSizeField, UInt32(header.size() + storedPayloadSize));
    return header;
}

bool CompressWebFilePayload(const std::vector<UInt8>& payload, const WebFileWriteOptions& options, std::vector<UInt8>& out,
                            EngineString* error)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = options.compressionLevel;
    props.dictSize = options.dictionarySize;
    props.numThreads = 1;
    // Worst case: the data does not compress.
    SizeT capacity = payload.size() + payload.size() / 3 + 1024;
    // capacity goes in as the room available and comes back as the bytes written, which the final
    // resize uses to trim the buffer.
    out.assign(kWebFileLzmaHeaderSize + capacity, 0);
    SizeT propsSize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(out.data() + kWebFileLzmaHeaderSize, &capacity, payload.data(), payload.size(), &props,
                                   out.data(), &propsSize, 0, nullptr, &s_EncoderAllocator, &s_EncoderAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
    {
        out.clear();
        return Fail(error, "The LZMA encoder failed with error " + std::to_string(result) + ".");
    }
    // Little-endian, unlike the web file's own integers: 300 is stored as 2C 01 followed by six
    // zeros.
    const UInt64 size = payload.size();
    for (int i = 0; i < 8; ++i)
        out[LZMA_PROPS_SIZE + i] = UInt8(size >> (8 * i));
    out.resize(kWebFileLzmaHeaderSize + capacity);
    return true;
}

bool WriteWebFile(const std::vector<WebFileSource>& files, const WebFileWriteOptions& options, std::vector<UInt8>& out,
                  EngineString* error)
{
    // Cleared first and assigned only at the end, so a failed call leaves it empty.
    out.clear();
    std::vector<UInt8> payload;
    if (!BuildWebFilePayload(files, payload, error))
        return false;
    std::vector<UInt32> counts = options.checkpointFileCounts;
    if (counts.empty())
        counts.push_back(UInt32(files.size()));
    std::vector<UInt32> payloadEnds;
    for (UInt32 count : counts)
    {
        if (count > files.size())
            return Fail(error, "A checkpoint names more files than the web file holds.");
        // The directory comes first, so a checkpoint of no files is its end.
        UInt32 end = 4;
        // Each directory entry takes its name plus 9 bytes: the NUL and two 4-byte words. This
        // must stay in step with BuildWebFilePayload, whose size limit also keeps these 32-bit
        // sums from wrapping.
        for (const WebFileSource& file : files)
            end += UInt32(file.name.size() + 9);
        for (UInt32 i = 0; i < count; ++i)
            end += UInt32(files[i].bytes.size());
        payloadEnds.push_back(end);
    }
    if (options.levelsBeforeStreaming > SInt32(counts.size()))
        return Fail(error, "More checkpoints needed before streaming than there are.");

    std::vector<UInt8> stored;
    if (options.compressed && !CompressWebFilePayload(payload, options, stored, error))
        return false;
    const std::vector<UInt8>& body = options.compressed ? stored : payload;
    std::vector<std::pair<UInt32, UInt32>> checkpoints;
    // The header's length depends on the number of checkpoints, not their values, so a draft with
    // zeroed pairs gives the size the real pairs need.
    const std::vector<UInt8> sizing = BuildWebFileHeader(options, std::vector<std::pair<UInt32, UInt32>>(counts.size()), 0);
    for (UInt32 end : payloadEnds)
        checkpoints.emplace_back(UInt32(sizing.size() + body.size()), end);
    if (UInt64(sizing.size()) + body.size() > 0xFFFFFFFFull)
        return Fail(error, "The web file passes 4 GiB.");
    out = BuildWebFileHeader(options, checkpoints, UInt32(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

// Covers file contents only: names, directory and compression do not change it, but the order of
// the files does.
UInt32 WebFileContentCrc(const std::vector<WebFileSource>& files)
{
    UInt32 crc = CRC32Init;
    for (const WebFileSource& file : files)
        crc = ComputeCRC32(crc, file.bytes.data(), file.bytes.size());
    return CRC32Final(crc);
}

int RunWebFileCommand(const std::vector<EngineString>& arguments, WebFileArgumentPath absolute)
{
    WebFileWriteOptions options;
    size_t next = 0;
    if (next < arguments.size() && arguments[next] == "--raw")
    {
        options.compressed = false;
        ++next;
    }
    // Needs the output and at least one entry after the optional flag.
    if (arguments.size() < next + 2)
        return 2;
    const EngineString output = absolute(arguments[next++].c_str());
    std::vector<WebFileSource> files;
    for (; next < arguments.size(); ++next)
    {
        const EngineString& entry = arguments[next];
        // Splits at the first equals sign, so a path may contain one but a name cannot. For
        // "a=@b.json" equals is 1 and the path starts at index 3.
        const size_t equals = entry.find('=');
        if (equals == EngineString::npos || equals == 0 || equals + 1 == entry.size())
        {
            std::fprintf(stderr, "velmo-content: an entry is NAME=PATH or NAME=@DESCRIPTION.json, not %s\n", entry.c_str());
            return 2;
        }
        WebFileSource file;
        file.name = entry.substr(0, equals);
        const bool describe = entry[equals + 1] == '@';
        const EngineString path = absolute(entry.c_str() + equals + 1 + (describe ? 1 : 0));
        EngineString text;
        if (!ReadStringFromFile(&text, path))
        {
            std::fprintf(stderr, "velmo-content: cannot read %s\n", path.c_str());
            return 1;
        }
        if (describe)
        {
            if (!BuildSerializedFileInMemory(text, file.bytes))
                return 1;
        }
        else
            file.bytes.assign(text.begin(), text.end());
        files.push_back(std::move(file));
    }
    std::vector<UInt8> bytes;
    EngineString error;
    if (!WriteWebFile(files, options, bytes, &error))
    {
        std::fprintf(stderr, "velmo-content: %s\n", error.c_str());
        return 1;
    }
    if (!WriteBytesToFile(bytes.data(), SInt32(bytes.size()), output))
    {
        std::fprintf(stderr, "velmo-content: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("velmo-content: %s, %zu files, %zu bytes, crc %08x\n", output.c_str(), files.size(), bytes.size(),
                WebFileContentCrc(files));
    return 0;
}
