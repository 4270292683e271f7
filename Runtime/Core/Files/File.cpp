/*
 * Implements a file handle over POSIX descriptors, with whole-file helpers and folder operations
 * built around it. m_Position mirrors the descriptor's offset, so sequential reads and writes at
 * explicit positions need no seek; -1 means the offset is not known and makes the next positioned
 * operation seek. The whole-file helpers open a local File, do their transfer or query and close
 * it again. Folder queries and deletion work on paths and call themselves for nested entries.
 */
#include "Runtime/Core/Files/File.h"
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

// The handle is a POSIX descriptor: positioned reads and writes then need no
// stdio flush-or-seek rule between a read and a write.

static void ReportFileError(const char* what, const EngineString& path)
{
    EngineString message(what);
    message += path;
    ErrorString(message.c_str());
}

// permission indexes kModes directly, so the table must follow the order of FilePermission and the
// caller must check the range first. O_CLOEXEC keeps the descriptor out of programs started with
// exec, and the process umask reduces 0666. An open interrupted by a signal is simply repeated.
static int OpenDescriptor(const EngineString& absolutePath, int permission)
{
    static const int kModes[] = {
        O_RDONLY,                    // "rb"
        O_WRONLY | O_CREAT | O_TRUNC, // "wb"
        O_RDWR,                      // "r+b"
        O_WRONLY | O_CREAT | O_APPEND, // "ab"
    };
    int fd;
    do
        fd = open(absolutePath.c_str(), kModes[permission] | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool File::Open(const EngineString& path, int permission, int flags)
{
    Close();
    // Set after Close, which clears the path. It stays set when opening fails, although the handle
    // is then -1.
    m_Path = path;
    if (permission < kReadPermission || permission > kAppendPermission)
    {
        ErrorString(FormatString("Invalid file open mode %d for file: %s", permission, path.c_str()).c_str());
        return false;
    }
    EngineString absolutePath = PathToAbsolutePath(path);
    // With the retry flag, any kind of open failure is retried: 5 attempts with 4 sleeps between
    // them block the calling thread for about 0.8 seconds at worst.
    const int attempts = (flags & kRetryFileOpen) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        m_Handle = OpenDescriptor(absolutePath, permission);
        if (m_Handle >= 0)
        {
            m_Position = 0;
            if (permission == kAppendPermission)
            {
                // Like the C library's append streams, the offset starts at the end.
                off_t end = lseek(m_Handle, 0, SEEK_END);
                // An end beyond the 32-bit range is stored as unknown; the file still counts as
                // open.
                m_Position = (end >= 0 && end <= INT32_MAX) ? static_cast<SInt32>(end) : -1;
            }
            return true;
        }
    }
    if ((flags & kSilentFileOpen) == 0)
        ReportFileError("Failed to open file at path: ", path);
    return false;
}

bool File::Close()
{
    if (m_Handle >= 0)
    {
        // An interrupted close is not reported or repeated. Linux has already released the
        // descriptor by then, and a second close could hit a number that another thread has just
        // been given.
        if (close(m_Handle) != 0 && errno != EINTR)
            ReportFileError("Closing file ", m_Path);
        m_Handle = -1;
    }
    m_Path.clear();
    return true;
}

bool File::SeekTo(SInt32 position)
{
    // The second test stops a requested position of -1 from matching the unknown marker; it falls
    // through to the error below.
    if (position == m_Position && m_Position >= 0)
        return true;
    if (position < 0 || lseek(m_Handle, position, SEEK_SET) < 0)
    {
        m_Position = -1;
        ReportFileError("Seeking in file ", m_Path);
        return false;
    }
    m_Position = position;
    return true;
}

void File::Advance(SInt64 count)
{
    // An unknown offset stays unknown, since adding a count to -1 would give a false position.
    if (m_Position < 0)
        return;
    // Added in 64 bits because the sum can leave the 32-bit range: 2147483000 plus 1000 is
    // 2147484000, above INT32_MAX, and is stored as -1.
    SInt64 next = static_cast<SInt64>(m_Position) + count;
    // Offsets past the 32-bit range cannot be kept: the next operation seeks.
    m_Position = next <= INT32_MAX ? static_cast<SInt32>(next) : -1;
}

SInt32 File::Read(SInt32 position, void* buffer, SInt32 length)
{
    if (m_Handle < 0)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    // A null buffer is accepted with length 0, which then reads nothing.
    if (length < 0 || (buffer == nullptr && length > 0))
    {
        ReportFileError("Reading from file ", m_Path);
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    char* out = static_cast<char*>(buffer);
    SInt64 total = 0;
    while (total < length)
    {
        // A single read may return less than asked, so the loop requests the rest: of 100 bytes,
        // 60 may arrive first and 40 next.
        ssize_t got = read(m_Handle, out + total, static_cast<size_t>(length - total));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // Part of the data may already have been read, so the offset is no longer known and
            // the next positioned call must seek.
            m_Position = -1;
            ReportFileError("Reading from file ", m_Path);
            return 0;
        }
        if (got == 0)
            break; // end of file
        total += got;
    }
    Advance(total);
    return static_cast<SInt32>(total);
}

// Writes all bytes at the descriptor's offset; false on a short write.
static bool WriteAll(int fd, const void* data, SInt32 length)
{
    const char* in = static_cast<const char*>(data);
    SInt64 total = 0;
    while (total < length)
    {
        ssize_t put = write(fd, in + total, static_cast<size_t>(length - total));
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too; otherwise a write that makes no progress would loop
        // for ever.
        if (put <= 0)
            return false;
        total += put;
    }
    return true;
}

bool File::Write(SInt32 position, const void* data, SInt32 length)
{
    if (m_Handle < 0)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0 || (data == nullptr && length > 0))
    {
        ReportFileError("Writing to file ", m_Path);
        return false;
    }
    if (!SeekTo(position))
        return false;
    if (!WriteAll(m_Handle, data, length))
    {
        m_Position = -1;
        ReportFileError("Writing to file ", m_Path);
        return false;
    }
    Advance(length);
    return true;
}

