#pragma once
// The engine's file handle with explicit positions, whole-file helpers and
// file-system queries and changes. Paths are UTF-8 with '/' separators and go
// through PathToAbsolutePath first (except MoveFileOrDirectory and
// DeletePathRecursive). Failures are reported (mode error) and answered with
// false, 0 or an empty text; nothing throws. A File is used by one thread at a
// time.
#include <set>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

enum FilePermission
{
    kReadPermission = 0,      // "rb"
    kWritePermission = 1,     // "wb": creates or truncates
    kReadWritePermission = 2, // "r+b": the file must exist
    kAppendPermission = 3,    // "ab": writes go to the end
};

enum FileOpenFlags
{
    kNoFileFlags = 0,
    kSilentFileOpen = 1, // no message when opening fails
    kRetryFileOpen = 2,  // up to 4 more attempts, 0.2 seconds apart
};

class File
{
public:
    File() = default; // closed, position 0, empty path
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what is open, then opens path. In append mode the position
    // starts at the end of the file.
    bool Open(const EngineString& path, int permission, int flags = kNoFileFlags);
    // Closes the handle (a failed close is reported) and forgets the path. Always true.
    bool Close();

    // Reads up to length bytes at position; the count read, which is short at
    // the end of the file (no message) and 0 on failure.
    SInt32 Read(SInt32 position, void* buffer, SInt32 length);
    // Writes all length bytes at position, or at the handle's current offset.
    bool Write(SInt32 position, const void* data, SInt32 length);
    bool Write(const void* data, SInt32 length);

    // The open file's length, by a seek to the end (the position follows);
    // -1 when closed or it cannot be taken.
    SInt64 GetFileLength();
    // Takes and at once releases an exclusive non-blocking advisory lock:
    // false when another open of the file holds one (or when closed).
    bool CanLockExclusively();

    bool IsOpen() const { return m_Handle >= 0; }
    // Offset the next operation without a position uses; -1 after a failed
    // read, write or seek.
    SInt32 GetPosition() const { return m_Position; }
    const EngineString& GetPath() const { return m_Path; }

private:
    bool SeekTo(SInt32 position);
    void Advance(SInt64 count);

    SInt32 m_Position = 0;
    EngineString m_Path;
    int m_Handle = -1; // file descriptor; -1 when closed
};

// The whole file as text. False (and the text empty) when it cannot be read whole.
bool ReadStringFromFile(EngineString* text, const EngineString& path);
// True only when the file holds at least length bytes and length were read.
bool ReadFileIntoBuffer(const EngineString& path, void* buffer, SInt32 length);
// Creates or truncates the file and writes the bytes.
bool WriteBytesToFile(const void* data, SInt32 length, const EngineString& path);
// The file's size; 0 when it cannot be opened.
SInt32 GetFileLength(const EngineString& path);

bool IsFileCreated(const EngineString& path);
bool IsDirectoryCreated(const EngineString& path);
// A file that cannot be opened or whose exclusive lock another holder keeps;
// a folder when any entry below it is. False when nothing is at the path.
bool IsFileOrFolderInUse(const EngineString& path);

// Inserts AppendPathName(path, name) for every entry except ".", "..", names
// starting with '.', "cvs" in any case, names ending in '~' and names of 4 or
// more characters ending in ".tmp" in any case. False when it is no folder.
bool GetFolderContentsAtPath(const EngineString& path, std::set<EngineString>& contents);

// False when a file is at the path; true when a folder is or was created (0755).
bool CreateDirectoryAtPath(const EngineString& path);
// Deletes a file or a whole folder tree.
bool DeleteFileOrDirectory(const EngineString& path);
// The platform rename, of the paths as given.
bool MoveFileOrDirectory(const EngineString& from, const EngineString& to);
// Deletes the path (links not followed) and, for a folder, everything below
// it, stopping at the first failure. 0 or that failure's error number.
int DeletePathRecursive(const EngineString& path);
