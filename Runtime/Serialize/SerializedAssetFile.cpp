/*
 * Opens a serialized file from disk or from memory blocks, checks it and reads single objects out
 * of it. Both open methods build a block source and run the header check, which finds the metadata
 * block, loads it whole and passes it to a parser compiled once per byte order. The parser fills
 * the object table and the external references, and on failure both are emptied. Look-ups and
 * ReadObject depend on the table being strictly ascending by local identifier, an order the parser
 * enforces and MarkObjectDestroyed preserves. ReadObject works from the offsets and flags stored
 * by a successful open.
 */
#include "Runtime/Serialize/SerializedAssetFile.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/FileCacherRead.h"
#include "Runtime/Core/Transfer/MemoryCacherReadBlocks.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
const UInt32 kHeaderSize = 20;
// Has to equal the size of the blocks callers pass to OpenMemory, as both the block count and the
// source are based on it.
const UInt32 kMemoryBlockSize = 102400;
const UInt32 kLastSupportedVersion = 9;
const char* const kExpectedEngineVersion = "4.5.4p2";
const int kExpectedTargetPlatform = 9;

UInt32 SwapBytes32(UInt32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

UInt16 SwapBytes16(UInt16 v)
{
    return static_cast<UInt16>((v >> 8) | (v << 8));
}

// Copies the bytes instead of casting the pointer, so p needs no alignment. The swap yields the
// right value on a little-endian host.
UInt32 ReadBigEndian32(const UInt8* p)
{
    UInt32 v;
    std::memcpy(&v, p, 4);
    return SwapBytes32(v);
}

// Cursor over the metadata block. Every read stays inside the block; a read
// that would pass its end fails and leaves the cursor where it was.
template<bool kSwap>
class MetadataCursor
{
public:
    MetadataCursor(const UInt8* bytes, size_t length) : m_At(bytes), m_End(bytes + length) {}

    size_t Remaining() const { return static_cast<size_t>(m_End - m_At); }

    bool Read32(UInt32& value)
    {
        // Compares against the bytes left rather than advancing first, so no pointer past the end
        // is ever formed.
        if (Remaining() < 4)
            return false;
        std::memcpy(&value, m_At, 4);
        m_At += 4;
        if (kSwap)
            value = SwapBytes32(value);
        return true;
    }
    bool ReadS32(SInt32& value)
    {
        UInt32 raw;
        if (!Read32(raw))
            return false;
        value = static_cast<SInt32>(raw);
        return true;
    }
    bool Read16(UInt16& value)
    {
        if (Remaining() < 2)
            return false;
        std::memcpy(&value, m_At, 2);
        m_At += 2;
        if (kSwap)
            value = SwapBytes16(value);
        return true;
    }
    // An 8-byte identifier of which the low 32 bits count: little-endian
    // stores the low word first, big-endian the high word first.
    bool ReadIdentifier64(SInt32& value)
    {
        UInt32 first, second;
        if (!Read32(first) || !Read32(second))
            return false;
        value = static_cast<SInt32>(kSwap ? second : first);
        return true;
    }
    // A string ends at a zero byte or at the end of the block.
    void ReadString(EngineString* out)
    {
        // An empty block may have no buffer at all: memchr must not see null.
        const UInt8* zero = Remaining() != 0 ? static_cast<const UInt8*>(std::memchr(m_At, 0, Remaining())) : nullptr;
        const UInt8* stop = zero != nullptr ? zero : m_End;
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(m_At), static_cast<size_t>(stop - m_At));
        // Steps over the zero byte when there is one. Without one the rest of the block was the
        // string and the cursor rests at the end, so the next fixed-size read fails.
        m_At = zero != nullptr ? zero + 1 : m_End;
    }

private:
    const UInt8* m_At;
    const UInt8* m_End;
};

// A version text with a line feed is judged only by what follows the first one: "x\n1" passes and
// "x\n2" does not. Without a line feed the whole text must equal the expected version.
bool EngineVersionMatches(const EngineString& version)
{
    size_t lineFeed = version.find('\n');
    if (lineFeed != EngineString::npos)
        return version.compare(lineFeed + 1, EngineString::npos, "1") == 0;
    return version == kExpectedEngineVersion;
}