// Writes wherever the descriptor stands, without a seek, so it also works while m_Position is -1.
bool File::Write(const void* data, SInt32 length)
{
    if (m_Handle < 0)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (length < 0 || (data == nullptr && length > 0) || !WriteAll(m_Handle, data, length))
    {
        ReportFileError("Writing to file ", m_Path);
        return false;
    }
    Advance(length);
    return true;
}

SInt64 File::GetFileLength()
{
    if (m_Handle < 0)
        return -1;
    // The offset stays at the end afterwards: a Write without a position then appends, while a
    // positioned call compares against the new m_Position and seeks back if needed.
    off_t end = lseek(m_Handle, 0, SEEK_END);
    if (end < 0)
    {
        m_Position = -1;
        return -1;
    }
    m_Position = end <= INT32_MAX ? static_cast<SInt32>(end) : -1;
    return static_cast<SInt64>(end);
}

bool File::CanLockExclusively()
{
    if (m_Handle < 0)
        return false;
    // The lock belongs to this open of the file, so a lock held through any
    // other open, even in this process, makes it fail.
    if (flock(m_Handle, LOCK_EX | LOCK_NB) != 0)
        return false;
    // The lock is only a probe and is dropped at once, so the answer describes that moment;
    // another holder may take the lock right after.
    flock(m_Handle, LOCK_UN);
    return true;
}

bool ReadStringFromFile(EngineString* text, const EngineString& path)
{
    if (text == nullptr)
        return false;
    File file;
    if (!file.Open(path, kReadPermission, kSilentFileOpen))
        return false;
    SInt64 length = file.GetFileLength();
    // Read takes a 32-bit length, so larger files are refused before any text is allocated.
    if (length < 0 || length > INT32_MAX)
    {
        file.Close();
        return false;
    }
    text->resize(static_cast<size_t>(length));
    SInt32 got = file.Read(0, text->data(), static_cast<SInt32>(length));
    file.Close();
    // The file may have shrunk since its length was taken; a partial text is dropped rather than
    // returned.
    if (got != length)
    {
        text->clear();
        return false;
    }
    return true;
}

bool ReadFileIntoBuffer(const EngineString& path, void* buffer, SInt32 length)
{
    if (length < 0 || (buffer == nullptr && length > 0))
        return false;
    File file;
    if (!file.Open(path, kReadPermission, kSilentFileOpen))
        return false;
    SInt32 got = file.Read(0, buffer, length);
    file.Close();
    // A longer file passes with its first length bytes, a shorter one fails: asking for 16 bytes
    // of a 10-byte file reads 10 and gives false.
    return got == length;
}

bool WriteBytesToFile(const void* data, SInt32 length, const EngineString& path)
{
    File file;
    if (!file.Open(path, kWritePermission, kNoFileFlags))
        return false;
    // Opening has already truncated the file, so a failed write leaves it empty or partly written,
    // not with its old content.
    bool written = file.Write(data, length);
    file.Close();
    return written;
}

