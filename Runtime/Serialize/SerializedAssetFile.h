#pragma once
// One opened serialized file: its big-endian header, its metadata (target
// platform, object table, references to other serialized files) and the
// reading of one object out of it. The persistent manager owns every file
// object and makes every call with its main mutex held; the file object has
// no lock of its own. A file that fails its checks is not usable: the owner
// destroys it.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/ResourceImage.h"

class CacheReaderBase;
class Object;

// A reference from one serialized file to another. Local file identifiers
// in object references are 1-based positions in the file's list of these.
struct ExternalReference
{
    EngineString path;
    SInt32 type = 0;
    UInt32 guid[4] = {0, 0, 0, 0};
};

// One object of the file. byteStart already includes the data offset and
// is relative to the start of the serialized file.
struct ObjectTableEntry
{
    SInt32 localIdentifier;
    UInt32 byteStart;
    UInt32 byteSize;
    SInt32 typeID;
    UInt16 classID;
    UInt16 destroyed;
};

enum SerializedFileLoadFlags : UInt32
{
    kSerializedFileBigEndianFlag = 0x200,     // initial byte order; the header overrides it
    kSerializedFileBuiltinResource = 0x1000000,
};

class SerializedAssetFile
{
public:
    SerializedAssetFile();
    ~SerializedAssetFile(); // releases the block source, the tables and the references
    SerializedAssetFile(const SerializedAssetFile&) = delete;
    SerializedAssetFile& operator=(const SerializedAssetFile&) = delete;

    // Opens the file at path, read through cached blocks of blockSize bytes
    // (at most cachedBlocks kept), the serialized file starting sourceOffset
    // bytes into it. The images are handed to every object read and stay the
    // caller's. False when the header or metadata fail their checks.
    bool OpenFile(const EngineString& path, const ResourceImageGroup& images, UInt32 blockSize, UInt32 cachedBlocks,
                  UInt32 loadFlags, UInt32 sourceOffset);
    // Opens a file held in memory blocks of 102400 bytes (the caller keeps
    // the blocks alive as long as this object; blocks must hold
    // ceil(totalSize / 102400) pointers and is copied); such a file is never
    // unloaded.
    bool OpenMemory(const EngineString& path, void** blocks, UInt32 totalSize, UInt32 sourceOffset,
                    UInt32 loadFlags);

    // Reads and checks the header, then the metadata. Bad headers fail
    // silently; bad metadata reports the corrupt file. True without a source.
    bool ReadSerializedFileHeader();
    // Parses a metadata block in the given byte order into the object table
    // and external references. dataOffset is added to each object's start;
    // every object must end within dataBound.
    bool ReadSerializedFileMetadata(bool bigEndian, UInt32 version, UInt32 dataOffset, const UInt8* bytes,
                                    size_t length, UInt32 dataBound);

    // The entry exists and is not destroyed.
    bool IsAvailable(SInt32 localIdentifier) const;
    // Class ID of the entry; test IsAvailable first (0 for a missing entry).
    int GetClassID(SInt32 localIdentifier) const;
    // Appends every live local identifier whose class is registered with a factory.
    void ListObjects(dynamic_array<SInt32>& localIdentifiers) const;
    // Identifier of the last table entry, 0 for an empty table.
    SInt32 GetHighestLocalID() const;
    // Marks the entry destroyed (true); without one, inserts a destroyed entry (false).
    bool MarkObjectDestroyed(SInt32 localIdentifier);
    // Appends a copy; returns the new number of references.
    int AddExternalReference(const ExternalReference& reference);
    int GetExternalReferenceCount() const { return static_cast<int>(m_ExternalCount); }
    // i is 0-based; the record never moves once added.
    const ExternalReference& GetExternalReference(int i) const;

    // Reads one object: a missing or destroyed entry leaves object as it
    // is; a null object is produced first (class of the entry, instanceID,
    // creationMode) and handed back. A big-endian file's objects keep their
    // constructed state. The caller runs the object's post-load step.
    void ReadObject(SInt32 localIdentifier, SInt32 instanceID, int creationMode, bool persistent,
                    bool& typeTreeChanged, Object*& object);

    const dynamic_array<ObjectTableEntry>& GetObjectTable() const { return m_Objects; }
    const ObjectTableEntry* FindEntry(SInt32 localIdentifier) const;
    const EngineString& GetPath() const { return m_Path; }
    UInt32 GetLoadFlags() const { return m_LoadFlags; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool IsDirty() const { return m_Dirty; }
    bool IsMemoryFile() const { return m_MemorySource; }
    CacheReaderBase* GetBlockSource() const { return m_Source; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImages; }

private:
    static constexpr UInt32 kExternalsPerBlock = 1024;
    struct ExternalBlock
    {
        ExternalReference records[kExternalsPerBlock];
    };

    template<bool kSwap>
    bool ReadMetadataInOrder(UInt32 version, UInt32 dataOffset, const UInt8* bytes, size_t length, UInt32 dataBound);
    ObjectTableEntry* FindEntryMutable(SInt32 localIdentifier);
    void ResizeExternals(UInt32 count);
    ExternalReference& External(UInt32 i);
    EngineString SourcePath() const;
    void ReleaseSource();

    EngineString m_Path;
    UInt32 m_SourceOffset = 0;
    dynamic_array<ObjectTableEntry> m_Objects;
    bool m_BigEndian = false;
    bool m_Dirty = false;
    bool m_MemorySource = false;
    UInt32 m_LoadFlags = 0;
    SInt32 m_TargetPlatform = -2;
    dynamic_array<ExternalBlock*> m_ExternalBlocks;
    UInt32 m_ExternalCount = 0;
    CacheReaderBase* m_Source = nullptr;
    ResourceImageGroup m_ResourceImages;
    dynamic_array<UInt8*> m_MemoryBlocks;
};
