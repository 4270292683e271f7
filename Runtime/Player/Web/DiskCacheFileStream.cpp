/*
 * Writes the files inside a web stream to disk and turns them into a download cache entry. Both
 * stream classes pass their pieces to a CacheEntryWriter, which checks free space and the
 * directory on the first piece and then writes the files one after another into a locked work
 * folder. End calls Commit, which verifies the CRC, adds the info file and moves the whole folder
 * into the entry's place. The first error text stops the writing and makes Commit return early;
 * the destructor then deletes the work folder.
 */
#include "Runtime/Player/Web/DiskCacheFileStream.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Platform/Apple/UserDirectories.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Web/DownloadCache.h"

namespace
{
const char* const kDiskCacheBadDirectory = "Invalid Velmo Web File (Can't read Directory).";
const char* const kDiskCacheCantWrite = "Couldn't write to cache file!";
const char* const kDiskCacheCantMove = "Couldn't move cache data into place.";
const UInt32 kDiskCacheReadBackSize = 262144;

// The detailed reason goes to the log, while the stream's error gets the general directory text.
void RefuseCacheDirectory(const EngineString& reason, EngineString& error)
{
    ErrorString(FormatString("The web file's directory cannot be cached: %s.", reason.c_str()).c_str());
    error = kDiskCacheBadDirectory;
}

// Swaps two existing folders in one step, so a kill leaves one of them in
// place. Without the exchange on the file system, the old folder is moved
// aside into Temp first.
bool ExchangeCacheFolders(const EngineString& from, const EngineString& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    // These two codes mean the exchange itself isn't supported. Any other failure is real, and the
    // slower route isn't tried.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Just the name is wanted: the folder is deleted so that the old copy can be moved to its
    // path.
    const EngineString aside = GetTemporaryCacheFolder();
    if (aside.empty() || !DeleteFileOrDirectory(aside) || !MoveFileOrDirectory(to, aside))
        return false;
    if (!MoveFileOrDirectory(from, to))
        return false;
    // Completes the swap. Commit expects the old copy under the work folder's name and deletes it
    // there.
    return MoveFileOrDirectory(aside, from);
}
} // namespace

// Failure isn't returned from here. It shows as a negative lock handle, which CheckSpace and
// Commit turn into a write error.
CacheEntryWriter::CacheEntryWriter(const EngineString& url, int cacheVersion)
    : m_WorkFolder(GetTemporaryCacheFolder()), m_Url(url), m_CacheVersion(cacheVersion)
{
    if (m_WorkFolder.empty())
        return;
    const EngineString lock = AppendPathName(m_WorkFolder, "__lock");
    // O_CLOEXEC matters for the lock: a flock lasts while any copy of the descriptor is open, so a
    // child program inheriting it would keep the folder locked.
    m_LockHandle = open(lock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // LOCK_NB makes a lock held elsewhere a failure at once instead of a wait.
    if (m_LockHandle >= 0 && flock(m_LockHandle, LOCK_EX | LOCK_NB) != 0)
        CloseLock();
    if (m_LockHandle < 0)
        ErrorString(FormatString("Couldn't lock the cache work folder %s.", m_WorkFolder.c_str()).c_str());
}

CacheEntryWriter::~CacheEntryWriter()
{
    // File and lock are closed before the folder is deleted. A committed writer skips the
    // deletion.
    m_DataFile.Close();
    CloseLock();
    if (!m_Committed && !m_WorkFolder.empty())
        DeleteFileOrDirectory(m_WorkFolder);
}

void CacheEntryWriter::CloseLock()
{
    if (m_LockHandle >= 0)
        close(m_LockHandle);
    // Reset to -1 so that a second call does nothing; Commit and the destructor both end up here.
    m_LockHandle = -1;
}

bool CacheEntryWriter::AcceptFileName(const EngineString& name)
{
    if (IsValidCacheFileName(name))
        return true;
    EngineString ignored;
    RefuseCacheDirectory(FormatString("the name \"%s\" cannot be a cache file", name.c_str()), ignored);
    return false;
}

// Accepts a directory whose ranges lie inside the payload, whose names are unique and whose files
// don't overlap, and leaves their indices in m_Order by offset. Files at 0..5 and 5..305 pass,
// because an end is exclusive; a second file starting at 4 would be refused.
bool CacheEntryWriter::CheckDirectory(const std::vector<FileStreamEntry>& entries, UInt32 totalSize, EngineString& error)
{
    std::set<EngineString> names;
    m_Order.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].end < entries[i].offset || entries[i].end > totalSize)
        {
            RefuseCacheDirectory(FormatString("\"%s\" ends past the payload", entries[i].name.c_str()), error);
            return false;
        }
        // Names become paths in one folder, so a repeated name would have two entries writing to
        // the same file.
        if (!names.insert(entries[i].name).second)
        {
            RefuseCacheDirectory(FormatString("\"%s\" is listed twice", entries[i].name.c_str()), error);
            return false;
        }
        m_Order.push_back(i);
    }
    // One data file is open at a time: the pieces arrive in payload order,
    // so the files are written in it.
    std::sort(m_Order.begin(), m_Order.end(), [&](size_t a, size_t b) {
        const FileStreamEntry& x = entries[a];
        const FileStreamEntry& y = entries[b];
        // At equal offsets the shorter range goes first, which lets an empty file share an offset.
        // 5..5 before 5..9 passes the check below; the other way round, 5 < 9 would count as an
        // overlap.
        return x.offset != y.offset ? x.offset < y.offset : x.end < y.end;
    });
    // Neighbours are enough after sorting: if each file starts at or after the end of the one
    // before, no two can overlap.
    for (size_t i = 1; i < m_Order.size(); ++i)
    {
        const FileStreamEntry& before = entries[m_Order[i - 1]];
        const FileStreamEntry& after = entries[m_Order[i]];
        if (after.offset < before.end)
        {
            RefuseCacheDirectory(FormatString("\"%s\" overlaps \"%s\"", after.name.c_str(), before.name.c_str()), error);
            m_Order.clear();
            return false;
        }
    }
    m_NextInOrder = 0;
    m_DirectoryChecked = true;
    return true;
}

