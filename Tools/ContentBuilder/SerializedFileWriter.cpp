/*
 * Builds the file in memory in one pass over objects sorted by local identifier. The object starts
 * are worked out before the metadata is written, because the object table stores them. The header
 * stays zero until the metadata and file sizes are known and is then patched in place. The bytes
 * grow in a local vector that is swapped into the caller's at the very end, so a failure on the
 * way leaves no partial file.
 */
#include "Tools/ContentBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>

const char* const kContentEngineVersion = "4.5.4p2";

namespace
{
// Appends little-endian values for the metadata; the header is patched in
// big-endian at the end.
class ByteSink
{
public:
    explicit ByteSink(std::vector<UInt8>& bytes) : m_Bytes(bytes) {}
    void U8(UInt8 v) { m_Bytes.push_back(v); }
    void U16(UInt16 v)
    {
        U8(UInt8(v & 0xFF));
        U8(UInt8(v >> 8));
    }
    void U32(UInt32 v)
    {
        // Low byte first: 0x01020304 is appended as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            U8(UInt8((v >> (8 * i)) & 0xFF));
    }
    void S32(SInt32 v) { U32(static_cast<UInt32>(v)); }
    void String(const EngineString& s)
    {
        // No length is stored; the zero byte after the text is what marks its end.
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        U8(0);
    }
    void PadTo4()
    {
        // Counts from the start of the vector, header included, so the result is aligned in the
        // file and not just within the metadata.
        while (m_Bytes.size() % 4 != 0)
            U8(0);
    }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<UInt8>& m_Bytes;
};

// Overwrites four bytes that must already exist; it does not grow the vector.
void PutBigEndian32(std::vector<UInt8>& bytes, size_t offset, UInt32 v)
{
    bytes[offset + 0] = UInt8(v >> 24);
    bytes[offset + 1] = UInt8(v >> 16);
    bytes[offset + 2] = UInt8(v >> 8);
    bytes[offset + 3] = UInt8(v);
}

void SetError(EngineString* error, const EngineString& text)
{
    if (error)
        *error = text;
}
} // namespace

bool WriteSerializedFile(const SerializedFileContents& contents, std::vector<UInt8>& out,
                         EngineString* error, std::vector<SerializedFileLayoutEntry>* layout)
{
    out.clear();
    if (layout)
        layout->clear();

    std::vector<const SerializedObjectData*> sorted;
    sorted.reserve(contents.objects.size());
    for (const SerializedObjectData& object : contents.objects)
    {
        if (object.localIdentifier < 1)
        {
            SetError(error, "Local identifier " + std::to_string(object.localIdentifier) + " is not positive");
            return false;
        }
        // The table stores the class ID in 16 bits, so without this check 65536 would be written
        // as 0.
        if (object.classID < 0 || object.classID > 0xFFFF)
        {
            SetError(error, "Class ID " + std::to_string(object.classID) + " of object " +
                                std::to_string(object.localIdentifier) + " does not fit 16 bits");
            return false;
        }
        sorted.push_back(&object);
    }
    // Sorts pointers, so the object data is not copied. Equal identifiers end up side by side,
    // which lets the next loop find duplicates by comparing neighbours.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SerializedObjectData* a, const SerializedObjectData* b) {
        return a->localIdentifier < b->localIdentifier;
    });
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        if (sorted[i]->localIdentifier == sorted[i - 1]->localIdentifier)
        {
            SetError(error, "Duplicate local identifier " + std::to_string(sorted[i]->localIdentifier));
            return false;
        }
    }

    // Object starts relative to the data offset; the data offset is a
    // multiple of 4, so these stay multiples of 4 from the file start.
    std::vector<UInt64> starts(sorted.size());
    UInt64 dataSize = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        // Rounds up to the next multiple of 4. Objects of 5 and 3 bytes start at 0 and 8, and
        // dataSize ends at 11: nothing is added after the last one.
        dataSize = (dataSize + 3) & ~UInt64(3);
        starts[i] = dataSize;
        dataSize += sorted[i]->data.size();
    }

    std::vector<UInt8> bytes(kSerializedFileHeaderSize, 0);
    ByteSink sink(bytes);
    sink.String(contents.engineVersion);
    sink.S32(contents.targetPlatform);
    sink.U32(0); // no type trees
    sink.U32(0); // 32-bit local identifiers
    sink.S32(static_cast<SInt32>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const SerializedObjectData& object = *sorted[i];
        sink.S32(object.localIdentifier);
        // The starts and sizes are narrowed before the total is checked. None of them exceeds
        // fileSize, so once the limit below is passed these casts have lost nothing.
        sink.U32(static_cast<UInt32>(starts[i]));
        sink.U32(static_cast<UInt32>(object.data.size()));
        sink.S32(object.typeID);
        sink.U16(static_cast<UInt16>(object.classID));
        sink.U16(object.destroyed ? 1 : 0);
    }
    sink.S32(static_cast<SInt32>(contents.externals.size()));
    for (const SerializedExternalReference& external : contents.externals)
    {
        sink.String(external.assetPath);
        for (UInt32 word : external.guid)
            sink.U32(word);
        sink.S32(external.type);
        sink.String(external.path);
    }
    sink.String(EngineString()); // user string
    // Taken before the padding, so the header's metadata size leaves out both the header and the
    // padding. With 33 bytes of metadata the sink holds 53 bytes, and the data starts at 56.
    const size_t metadataSize = sink.Size() - kSerializedFileHeaderSize;
    sink.PadTo4();
    const UInt64 dataOffset = sink.Size();
    const UInt64 fileSize = dataOffset + dataSize;

    // The reader compares start + size as signed 32-bit values.
    if (fileSize > UInt64(std::numeric_limits<SInt32>::max()))
    {
        SetError(error, "The file would be larger than 2 GB");
        return false;
    }

    // The zero fill also supplies the gaps between objects, which the copies below do not touch.
    bytes.resize(static_cast<size_t>(fileSize), 0);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const std::vector<UInt8>& data = sorted[i]->data;
        // An empty vector may return a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (!data.empty())
            std::memcpy(bytes.data() + dataOffset + starts[i], data.data(), data.size());
        if (layout)
            layout->push_back({sorted[i]->localIdentifier, static_cast<UInt32>(dataOffset + starts[i]),
                               static_cast<UInt32>(data.size())});
    }

    PutBigEndian32(bytes, 0, static_cast<UInt32>(metadataSize));
    PutBigEndian32(bytes, 4, static_cast<UInt32>(fileSize));
    PutBigEndian32(bytes, 8, kContentFormatVersion);
    PutBigEndian32(bytes, 12, static_cast<UInt32>(dataOffset));
    bytes[16] = 0; // little-endian metadata
    out.swap(bytes);
    return true;
}
