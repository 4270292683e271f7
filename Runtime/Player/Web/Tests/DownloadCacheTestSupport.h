#pragma once
// Test support of the download cache: a Library folder per test, payloads of
// web files with their directory, and whole-file reads.
#include <gtest/gtest.h>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Player/Web/DiskCacheFileStream.h"
#include "Runtime/Player/Web/DownloadCache.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Player/Web/WebFile.h"

namespace DownloadCacheTesting
{
inline constexpr const char* kLibraryVariable = "VELMO_LIBRARY_PATH";

// Each test gets an empty Library folder and a caching manager made in it.
class CacheLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DestroyCachingManager();
        m_Library = MakeTemporaryFolder("cache-tests");
        ASSERT_FALSE(m_Library.empty());
        if (const char* old = std::getenv(kLibraryVariable))
            m_OldLibrary = old;
        setenv(kLibraryVariable, m_Library.c_str(), 1);
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCacheCommitStepHook(nullptr);
        SetCacheScanHook(nullptr);
        RemoveTemporaryFolder(m_Library);
        if (m_OldLibrary.empty())
            unsetenv(kLibraryVariable);
        else
            setenv(kLibraryVariable, m_OldLibrary.c_str(), 1);
    }

    std::string Shared() const { return m_Library + "/VelmoCache/Shared"; }
    std::string Temp() const { return m_Library + "/VelmoCache/Temp"; }
    std::string EntryFolder(const std::string& url, int version = 0) const
    {
        return Shared() + "/" + GetCacheEntryName(url.c_str(), version);
    }
    // The manager's cache once its start-up scan is done.
    DownloadCache& ScannedCache()
    {
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        cache.WaitForScan();
        return cache;
    }

    std::string m_Library;
    std::string m_OldLibrary;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, "." and ".." left out; empty when it is no folder.
inline std::set<std::string> FolderNames(const std::string& path)
{
    std::set<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (dirent* item = readdir(folder))
            if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
                names.insert(item->d_name);
        closedir(folder);
    }
    return names;
}

struct PayloadFile
{
    std::string name;
    std::string bytes;
};

// One directory record as it stands in the payload.
struct DirectoryRecord
{
    std::string name;
    UInt32 offset;
    UInt32 size;
};

inline void AppendBigEndian(std::string& out, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline std::string DirectoryBytes(const std::vector<DirectoryRecord>& records)
{
    std::string out;
    AppendBigEndian(out, static_cast<UInt32>(records.size()));
    for (const DirectoryRecord& record : records)
    {
        out += record.name;
        out += '\0';
        AppendBigEndian(out, record.offset);
        AppendBigEndian(out, record.size);
    }
    return out;
}

// An uncompressed payload: the directory lists the files in the order given;
// their bytes follow it in the placement order (indices into files; empty:
// the listed order).
inline std::string BuildPayload(const std::vector<PayloadFile>& files, std::vector<size_t> placement = {})
{
    if (placement.empty())
        for (size_t i = 0; i < files.size(); ++i)
            placement.push_back(i);
    std::vector<DirectoryRecord> records;
    for (const PayloadFile& file : files)
        records.push_back({file.name, 0, static_cast<UInt32>(file.bytes.size())});
    UInt32 offset = static_cast<UInt32>(DirectoryBytes(records).size());
    std::string contents;
    for (size_t index : placement)
    {
        records[index].offset = offset;
        offset += static_cast<UInt32>(files[index].bytes.size());
        contents += files[index].bytes;
    }
    return DirectoryBytes(records) + contents;
}

// A payload of the records as given, padded with bytes up to totalSize.
inline std::string BuildPayloadWithDirectory(const std::vector<DirectoryRecord>& records, UInt32 totalSize)
{
    std::string payload = DirectoryBytes(records);
    while (payload.size() < totalSize)
        payload += static_cast<char>('a' + payload.size() % 26);
    return payload;
}

// The CRC the web file gives for its files, in directory order.
inline UInt32 FilesCrc(const std::vector<PayloadFile>& files)
{
    UInt32 crc = CRC32Init;
    for (const PayloadFile& file : files)
        crc = ComputeCRC32(crc, file.bytes.data(), file.bytes.size());
    return CRC32Final(crc);
}

// Bytes that differ by seed, size and position.
inline std::string PatternBytes(UInt32 seed, size_t size)
{
    std::string bytes(size, '\0');
    UInt32 state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Feeds a raw payload to a new disk-cache stream in pieces and ends it; the
// stream's error text.
inline std::string CommitRawPayload(const std::string& url, int version, const std::string& payload,
                                    size_t pieceSize, UInt32 crc = 0)
{
    UncompressedFileStreamDiskCache stream(url.c_str(), version);
    stream.SetTotalSize(static_cast<UInt32>(payload.size()));
    stream.SetExpectedCrc(crc);
    for (size_t at = 0; at < payload.size() && stream.GetError().empty(); at += pieceSize)
        stream.FeedData(reinterpret_cast<const UInt8*>(payload.data()) + at, std::min(pieceSize, payload.size() - at));
    stream.End();
    return stream.GetError();
}

// The sum of an entry's file sizes, its "__info" included.
inline UInt64 EntryBytes(const std::string& folder)
{
    UInt64 size = 0;
    for (const std::string& name : FolderNames(folder))
        size += ReadWholeFile(folder + "/" + name).size();
    return size;
}
// The committed entry holds exactly the files, byte for byte, and a
// description listing them in directory order.
inline void ExpectEntryFiles(const std::string& folder, const std::vector<PayloadFile>& files)
{
    std::set<std::string> names = {"__info"};
    std::vector<EngineString> listed;
    for (const PayloadFile& file : files)
    {
        names.insert(file.name);
        listed.push_back(file.name.c_str());
        EXPECT_EQ(ReadWholeFile(folder + "/" + file.name), file.bytes) << file.name;
    }
    EXPECT_EQ(FolderNames(folder), names);
    EXPECT_EQ(ReadEntryInfoNames(folder.c_str()), listed);
}
} // namespace DownloadCacheTesting