// Applied to both the type ID and the class ID of an entry, so the rest of the code meets 1011
// only and never 1012 from a parsed table.
SInt32 MapLegacyClassID(SInt32 id)
{
    return id == 1012 ? 1011 : id;
}

struct EntryLess
{
    // Compares an entry with a bare identifier, which lets lower_bound search the table without
    // building a dummy entry.
    bool operator()(const ObjectTableEntry& entry, SInt32 id) const { return entry.localIdentifier < id; }
};
}

SerializedAssetFile::SerializedAssetFile()
    : m_Objects(kMemSerialization), m_ExternalBlocks(kMemSerialization), m_MemoryBlocks(kMemSerialization)
{
}

SerializedAssetFile::~SerializedAssetFile()
{
    // The source goes first because a memory source was built on m_MemoryBlocks, which is
    // destroyed after this body has run.
    ReleaseSource();
    for (ExternalBlock* block : m_ExternalBlocks)
        VELMO_DELETE(block, kMemSerialization);
    m_ExternalBlocks.clear();
    m_ExternalCount = 0;
}

void SerializedAssetFile::ReleaseSource()
{
    VELMO_DELETE(m_Source, kMemSerialization);
    m_Source = nullptr;
}

EngineString SerializedAssetFile::SourcePath() const
{
    // Used for error texts, which therefore still name a file when no source is open.
    return m_Source != nullptr ? m_Source->GetPathName() : m_Path;
}

bool SerializedAssetFile::OpenFile(const EngineString& path, const ResourceImageGroup& images, UInt32 blockSize,
                                   UInt32 cachedBlocks, UInt32 loadFlags, UInt32 sourceOffset)
{
    // The old source is released before any field changes, so a reopened object does not read
    // through the earlier file.
    ReleaseSource();
    m_Path = path;
    m_SourceOffset = sourceOffset;
    m_ResourceImages = images;
    m_LoadFlags = loadFlags | kTransferReadFromSerializedFile;
    // Only a starting value: once the header has passed its checks, its endianness byte replaces
    // it.
    m_BigEndian = (loadFlags & kSerializedFileBigEndianFlag) != 0;
    m_Source = VELMO_NEW(FileCacherRead, kMemSerialization)(path, blockSize, cachedBlocks);
    return ReadSerializedFileHeader();
}

bool SerializedAssetFile::OpenMemory(const EngineString& path, void** blocks, UInt32 totalSize, UInt32 sourceOffset,
                                     UInt32 loadFlags)
{
    ReleaseSource();
    m_Path = path;
    m_SourceOffset = sourceOffset;
    m_MemorySource = true;
    m_LoadFlags = loadFlags | kTransferReadFromSerializedFile;
    m_BigEndian = (loadFlags & kSerializedFileBigEndianFlag) != 0;
    // Rounds up, so a partly filled last block counts: 250000 bytes need 3 blocks. The sum is
    // taken in size_t, which on a 64-bit build keeps a total near 4 GB from wrapping.
    size_t blockCount = (static_cast<size_t>(totalSize) + kMemoryBlockSize - 1) / kMemoryBlockSize;
    if (blocks == nullptr)
        blockCount = 0;
    // The pointers are copied and the source is built on the copy, so the caller's array may go
    // away after the call. The blocks themselves are not copied. The copy must not be resized
    // while the source is in use.
    m_MemoryBlocks.resize_uninitialized(blockCount);
    for (size_t i = 0; i < blockCount; ++i)
        m_MemoryBlocks[i] = static_cast<UInt8*>(blocks[i]);
    m_Source = VELMO_NEW(MemoryCacherReadBlocks, kMemSerialization)(m_MemoryBlocks.data(),
                                                                    blockCount > 0 ? totalSize : 0, kMemoryBlockSize);
    return ReadSerializedFileHeader();
}

