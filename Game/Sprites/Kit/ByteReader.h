#pragma once
// Walks the bytes of a text asset line by line, forward only, and reads key/value lines ("key = value") into a
// dictionary of strings. Holds the caller's array (no copy); a line is decoded from UTF-8 only when returned.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {
class TextAsset;
}

namespace Game {

class ByteReader final : public managed::Object
{
    VELMO_MEMBERS(ByteReader)
    VELMO_FIELDS(0, data, offset)
    VELMO_METHOD_AS(Construct, ".ctor")
    VELMO_METHOD_AS(ConstructFromAsset, ".ctor")
    VELMO_GETTERS(canRead)
    VELMO_METHODS(DecodeLine, ReadLine, ReadDictionary)

public:
    using Bytes = managed::Ref<managed::Array<uint8_t>>;
    using StringDictionary = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

    ByteReader() = default;
    // Absent bytes make a reader with nothing to read.
    explicit ByteReader(Bytes bytes);
    // The asset's bytes; a null asset raises NullReferenceException.
    explicit ByteReader(const managed::Ref<VelmoEngine::TextAsset>& asset);

    // The managed constructors (".ctor"), on an instance made by the class's factory.
    void Construct(Bytes bytes);
    void ConstructFromAsset(managed::Ref<VelmoEngine::TextAsset> asset);

    // Data present and not all examined.
    bool get_canRead() const;

    // The UTF-8 decoding of count bytes from start (the class library's: malformed sequences become U+FFFD; a
    // range outside the array raises ArgumentOutOfRangeException, null bytes ArgumentNullException).
    static managed::Ref<managed::String> DecodeLine(Bytes bytes, int32_t start, int32_t count);

    // The next line without its break, after skipping every control byte (below 32) before it: breaks of any
    // kind, empty lines and leading tabs vanish, a leading space stays. Null at the end and for a reader without
    // data. Never empty.
    managed::Ref<managed::String> ReadLine();

    // Every remaining line as a key/value pair split at the first '=' (empty parts dropped), both trimmed, the
    // value's line-break escapes made line breaks. Comment lines and lines without both parts are skipped; a later
    // key replaces an earlier one. A byte-order mark is not skipped: it stays in the first line's key.
    managed::Ref<StringDictionary> ReadDictionary();

    const Bytes& GetData() const { return data; }
    int32_t GetOffset() const { return offset; }

private:
    friend void DeclareByteReader(managed::Image& image);

    Bytes data;          // shared with the caller
    int32_t offset = 0;  // next byte to examine; only grows
};

} // namespace Game
