#pragma once
// File streams that write a web file's files into a work folder of the
// download cache while the payload arrives and commit the folder as the cache
// entry of their URL and version at the end. Their entries have no blocks:
// readers open the files of the committed entry.
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Web/FileStream.h"

// The part both disk-cache streams share: the work folder and its lock, the
// one open data file, the directory checks, the piece writer and the commit.
class CacheEntryWriter
{
public:
    CacheEntryWriter(const EngineString& url, int cacheVersion);
    ~CacheEntryWriter(); // an uncommitted work folder is deleted

    // A name that can be a file of the entry folder; else logged, false.
    bool AcceptFileName(const EngineString& name);
    // Checks the directory just read (names, ranges inside totalSize, no
    // overlap) and orders the entries by offset, then end. False with the
    // error set when the directory is refused.
    bool CheckDirectory(const std::vector<FileStreamEntry>& entries, UInt32 totalSize, EngineString& error);
    // Makes room for the payload in the current cache; false with the error set.
    bool CheckSpace(UInt32 totalSize, EngineString& error);
    // Writes the payload piece [position, position + length) into the files it covers.
    void WritePiece(const std::vector<FileStreamEntry>& entries, const UInt8* piece, UInt32 position,
                    UInt32 length, EngineString& error);
    // Reads the files back for the CRC (when one is expected), writes the
    // entry description and moves the folder into place as the entry.
    void Commit(const std::vector<FileStreamEntry>& entries, UInt32 expectedCrc, EngineString& error);

    const EngineString& GetWorkFolder() const { return m_WorkFolder; }
    UInt64 GetBytesWritten() const { return m_BytesWritten; }

private:
    bool ComputeCrc(const std::vector<FileStreamEntry>& entries, UInt32& crc);
    void CloseLock();

    File m_DataFile;
    int m_LockHandle = -1; // "__lock", held exclusively while the download runs
    EngineString m_CurrentFileName; // empty when no data file is open
    EngineString m_WorkFolder;
    EngineString m_Url;
    int m_CacheVersion;
    UInt64 m_BytesWritten = 0;
    std::vector<size_t> m_Order; // entry indices by offset, then end
    size_t m_NextInOrder = 0;    // first entry not yet complete
    bool m_DirectoryChecked = false;
    bool m_Committed = false;
};

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const EngineString& url, int cacheVersion);
    ~CompressedFileStreamDiskCache() override;

    // Refuses names that cannot be files of an entry folder.
    bool AddFile(const EngineString& name, UInt32 offset, UInt32 end) override;
    void End() override;
    FileStreamType GetType() const override { return kFileStreamCompressedDiskCache; }
    void ProcessDecompressedData(UInt32 length) override;

    const EngineString& GetWorkFolder() const { return m_Writer.GetWorkFolder(); }

private:
    CacheEntryWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    static constexpr UInt32 kPieceSize = 262144;

    UncompressedFileStreamDiskCache(const EngineString& url, int cacheVersion);
    ~UncompressedFileStreamDiskCache() override;

    // Refuses names that cannot be files of an entry folder.
    bool AddFile(const EngineString& name, UInt32 offset, UInt32 end) override;
    void End() override;
    // In pieces of at most kPieceSize bytes, written straight from the input.
    void FeedData(const UInt8* data, size_t length) override;
    FileStreamType GetType() const override { return kFileStreamUncompressedDiskCache; }

    const EngineString& GetWorkFolder() const { return m_Writer.GetWorkFolder(); }

private:
    void WriteChunk(const UInt8* piece, UInt32 length);

    CacheEntryWriter m_Writer;
    bool m_DirectoryRead = false;
};