bool SerializedAssetFile::ReadSerializedFileHeader()
{
    if (m_Source == nullptr)
        return true;

    // Every sum below is taken in 64 bits so that no stored size can wrap
    // past a check. Header failures are silent.
    const UInt64 sourceLength = m_Source->GetLength();
    const UInt64 offset = m_SourceOffset;
    // The whole header must be present before it is read; with an offset of 1000 the source needs
    // at least 1020 bytes.
    if (offset + kHeaderSize > sourceLength)
        return false;

    UInt8 header[kHeaderSize];
    if (!m_Source->ReadRange(header, static_cast<size_t>(offset), kHeaderSize))
        return false;
    // These four fields are big-endian in each accepted file, whatever byte order the metadata
    // uses.
    const UInt32 metadataSize = ReadBigEndian32(header + 0);
    const UInt32 fileSize = ReadBigEndian32(header + 4);
    const UInt32 version = ReadBigEndian32(header + 8);
    UInt32 dataOffset = ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kLastSupportedVersion)
        return false;

    UInt8 endianness;
    UInt64 metadataPosition; // relative to the serialized file's start
    UInt32 metadataLength;
    UInt32 dataBound;
    if (version >= 9)
    {
        // From version 9 the metadata directly follows the header, and the endianness byte is part
        // of the header. Object starts are stored relative to dataOffset, which may not lie beyond
        // the end of the file.
        if (offset + fileSize > sourceLength || dataOffset > fileSize)
            return false;
        // The metadata block must lie inside the file: it is read whole.
        if (UInt64(kHeaderSize) + metadataSize > fileSize)
            return false;
        endianness = header[16];
        metadataPosition = kHeaderSize;
        metadataLength = metadataSize;
        dataBound = fileSize;
    }
    else
    {
        // Before version 9 the metadata sits at the end of the file and opens with its endianness
        // byte. With a file size of 1000 and a metadata size of 200, that byte is at 800, the
        // metadata is the 199 bytes from 801, and objects must end by 800. A size of 0 is refused
        // because the subtraction of 1 below would wrap.
        if (metadataSize == 0 || offset + fileSize > sourceLength || metadataSize > fileSize)
            return false;
        UInt64 at = offset + fileSize - metadataSize;
        if (!m_Source->ReadRange(&endianness, static_cast<size_t>(at), 1))
            return false;
        metadataPosition = UInt64(fileSize) - metadataSize + 1;
        metadataLength = metadataSize - 1;
        // Older files store object starts relative to the file itself, so the header field read
        // above is dropped.
        dataOffset = 0;
        dataBound = fileSize - metadataSize;
    }
    // Only 0 (little-endian) and 1 (big-endian) are accepted, which also stops many damaged
    // headers before the metadata is loaded.
    if (endianness >= 2)
        return false;
    m_BigEndian = endianness != 0;

    dynamic_array<UInt8> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    // An empty block needs no read but is still parsed; it fails at the first fixed-size field and
    // is reported as corrupted.
    bool ok = metadataLength == 0 ||
              m_Source->ReadRange(metadata.data(), static_cast<size_t>(offset + metadataPosition), metadataLength);
    ok = ok && ReadSerializedFileMetadata(m_BigEndian, version, dataOffset, metadata.data(), metadataLength, dataBound);
    if (!ok)
    {
        ErrorString(FormatString("Failed to read file '%s' because it is corrupted.", SourcePath().c_str()).c_str());
        return false;
    }
    return true;
}

bool SerializedAssetFile::ReadSerializedFileMetadata(bool bigEndian, UInt32 version, UInt32 dataOffset,
                                                     const UInt8* bytes, size_t length, UInt32 dataBound)
{
    // The byte order becomes a template argument here, so the choice is made once and not again
    // for each field.
    bool ok = bigEndian ? ReadMetadataInOrder<true>(version, dataOffset, bytes, length, dataBound)
                        : ReadMetadataInOrder<false>(version, dataOffset, bytes, length, dataBound);
    if (!ok)
    {
        // A refused file keeps nothing half-read.
        m_Objects.clear();
        ResizeExternals(0);
    }
    return ok;
}

