/*
 * Writes and reads whole files with POSIX calls. A write goes to a temporary file beside the
 * target, which takes the target's name only once its bytes are flushed, so a reader finds either
 * the old content or the new.
 */
#include "Platform/Apple/AtomicFile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace apple
{
static std::string Reason(const char* step, const std::string& path)
{
    return std::string(step) + " " + path + ": " + std::strerror(errno);
}

bool CreateFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Starting at 1 skips a leading slash, which would give an empty prefix. For "/a/b" the
    // prefixes are "/a" and then the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the end result is checked
    // to be a folder.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    const size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!CreateFolders(folder))
    {
        error = Reason("cannot create the folder", folder);
        return false;
    }
    const std::string temporary = path + ".tmp";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
    {
        error = Reason("cannot create", temporary);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t count = write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            // The reason is built first because close and unlink can overwrite errno.
            error = Reason("cannot write", temporary);
            close(file);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(count);
    }
    // Flushed before the rename; otherwise a crash could leave the final name on incomplete data.
    if (fsync(file) != 0)
    {
        error = Reason("cannot flush", temporary);
        close(file);
        unlink(temporary.c_str());
        return false;
    }
    close(file);
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = Reason("cannot replace", path);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts once the folder's entry is on disk.
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0)
    {
        fsync(directory);
        close(directory);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, bool& missing)
{
    bytes.clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno means something only after a failed open, so it is tested second.
    missing = file < 0 && errno == ENOENT;
    if (file < 0)
        return false;
    char buffer[65536];
    for (;;)
    {
        const ssize_t count = read(file, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            close(file);
            return false;
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(count));
    }
    close(file);
    return true;
}
}