bool CacheEntryWriter::CheckSpace(UInt32 totalSize, EngineString& error)
{
    if (m_LockHandle < 0)
    {
        error = kDiskCacheCantWrite;
        return false;
    }
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    // FreeSpace is asked only when the free bytes fall short. The comparison is in signed 64 bits,
    // so a payload size above 2 GB keeps its value.
    if (cache.GetFreeBytes() < static_cast<SInt64>(totalSize) && !cache.FreeSpace(totalSize))
    {
        error = "Not enough space in cache to write file.";
        return false;
    }
    return true;
}

// Copies the part of a payload piece that belongs to each file. For a file at 120..200, a piece at
// 100 with 50 bytes gives from 120 and to 150: 30 bytes, taken 20 into the piece, go to file
// offset 0. The next piece, at 150, continues at file offset 30. m_NextInOrder and
// m_CurrentFileName carry the state between calls, so pieces must come in order and without gaps.
void CacheEntryWriter::WritePiece(const std::vector<FileStreamEntry>& entries, const UInt8* piece, UInt32 position,
                                  UInt32 length, EngineString& error)
{
    // 64 bits, because position plus length can exceed 32.
    const UInt64 pieceEnd = static_cast<UInt64>(position) + length;
    while (m_NextInOrder < m_Order.size())
    {
        const FileStreamEntry& entry = entries[m_Order[m_NextInOrder]];
        // Equality goes on: an empty file at the very end of the payload has no later piece, so it
        // has to be created and finished now.
        if (entry.offset > pieceEnd)
            return; // the file starts in a later piece
        // An empty name means no file is open. Otherwise the file opened for an earlier piece is
        // still open and is continued.
        if (m_CurrentFileName.empty())
        {
            if (!m_DataFile.Open(AppendPathName(m_WorkFolder, entry.name), kWritePermission, kNoFileFlags))
            {
                error = kDiskCacheCantWrite;
                return;
            }
            m_CurrentFileName = entry.name;
        }
        const UInt64 from = std::max<UInt64>(position, entry.offset);
        const UInt64 to = std::min<UInt64>(pieceEnd, entry.end);
        if (to > from)
        {
            if (!m_DataFile.Write(static_cast<SInt32>(from - entry.offset), piece + (from - position),
                                  static_cast<SInt32>(to - from)))
            {
                error = kDiskCacheCantWrite;
                return;
            }
            m_BytesWritten += to - from;
        }
        if (entry.end > pieceEnd)
            return; // continues in the next piece
        m_DataFile.Close();
        m_CurrentFileName.clear();
        // Reached only for a completed file, so Commit can tell from this index whether the
        // payload ended early.
        ++m_NextInOrder;
    }
}