template<bool kSwap>
bool SerializedAssetFile::ReadMetadataInOrder(UInt32 version, UInt32 dataOffset, const UInt8* bytes, size_t length,
                                              UInt32 dataBound)
{
    // A null buffer is treated as an empty block whatever length came with it.
    MetadataCursor<kSwap> cursor(bytes, bytes != nullptr ? length : 0);

    EngineString engineVersion;
    // Kept for the version test further down, which can only run once the object table is known.
    if (version >= 7)
        cursor.ReadString(&engineVersion);

    if (version >= 8)
    {
        if (!cursor.ReadS32(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kExpectedTargetPlatform)
        {
            ErrorString(FormatString("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                                     "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                                     "File's Build target is: %d\n", static_cast<int>(m_TargetPlatform)).c_str());
            return false;
        }
    }

    UInt32 typeTreeFlag;
    if (!cursor.Read32(typeTreeFlag))
        return false;
    if (typeTreeFlag != 0)
        ErrorString("Serialized file contains typetrees but the target can't use them. Will ignore typetrees.");

    // Files before version 7 have no such field and keep 0, which means 4-byte identifiers.
    UInt32 wideIdentifiers = 0;
    if (version >= 7 && !cursor.Read32(wideIdentifiers))
        return false;

    SInt32 objectCount;
    if (!cursor.ReadS32(objectCount) || objectCount < 0)
        return false;
    // An entry is the identifier (4 or 8 bytes), start, size and type ID (4 each), then class ID
    // and destroyed mark (2 each): 20 or 24 bytes.
    const size_t entrySize = wideIdentifiers != 0 ? 24 : 20;
    // The table must fit in what is left before anything is reserved.
    if (static_cast<UInt64>(objectCount) * entrySize > cursor.Remaining())
        return false;
    // Starts from an empty table, so parsing again replaces the old entries and the order test
    // below compares entries of this file only.
    m_Objects.clear();
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        ObjectTableEntry entry;
        UInt32 start, size, classID, destroyed;
        UInt16 classID16, destroyed16;
        bool read = wideIdentifiers != 0 ? cursor.ReadIdentifier64(entry.localIdentifier)
                                         : cursor.ReadS32(entry.localIdentifier);
        // The reads are chained in stored order and stop at the first failure, so no field is used
        // unless all of them were read.
        read = read && cursor.Read32(start) && cursor.Read32(size) && cursor.ReadS32(entry.typeID) &&
               cursor.Read16(classID16) && cursor.Read16(destroyed16);
        if (!read)
            return false;
        classID = classID16;
        destroyed = destroyed16;
        // For example, a start of 64 with a data offset of 4096 gives 4160, and a size of 100 then
        // needs a bound of at least 4260. Start and size must each also fit in 31 bits.
        const UInt64 shiftedStart = UInt64(start) + dataOffset;
        if (shiftedStart > 0x7FFFFFFFu || size > 0x7FFFFFFFu || shiftedStart + size > dataBound)
            return false;
        // Look-ups binary-search the table: it must be strictly ascending.
        if (!m_Objects.empty() && entry.localIdentifier <= m_Objects.back().localIdentifier)
            return false;
        // The narrowing loses nothing, as the value was just limited to 0x7FFFFFFF.
        entry.byteStart = static_cast<UInt32>(shiftedStart);
        entry.byteSize = size;
        entry.typeID = MapLegacyClassID(entry.typeID);
        entry.classID = static_cast<UInt16>(MapLegacyClassID(static_cast<SInt32>(classID)));
        entry.destroyed = static_cast<UInt16>(destroyed);
        m_Objects.push_back(entry);
    }

    // The engine version matters only when there are objects to read. Files flagged as holding
    // type trees and builtin resource files are exempt from the test.
    if (!m_Objects.empty() && typeTreeFlag == 0 && (m_LoadFlags & kSerializedFileBuiltinResource) == 0 &&
        !EngineVersionMatches(engineVersion))
    {
        ErrorString(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 4.5.4p2. Actual version: %s.",
                                 SourcePath().c_str(), engineVersion.c_str()).c_str());
        return false;
    }

    SInt32 externalCount;
    if (!cursor.ReadS32(externalCount) || externalCount < 0)
        return false;
    // Least bytes one reference takes: its strings' zero bytes, GUID and type.
    const size_t minimumExternalSize = version >= 6 ? 22 : (version >= 5 ? 21 : 1);
    // Refuses an impossible count before any blocks are allocated: at 22 bytes each, 100 remaining
    // bytes can hold 4 references but not 5.
    if (static_cast<UInt64>(externalCount) * minimumExternalSize > cursor.Remaining())
        return false;
    ResizeExternals(static_cast<UInt32>(externalCount));
    for (SInt32 i = 0; i < externalCount; ++i)
    {
        ExternalReference& reference = External(static_cast<UInt32>(i));
        // This string is not kept, but it has to be consumed for the cursor to reach the GUID.
        if (version >= 6)
            cursor.ReadString(nullptr);
        if (version >= 5)
        {
            for (UInt32& word : reference.guid)
                if (!cursor.Read32(word))
                    return false;
            if (!cursor.ReadS32(reference.type))
                return false;
        }
        if (cursor.Remaining() == 0)
            return false; // the path's text must at least begin inside the block
        cursor.ReadString(&reference.path);
    }

    // A closing string is passed over too. ReadString accepts an empty rest, so a block that ends
    // right here is still valid.
    if (version >= 5)
        cursor.ReadString(nullptr);
    return true;
}