SInt32 GetFileLength(const EngineString& path)
{
    File file;
    if (!file.Open(path, kReadPermission, kSilentFileOpen))
        return 0;
    SInt64 length = file.GetFileLength();
    file.Close();
    if (length < 0)
        return 0;
    // Sizes above the 32-bit range are capped at INT32_MAX. A result of 0 can mean an empty file
    // as well as a failure.
    return length > INT32_MAX ? INT32_MAX : static_cast<SInt32>(length);
}

static bool StatAbsolute(const EngineString& path, struct stat& info)
{
    // stat follows symbolic links, so a link to a folder counts as a folder in the queries built
    // on this.
    return stat(PathToAbsolutePath(path).c_str(), &info) == 0;
}

bool IsFileCreated(const EngineString& path)
{
    struct stat info;
    return StatAbsolute(path, info) && S_ISREG(info.st_mode);
}

bool IsDirectoryCreated(const EngineString& path)
{
    struct stat info;
    return StatAbsolute(path, info) && S_ISDIR(info.st_mode);
}

bool IsFileOrFolderInUse(const EngineString& path)
{
    struct stat info;
    if (!StatAbsolute(path, info))
        return false;
    if (S_ISDIR(info.st_mode))
    {
        // The entries are collected first, so the folder is closed again before descending.
        // Entries that GetFolderContentsAtPath ignores, such as names ending in .tmp, do not count
        // as in use.
        std::set<EngineString> entries;
        GetFolderContentsAtPath(path, entries);
        for (const EngineString& entry : entries)
            if (IsFileOrFolderInUse(entry))
                return true;
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return false;
    File file;
    if (!file.Open(path, kReadPermission, kNoFileFlags))
        return true;
    bool inUse = !file.CanLockExclusively();
    file.Close();
    return inUse;
}

static bool EndsWithIgnoringCase(const char* name, size_t length, const char* suffix, size_t suffixLength)
{
    // The length test keeps the pointer inside the name. For a.TMP, length 5, the comparison
    // starts at offset 1 and matches .tmp.
    return length >= suffixLength && StrICmp(name + length - suffixLength, suffix) == 0;
}

static bool IsIgnoredDirectoryEntry(const char* name)
{
    size_t length = std::char_traits<char>::length(name);
    if (length == 0 || name[0] == '.')
        return true;
    if (StrICmp(name, "cvs") == 0)
        return true;
    if (name[length - 1] == '~')
        return true;
    return EndsWithIgnoringCase(name, length, ".tmp", 4);
}

bool GetFolderContentsAtPath(const EngineString& path, std::set<EngineString>& contents)
{
    DIR* folder = opendir(PathToAbsolutePath(path).c_str());
    if (folder == nullptr)
        return false;
    while (dirent* entry = readdir(folder))
    {
        if (IsIgnoredDirectoryEntry(entry->d_name)) // also "." and ".."
            continue;
        // Joined to path as given, not to the absolute path, so the results can go straight back
        // into the functions here. Existing items in contents are kept.
        contents.insert(AppendPathName(path, entry->d_name));
    }
    closedir(folder);
    return true;
}

bool CreateDirectoryAtPath(const EngineString& path)
{
    EngineString absolutePath = PathToAbsolutePath(path);
    struct stat info;
    if (stat(absolutePath.c_str(), &info) == 0)
    {
        if (S_ISREG(info.st_mode))
            return false;
        if (S_ISDIR(info.st_mode))
            return true;
    }
    // Creates a single level, so the parent must exist. Anything at the path that is neither file
    // nor folder also gets here, and mkdir then fails.
    return mkdir(absolutePath.c_str(), 0755) == 0;
}

bool DeleteFileOrDirectory(const EngineString& path)
{
    // Made absolute once here, because DeletePathRecursive uses its path as given.
    return DeletePathRecursive(PathToAbsolutePath(path)) == 0;
}

int DeletePathRecursive(const EngineString& path)
{
    struct stat info;
    // lstat looks at a link itself, so a link to a folder is unlinked below and the folder it
    // points to is left alone.
    if (lstat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0 ? 0 : errno;

    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return errno;
    int result = 0;
    while (dirent* entry = readdir(folder))
    {
        const char* name = entry->d_name;
        // Skips just the folder itself and its parent. Other names starting with a dot are deleted
        // too, since rmdir needs an empty folder.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        result = DeletePathRecursive(AppendPathName(path, name));
        if (result != 0)
            break;
    }
    // The error number is already held in result, so it does not matter if closedir changes errno.
    closedir(folder);
    if (result != 0)
        return result;
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

bool MoveFileOrDirectory(const EngineString& from, const EngineString& to)
{
    // On POSIX, rename replaces an existing file at the target and fails when the two paths are on
    // different file systems.
    return rename(from.c_str(), to.c_str()) == 0;
}