// Runs one CRC over the contents of the files in directory order, which may differ from the write
// order in m_Order. Names and payload bytes outside the files don't count.
bool CacheEntryWriter::ComputeCrc(const std::vector<FileStreamEntry>& entries, UInt32& crc)
{
    std::vector<UInt8> buffer(kDiskCacheReadBackSize);
    crc = CRC32Init;
    for (const FileStreamEntry& entry : entries)
    {
        File file;
        if (!file.Open(AppendPathName(m_WorkFolder, entry.name), kReadPermission, kNoFileFlags))
            return false;
        const UInt32 size = entry.end - entry.offset;
        for (UInt32 done = 0; done < size;)
        {
            // A file of 600000 bytes is read as 262144, 262144 and 75712.
            const SInt32 want = static_cast<SInt32>(std::min(size - done, kDiskCacheReadBackSize));
            if (file.Read(static_cast<SInt32>(done), buffer.data(), want) != want)
                return false;
            crc = ComputeCRC32(crc, buffer.data(), static_cast<size_t>(want));
            done += static_cast<UInt32>(want);
        }
    }
    crc = CRC32Final(crc);
    return true;
}

void CacheEntryWriter::Commit(const std::vector<FileStreamEntry>& entries, UInt32 expectedCrc, EngineString& error)
{
    // An earlier error is the cause, so it is kept and nothing is published.
    if (!error.empty())
        return;
    // Needs its own test: without a checked directory m_Order is empty, and the test below for
    // unfinished files would pass.
    if (!m_DirectoryChecked)
    {
        error = kDiskCacheBadDirectory;
        return;
    }
    if (m_LockHandle < 0 || m_NextInOrder < m_Order.size())
    {
        error = kDiskCacheCantWrite;
        return;
    }
    // The files as they are on disk, not as they were decoded.
    if (expectedCrc != 0)
    {
        // An expected CRC of 0 skips this block and with it the cost of reading the files back.
        UInt32 crc = 0;
        if (!ComputeCrc(entries, crc))
        {
            error = kDiskCacheCantWrite;
            return;
        }
        if (crc != expectedCrc)
        {
            error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                                 expectedCrc, crc);
            return;
        }
    }
    CallCacheCommitStepHook(kCommitFilesWritten);

    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.GetPath(EngineString(), true);
    std::vector<EngineString> names;
    for (const FileStreamEntry& entry : entries)
        names.push_back(entry.name);
    const UInt32 infoBytes = WriteEntryInfo(m_WorkFolder, names);
    if (infoBytes == 0)
    {
        error = "Couldn't write cache header file.";
        return;
    }
    // The info file counts too, so AddEntry below gets the size of data and info together.
    m_BytesWritten += infoBytes;
    CallCacheCommitStepHook(kCommitInfoWritten);

    const EngineString destination = cache.GetPath(GetCacheEntryName(m_Url, m_CacheVersion), false);
    if (destination.empty())
    {
        error = kDiskCacheCantMove;
        return;
    }
    // Held until the old copy is gone: a reader waits, then finds it unlinked.
    CacheEntryWriteLock destinationLock;
    struct stat existing;
    // lstat looks at a link itself and not its target. A link to a folder therefore isn't taken
    // for an entry, and is deleted below.
    const bool occupied = lstat(PathToAbsolutePath(destination).c_str(), &existing) == 0;
    // Three cases follow: a folder is locked and swapped, anything else is deleted first, and an
    // empty place is simply moved into.
    const bool replacing = occupied && S_ISDIR(existing.st_mode);
    // Anything else in the entry's place (a file, a link) is no entry and
    // nothing reads it: it goes, or it would block this URL for good.
    if (replacing ? !destinationLock.Acquire(destination) : occupied && !DeleteFileOrDirectory(destination))
    {
        error = "Couldn't remove existing cached file.";
        return;
    }

    // "__lock" stays held through the move: a work folder without it is
    // deleted by any process starting up. It moves in with the files and is
    // deleted from the entry right after; one left by a kill is removed by
    // the next start-up's scan.
    CallCacheCommitStepHook(kCommitMoving);
    // After a swap m_WorkFolder names the old copy, which is why the later deletion uses that
    // path.
    if (!(replacing ? ExchangeCacheFolders(m_WorkFolder, destination) : MoveFileOrDirectory(m_WorkFolder, destination)))
    {
        error = kDiskCacheCantMove;
        return;
    }
    // The entry is in place from here on. Later problems are logged at most and no longer fail the
    // stream.
    m_Committed = true;
    CallCacheCommitStepHook(kCommitMoved);
    // The path is now under the destination, since the lock file moved with its folder. The open
    // handle is unaffected by the move and is closed next.
    unlink(AppendPathName(destination, "__lock").c_str());
    CloseLock();
    CallCacheCommitStepHook(kCommitLockRemoved);
    if (replacing)
    {
        // The old copy has no "__lock": a start-up elsewhere may have deleted it already.
        if (IsDirectoryCreated(m_WorkFolder) && !DeleteFileOrDirectory(m_WorkFolder))
            ErrorString(FormatString("Couldn't delete the replaced cache entry in %s.", m_WorkFolder.c_str()).c_str());
        CallCacheCommitStepHook(kCommitOldCopyDeleted);
    }

    for (const EngineString& name : names)
        apple::ExcludeFromBackup(AppendPathName(destination, name).c_str());
    PrintConsole("%s cached to %s\n", m_Url.c_str(), destination.c_str());
    cache.AddEntry(destination, m_BytesWritten);
    CallCacheCommitStepHook(kCommitRegistered);
}