// The result points into the table and stays valid only until the table changes; an insertion by
// MarkObjectDestroyed may move every entry.
const ObjectTableEntry* SerializedAssetFile::FindEntry(SInt32 localIdentifier) const
{
    // Built files number their objects 1, 2, 3...: the table (sorted, one
    // entry per identifier) then holds identifier i at index i - 1.
    if (localIdentifier >= 1 && static_cast<size_t>(localIdentifier) <= m_Objects.size() &&
        m_Objects[localIdentifier - 1].localIdentifier == localIdentifier)
        return &m_Objects[localIdentifier - 1];
    // Tables with gaps end up here: with identifiers 1, 2 and 5, asking for 5 exceeds the table
    // size of 3, and the search finds it at index 2.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier, EntryLess());
    if (it == m_Objects.end() || it->localIdentifier != localIdentifier)
        return nullptr;
    return it;
}

ObjectTableEntry* SerializedAssetFile::FindEntryMutable(SInt32 localIdentifier)
{
    // Casting away const is legal because this method is not const, so the table it reaches is
    // modifiable.
    return const_cast<ObjectTableEntry*>(FindEntry(localIdentifier));
}

bool SerializedAssetFile::IsAvailable(SInt32 localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(localIdentifier);
    return entry != nullptr && entry->destroyed == 0;
}

int SerializedAssetFile::GetClassID(SInt32 localIdentifier) const
{
    const ObjectTableEntry* entry = FindEntry(localIdentifier);
    return entry != nullptr ? entry->classID : 0;
}

void SerializedAssetFile::ListObjects(dynamic_array<SInt32>& localIdentifiers) const
{
    for (const ObjectTableEntry& entry : m_Objects)
    {
        if (entry.destroyed != 0)
            continue;
        // A class that is unknown or has no factory could not be produced by ReadObject, so its
        // objects are left out.
        const ClassInfo* info = FindClassInfo(entry.classID);
        if (info != nullptr && info->factory != nullptr)
            localIdentifiers.push_back(entry.localIdentifier);
    }
}

SInt32 SerializedAssetFile::GetHighestLocalID() const
{
    // The table is ascending, so the last entry has the highest identifier. Destroyed entries
    // count as well.
    return m_Objects.empty() ? 0 : m_Objects.back().localIdentifier;
}

bool SerializedAssetFile::MarkObjectDestroyed(SInt32 localIdentifier)
{
    m_Dirty = true;
    if (ObjectTableEntry* entry = FindEntryMutable(localIdentifier))
    {
        entry->destroyed = 1;
        return true;
    }
    // The inserted entry is zeroed apart from its identifier and mark, so it has no data range,
    // and the mark keeps ReadObject from using it.
    ObjectTableEntry entry = {};
    entry.localIdentifier = localIdentifier;
    entry.destroyed = 1;
    // Inserting at the lower bound keeps the table sorted, which FindEntry relies on.
    auto at = std::lower_bound(m_Objects.begin(), m_Objects.end(), localIdentifier, EntryLess());
    m_Objects.insert(at, entry);
    return false;
}

void SerializedAssetFile::ResizeExternals(UInt32 count)
{
    // Rounds up to whole blocks: 1024 references fit in one, 1025 need two. Shrinking frees no
    // block; they are kept for later growth until the destructor deletes them.
    const size_t blocksNeeded = (static_cast<size_t>(count) + kExternalsPerBlock - 1) / kExternalsPerBlock;
    while (m_ExternalBlocks.size() < blocksNeeded)
        m_ExternalBlocks.push_back(VELMO_NEW(ExternalBlock, kMemSerialization)());
    // Records beyond the new count are reset, so that a later growth starts clean.
    for (UInt32 i = count; i < m_ExternalCount; ++i)
        External(i) = ExternalReference();
    m_ExternalCount = count;
}

ExternalReference& SerializedAssetFile::External(UInt32 i)
{
    // Reference 1500 is record 476 of block 1. The list holds pointers to blocks, so growing it
    // moves the pointers and not the records, and references handed out earlier stay valid.
    return m_ExternalBlocks[i / kExternalsPerBlock]->records[i % kExternalsPerBlock];
}

// The index is not checked: i must be at least 0 and below GetExternalReferenceCount().
const ExternalReference& SerializedAssetFile::GetExternalReference(int i) const
{
    UInt32 index = static_cast<UInt32>(i);
    return m_ExternalBlocks[index / kExternalsPerBlock]->records[index % kExternalsPerBlock];
}

int SerializedAssetFile::AddExternalReference(const ExternalReference& reference)
{
    UInt32 at = m_ExternalCount;
    ResizeExternals(at + 1);
    External(at) = reference;
    // The new count is also the 1-based position of the added reference, the form in which object
    // references name a file.
    return static_cast<int>(m_ExternalCount);
}

void SerializedAssetFile::ReadObject(SInt32 localIdentifier, SInt32 instanceID, int creationMode, bool persistent,
                                     bool& typeTreeChanged, Object*& object)
{
    const ObjectTableEntry* found = FindEntry(localIdentifier);
    if (found == nullptr || found->destroyed != 0)
        return;
    // A copy, so nothing below depends on a pointer into the table while the object's own reading
    // code runs.
    const ObjectTableEntry entry = *found;

    // An object passed in is filled in place, and its class is not compared with the entry's. Only
    // a null one is produced from the entry's class ID.
    if (object == nullptr)
    {
        object = ProduceObject(entry.classID, instanceID, kMemBaseObject, creationMode);
        if (object == nullptr)
        {
            ErrorString(FormatString("Could not produce class with ID %d", static_cast<int>(entry.classID)).c_str());
            return;
        }
    }
    // Set before the data is read, so the object's TransferRead already sees the final state.
    object->SetIsPersistent(persistent);

    if (!m_BigEndian && m_Source != nullptr)
    {
        // The loading-thread flag is added per call because the same file may be read from either
        // thread.
        UInt32 flags = m_LoadFlags | kTransferSerializedFile;
        if (creationMode == kCreateObjectFromNonMainThread)
            flags |= kTransferLoadingThread;

        // byteStart counts from the start of the serialized file, so the file's own offset in the
        // source is added: 1000 and 4160 give 5160.
        const size_t start = static_cast<size_t>(m_SourceOffset) + entry.byteStart;
        BinaryStreamReader reader(flags, *m_Source, start, entry.byteSize);
        reader.GetCachedReader().SetResourceImageGroup(m_ResourceImages);
        object->TransferRead(reader);
        // Compares the bytes the class consumed with the stored size. A difference is only logged;
        // the object is kept with what it has read.
        const SInt64 bytesRead = static_cast<SInt64>(reader.End()) - static_cast<SInt64>(start);
        if (bytesRead != static_cast<SInt64>(entry.byteSize))
        {
            if (entry.classID == kMonoBehaviourClassID)
                ErrorString(FormatString("A script behaviour has a different serialization layout when loading. "
                                         "(Read %d bytes but expected %d bytes)\n"
                                         "Did you #ifdef VELMO_EDITOR a section of your serialized properties in any of your scripts?",
                                         static_cast<int>(bytesRead), static_cast<int>(entry.byteSize)).c_str());
            else
                ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                                         ClassIDToString(entry.classID).c_str(), static_cast<int>(bytesRead),
                                         static_cast<int>(entry.byteSize)).c_str());
        }
        // Reached only when data was read; otherwise the caller's value stays untouched.
        typeTreeChanged = false;
    }

    // On the loading thread only the header bits: a class's own SetHideFlags
    // may reach other objects (a game object's components), which must not
    // be resolved, and so loaded through the main-thread path, there.
    if (m_LoadFlags & kSerializedFileBuiltinResource)
    {
        // The qualified name picks the base class version directly, with no virtual dispatch.
        if (creationMode == kCreateObjectFromNonMainThread)
            object->Object::SetHideFlags(15);
        else
            object->SetHideFlags(15);
    }
}