// ---------------------------------------------------------------------------

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const EngineString& url, int cacheVersion)
    : m_Writer(url, cacheVersion)
{
}

CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache() = default;

bool CompressedFileStreamDiskCache::AddFile(const EngineString& name, UInt32 offset, UInt32 end)
{
    // A refused name returns before the entry is appended, so m_Entries holds accepted names only.
    if (!m_Writer.AcceptFileName(name))
        return false;
    AppendEntry(name, offset, end, nullptr);
    return true;
}

void CompressedFileStreamDiskCache::ProcessDecompressedData(UInt32 length)
{
    if (!m_ErrorText.empty())
        return;
    // The count before this piece, and so the piece's place in the payload.
    const UInt32 position = m_DecompressedSize.load(std::memory_order_relaxed);
    MutexLock lock(m_Mutex);
    // The first piece has to bring the directory. Space and directory are checked before anything
    // is written.
    if (position == 0)
    {
        if (!m_Writer.CheckSpace(GetTotalSize(), m_ErrorText) || !ReadDirectory(GetOutput(), length) ||
            !m_Writer.CheckDirectory(m_Entries, GetTotalSize(), m_ErrorText))
            return;
    }
    // Cuts off bytes past the payload: with a total of 1000 and a position of 900, a piece of 256
    // counts as 100.
    const UInt32 count = std::min(length, GetTotalSize() - position);
    m_Writer.WritePiece(m_Entries, GetOutput(), position, count, m_ErrorText);
}

void CompressedFileStreamDiskCache::End()
{
    {
        MutexLock lock(m_Mutex);
        // The inner scope drops the mutex before the base's End runs, and by then m_ErrorText
        // holds the outcome of the commit.
        m_Writer.Commit(m_Entries, m_ExpectedCrc, m_ErrorText);
    }
    CompressedFileStream::End();
}

// ---------------------------------------------------------------------------

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const EngineString& url, int cacheVersion)
    : m_Writer(url, cacheVersion)
{
}

UncompressedFileStreamDiskCache::~UncompressedFileStreamDiskCache() = default;

bool UncompressedFileStreamDiskCache::AddFile(const EngineString& name, UInt32 offset, UInt32 end)
{
    if (!m_Writer.AcceptFileName(name))
        return false;
    AppendEntry(name, offset, end, nullptr);
    return true;
}

void UncompressedFileStreamDiskCache::FeedData(const UInt8* data, size_t length)
{
    while (length > 0 && m_ErrorText.empty())
    {
        const UInt32 processed = m_ProcessedSize.load(std::memory_order_relaxed);
        if (processed > m_TotalSize)
            return; // the owner's length check fails the stream
        // Large input is split, so the mutex is taken per piece and an error stops the loop at the
        // next one.
        const UInt32 piece = static_cast<UInt32>(std::min<size_t>(length, kPieceSize));
        WriteChunk(data, piece);
        // Stored after the write, because WriteChunk reads the old value as the piece's position.
        // The sum is made in 64 bits and capped; wrapped around, it could look like a size within
        // the payload.
        m_ProcessedSize.store(static_cast<UInt32>(std::min<UInt64>(UInt64(processed) + piece, 0xFFFFFFFFull)),
                              std::memory_order_release);
        data += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::WriteChunk(const UInt8* piece, UInt32 length)
{
    MutexLock lock(m_Mutex);
    if (!m_DirectoryRead)
    {
        if (!ReadDirectory(piece, length) || !m_Writer.CheckSpace(m_TotalSize, m_ErrorText) ||
            !m_Writer.CheckDirectory(m_Entries, m_TotalSize, m_ErrorText))
            return;
        m_DirectoryRead = true;
    }
    // The length isn't cut to the total here. CheckDirectory has kept the entries inside it, so
    // WritePiece finds no file for bytes beyond.
    m_Writer.WritePiece(m_Entries, piece, m_ProcessedSize.load(std::memory_order_relaxed), length, m_ErrorText);
}

void UncompressedFileStreamDiskCache::End()
{
    MutexLock lock(m_Mutex);
    // If no data came, the directory was never checked and Commit reports a directory error.
    m_Writer.Commit(m_Entries, m_ExpectedCrc, m_ErrorText);
}
