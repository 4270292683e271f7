/*
 * Checks File and the path helpers against real files: opening, positioned reads and writes,
 * whole-file access, and creating, listing, moving, deleting and lock-testing paths. The fixture
 * gives each test its own temporary folder, and Path and Touch build names and files inside it.
 * Failures are judged by the return value and often also by the number of messages logged, which
 * LogCapture collects while it is in scope. The base directory for relative paths is shared by the
 * process, so it is saved and restored around each test.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Platform/Apple/Tests/ScopedEnvironment.h"
#include "Platform/Apple/Tests/TemporaryFolder.h"

// Each test works in a fresh temporary folder, removed afterwards.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = MakeTemporaryFolder("files");
        // Stops the test here: with an empty folder name, Path would build names directly under
        // the file system root.
        ASSERT_FALSE(m_Dir.empty());
        m_SavedBase = GetBaseDirectory();
    }
    void TearDown() override
    {
        // Restored before the folder goes, so the base directory is not left pointing at a removed
        // folder.
        SetBaseDirectory(m_SavedBase);
        RemoveTemporaryFolder(m_Dir);
    }
    EngineString Path(const char* name) const { return m_Dir + "/" + name; }
    // Creates or overwrites a file. A failed assertion ends only this helper, and the calling test
    // carries on.
    void Touch(const char* name, const std::string& content = "x")
    {
        ASSERT_TRUE(WriteBytesToFile(content.data(), static_cast<SInt32>(content.size()), Path(name)));
    }

    EngineString m_Dir;
    EngineString m_SavedBase;
};

TEST_F(FileTest, OpenFailureIsReportedUnlessSilent)
{
    File file;
    {
        // Each block has its own capture, so its count starts at zero.
        LogCapture log;
        EXPECT_FALSE(file.Open(Path("missing"), kReadPermission));
        EXPECT_EQ(1u, log.Count());
        EXPECT_TRUE(log.Contains("Failed to open file at path: " + Path("missing")));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.Open(Path("missing"), kReadPermission, kSilentFileOpen));
        // Read-write access does not create a missing file.
        EXPECT_FALSE(file.Open(Path("missing"), kReadWritePermission, kSilentFileOpen));
        EXPECT_EQ(0u, log.Count());
    }
    {
        LogCapture log;
        // 7 is not an accepted permission, so the call fails with one message.
        EXPECT_FALSE(file.Open(Path("x"), 7));
        EXPECT_EQ(1u, log.Count());
    }
}

TEST_F(FileTest, RetryFlagReportsOnceAfterItsAttempts)
{
    File file;
    LogCapture log;
    // However many attempts are made, a single message comes out, and adding the silent flag
    // removes that one too.
    EXPECT_FALSE(file.Open(Path("never"), kReadPermission, kRetryFileOpen));
    EXPECT_EQ(1u, log.Count());
    EXPECT_TRUE(log.Contains("Failed to open file at path: "));
    log.Clear();
    EXPECT_FALSE(file.Open(Path("never"), kReadPermission, kRetryFileOpen | kSilentFileOpen));
    EXPECT_EQ(0u, log.Count());
}

TEST_F(FileTest, PositionedReadsAndWrites)
{
    File file;
    ASSERT_TRUE(file.Open(Path("data.bin"), kWritePermission));
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(11, file.GetPosition());
    // Overwrites bytes 6 to 10. The position ends at 6 + 5 = 11, and the file does not grow.
    EXPECT_TRUE(file.Write(6, "WORLD", 5));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_EQ(Path("data.bin"), file.GetPath());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ("", file.GetPath());
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(Path("data.bin"), kReadPermission));
    char buffer[16] = {};
    EXPECT_EQ(5, file.Read(6, buffer, 5));
    EXPECT_EQ("WORLD", std::string(buffer, 5));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_EQ(5, file.Read(0, buffer, 5));
    EXPECT_EQ("hello", std::string(buffer, 5));
    // A read past the end gives what is there.
    EXPECT_EQ(3, file.Read(8, buffer, 16));
    // The position moves by what was read, not by what was asked for: 8 + 3 = 11.
    EXPECT_EQ(11, file.GetPosition());
}

TEST_F(FileTest, ReadAtTheEndReturnsZeroSilentlyAndKeepsPosition)
{
    Touch("short.txt", "abc");
    File file;
    ASSERT_TRUE(file.Open(Path("short.txt"), kReadPermission));
    char buffer[8];
    EXPECT_EQ(3, file.Read(0, buffer, 8));
    LogCapture log;
    // Offset 3 is exactly the file's length. That is the end and not an error, so the position
    // stays at 3 and does not become -1.
    EXPECT_EQ(0, file.Read(3, buffer, 8));
    EXPECT_EQ(3, file.GetPosition());
    EXPECT_EQ(0u, log.Count());
}

TEST_F(FileTest, FailuresSetThePositionToMinusOne)
{
    Touch("f.txt", "abc");
    File file;
    {
        LogCapture log;
        char buffer[4];
        // On a file that is not open, each call fails with its own message, three in all.
        EXPECT_EQ(0, file.Read(0, buffer, 4));
        EXPECT_FALSE(file.Write("a", 1));
        EXPECT_FALSE(file.Write(0, "a", 1));
        EXPECT_TRUE(log.Contains("Reading failed because the file was not opened"));
        EXPECT_TRUE(log.Contains("Writing failed because the file was not opened"));
        EXPECT_EQ(3u, log.Count());
    }
    ASSERT_TRUE(file.Open(Path("f.txt"), kReadPermission));
    {
        LogCapture log;
        EXPECT_FALSE(file.Write(0, "zz", 2)); // opened for reading
        // After a failure the position counts as unknown, which -1 stands for.
        EXPECT_EQ(-1, file.GetPosition());
        EXPECT_TRUE(log.Contains("Writing to file " + Path("f.txt")));
        char buffer[4];
        // A negative offset already fails at the seek, before anything is read.
        EXPECT_EQ(0, file.Read(-5, buffer, 1));
        EXPECT_TRUE(log.Contains("Seeking in file " + Path("f.txt")));
        EXPECT_EQ(-1, file.GetPosition());
        // The next positioned read seeks again and recovers.
        EXPECT_EQ(3, file.Read(0, buffer, 4));
        EXPECT_EQ(3, file.GetPosition());
    }
}

TEST_F(FileTest, AppendStartsAtTheEndAndReadWriteMixes)
{
    Touch("log.txt", "12345");
    File file;
    ASSERT_TRUE(file.Open(Path("log.txt"), kAppendPermission));
    // The position starts at the existing length, so three more bytes bring it to 8.
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_TRUE(file.Write("678", 3));
    EXPECT_EQ(8, file.GetPosition());
    file.Close();
    EXPECT_EQ(8, GetFileLength(Path("log.txt")));

    ASSERT_TRUE(file.Open(Path("log.txt"), kReadWritePermission));
    char buffer[4] = {};
    EXPECT_EQ(2, file.Read(0, buffer, 2));
    // A C stream opened for update needs a repositioning between reading and writing. The caller
    // does none here, so File has to cope with the switch.
    EXPECT_TRUE(file.Write("ab", 2));      // right after the read, no seek in between
    EXPECT_EQ(2, file.Read(4, buffer, 2)); // and a read right after the write
    // The write replaced "34" at offsets 2 and 3, so offset 4 still holds "56".
    EXPECT_EQ("56", std::string(buffer, 2));
    file.Close();
    EngineString text;
    ASSERT_TRUE(ReadStringFromFile(&text, Path("log.txt")));
    EXPECT_EQ("12ab5678", text);
}

TEST_F(FileTest, WholeFileHelpers)
{
    // 23 bytes, counting the zero in the middle and the terminator. A helper that relied on string
    // length would stop after 10.
    const char data[] = "level data\0with a zero";
    ASSERT_TRUE(WriteBytesToFile(data, sizeof(data), Path("level0")));
    EXPECT_EQ(SInt32(sizeof(data)), GetFileLength(Path("level0")));

    EngineString text;
    ASSERT_TRUE(ReadStringFromFile(&text, Path("level0")));
    EXPECT_EQ(std::string(data, sizeof(data)), text);

    char buffer[sizeof(data)];
    EXPECT_TRUE(ReadFileIntoBuffer(Path("level0"), buffer, sizeof(data)));
    EXPECT_EQ(0, memcmp(buffer, data, sizeof(data)));
    // Asking for fewer bytes than the file holds is fine, but the 64 asked for below exceed its 23
    // and count as failure.
    EXPECT_TRUE(ReadFileIntoBuffer(Path("level0"), buffer, 4));
    char bigger[64];
    EXPECT_FALSE(ReadFileIntoBuffer(Path("level0"), bigger, sizeof(bigger)));

    LogCapture log;
    text = "stale";
    EXPECT_FALSE(ReadStringFromFile(&text, Path("absent")));
    EXPECT_FALSE(ReadFileIntoBuffer(Path("absent"), buffer, 1));
    EXPECT_EQ(0, GetFileLength(Path("absent")));
    EXPECT_EQ(0u, log.Count()); // these open without a message
    // Missing parent folders are not created. This is the one call in the group that logs.
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/such/folder/file")));
    EXPECT_EQ(1u, log.Count());

    EXPECT_TRUE(WriteBytesToFile("", 0, Path("empty")));
    // An empty file reads successfully and replaces the earlier text, so success is told by the
    // return value and not by the content.
    ASSERT_TRUE(ReadStringFromFile(&text, Path("empty")));
    EXPECT_EQ("", text);
}

TEST_F(FileTest, RelativePathsUseTheBaseDirectory)
{
    SetBaseDirectory(m_Dir);
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "relative.txt"));
    EXPECT_TRUE(IsFileCreated(Path("relative.txt")));
    // The relative and the absolute name must reach the same file.
    EXPECT_TRUE(IsFileCreated("relative.txt"));
    EXPECT_EQ(3, GetFileLength("relative.txt"));
    EXPECT_TRUE(CreateDirectoryAtPath("sub"));
    EXPECT_TRUE(IsDirectoryCreated(Path("sub")));
    EXPECT_TRUE(DeleteFileOrDirectory("relative.txt"));
    EXPECT_FALSE(IsFileCreated(Path("relative.txt")));
}

TEST_F(FileTest, FolderListingSkipsIgnoredEntries)
{
    // Skipped are ".svn", "CVS" in either case, names ending in "~" and names ending in ".tmp" in
    // either case. "tmp", "tmpx" and "CVS2" only resemble these and stay. On a case-insensitive
    // volume "CVS" and "cvs" are one file, which does not change the result.
    for (const char* name : {".svn", "CVS", "cvs", "backup~", "x.TMP", "y.tmp", ".tmp", "tmp", "a.txt", "tmpx", "CVS2"})
        Touch(name);
    ASSERT_TRUE(CreateDirectoryAtPath(Path("Sub")));

    std::set<EngineString> contents;
    ASSERT_TRUE(GetFolderContentsAtPath(m_Dir, contents));
    EXPECT_EQ((std::set<EngineString>{Path("tmp"), Path("a.txt"), Path("tmpx"), Path("CVS2"), Path("Sub")}), contents);

    // Names are joined to the path as given; the set keeps earlier entries.
    SetBaseDirectory(m_Dir);
    std::set<EngineString> relative{"zzz"};
    // An empty folder is a success that adds nothing.
    ASSERT_TRUE(GetFolderContentsAtPath("Sub/", relative));
    EXPECT_EQ((std::set<EngineString>{"zzz"}), relative);
    Touch("Sub/inner");
    // The path already ends in '/', so no second one is inserted before "inner".
    ASSERT_TRUE(GetFolderContentsAtPath("Sub/", relative));
    EXPECT_EQ((std::set<EngineString>{"zzz", "Sub/inner"}), relative);

    // A missing folder and a path that names a file both fail.
    EXPECT_FALSE(GetFolderContentsAtPath(Path("missing"), contents));
    EXPECT_FALSE(GetFolderContentsAtPath(Path("a.txt"), contents));
}

TEST_F(FileTest, FileSystemQueriesAndChanges)
{
    Touch("file");
    EXPECT_TRUE(IsFileCreated(Path("file")));
    EXPECT_FALSE(IsDirectoryCreated(Path("file")));
    EXPECT_TRUE(IsDirectoryCreated(m_Dir));
    EXPECT_FALSE(IsFileCreated(m_Dir));
    EXPECT_FALSE(IsFileCreated(Path("none")));

    // A file in the way is a failure, while a directory that already exists counts as success.
    EXPECT_FALSE(CreateDirectoryAtPath(Path("file")));
    EXPECT_TRUE(CreateDirectoryAtPath(m_Dir));
    EXPECT_TRUE(CreateDirectoryAtPath(Path("made")));
    struct stat info;
    ASSERT_EQ(0, stat(Path("made").c_str(), &info));
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The requested mode is 0755 less the mask: a mask of 077, for example, leaves 0700.
    EXPECT_EQ(0755u & ~mask, info.st_mode & 0777u);
    EXPECT_FALSE(CreateDirectoryAtPath(Path("no/parent")));

    EXPECT_TRUE(MoveFileOrDirectory(Path("file"), Path("made/moved")));
    EXPECT_TRUE(IsFileCreated(Path("made/moved")));
    // The source was moved away above, so there is nothing left to move.
    EXPECT_FALSE(MoveFileOrDirectory(Path("file"), Path("again")));
}

TEST_F(FileTest, DeleteRemovesWholeTreesButNotLinkTargets)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("tree/a/b")));
    Touch("tree/a/b/leaf");
    Touch("tree/top");
    Touch("outside");
    // One link leads to a file, the other, deeper in the tree, to a folder with content. Deleting
    // must remove the links themselves and not follow them.
    ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("tree/link").c_str()));
    ASSERT_TRUE(CreateDirectoryAtPath(Path("elsewhere")));
    Touch("elsewhere/kept");
    ASSERT_EQ(0, symlink(Path("elsewhere").c_str(), Path("tree/a/dirlink").c_str()));

    EXPECT_TRUE(DeleteFileOrDirectory(Path("tree")));
    EXPECT_FALSE(IsDirectoryCreated(Path("tree")));
    EXPECT_TRUE(IsFileCreated(Path("outside")));
    EXPECT_TRUE(IsFileCreated(Path("elsewhere/kept")));

    EXPECT_FALSE(DeleteFileOrDirectory(Path("tree")));
    // This function returns an errno value, where DeleteFileOrDirectory gives false.
    EXPECT_EQ(ENOENT, DeletePathRecursive(Path("tree")));
}

TEST_F(FileTest, CreateDirectoryRecursive)
{
    EXPECT_TRUE(CreateDirectoryRecursive(Path("one/two/three")));
    EXPECT_TRUE(IsDirectoryCreated(Path("one/two/three")));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("one/two/three"))); // already there
    EXPECT_TRUE(CreateDirectoryRecursive(Path("one/two/trailing/")));
    EXPECT_TRUE(IsDirectoryCreated(Path("one/two/trailing")));

    Touch("blocker");
    // A file blocks creation both as the last component and in the middle of the path.
    EXPECT_FALSE(CreateDirectoryRecursive(Path("blocker")));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("blocker/below/deeper")));
    EXPECT_FALSE(IsDirectoryCreated(Path("blocker/below")));
    EXPECT_FALSE(CreateDirectoryRecursive("noslash"));

    // On macOS /tmp is a symbolic link, so a link to a directory must pass as an existing
    // directory.
    EXPECT_TRUE(CreateDirectoryRecursive("/tmp"));
    // Relative paths resolve against the base directory; their first
    // component has no '/' and so must exist already.
    SetBaseDirectory(m_Dir);
    EXPECT_FALSE(CreateDirectoryRecursive("rel/dir"));
    ASSERT_TRUE(CreateDirectoryAtPath("rel"));
    EXPECT_TRUE(CreateDirectoryRecursive("rel/dir/deeper"));
    EXPECT_TRUE(IsDirectoryCreated(Path("rel/dir/deeper")));
}

TEST_F(FileTest, InUseMeansUnopenableOrLockedElsewhere)
{
    EXPECT_FALSE(IsFileOrFolderInUse(Path("absent")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("folder/inner")));
    Touch("folder/inner/save.dat");
    EXPECT_FALSE(IsFileOrFolderInUse(Path("folder/inner/save.dat")));
    EXPECT_FALSE(IsFileOrFolderInUse(Path("folder")));

    // An flock lock belongs to the open file description, so this second descriptor conflicts with
    // the check even within one process. LOCK_NB makes the call fail and not hang if the lock is
    // taken.
    int holder = open(Path("folder/inner/save.dat").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX | LOCK_NB));
    EXPECT_TRUE(IsFileOrFolderInUse(Path("folder/inner/save.dat")));
    // A folder counts as in use when a file further down is locked, here two levels below.
    EXPECT_TRUE(IsFileOrFolderInUse(Path("folder")));
    flock(holder, LOCK_UN);
    close(holder);
    EXPECT_FALSE(IsFileOrFolderInUse(Path("folder")));

    if (geteuid() != 0) // root opens anything
    {
        Touch("private");
        // With no permission bits the file cannot be opened, which is reported as in use and
        // logged once.
        chmod(Path("private").c_str(), 0);
        LogCapture log;
        EXPECT_TRUE(IsFileOrFolderInUse(Path("private")));
        EXPECT_EQ(1u, log.Count());
    }
}


TEST_F(FileTest, PersistentAndCacheFoldersAreCreatedOnDemand)
{
    // Neither "home" nor "Documents" exists yet, so asking for the path has to create both levels.
    ScopedEnvironment documents("VELMO_DOCUMENTS_PATH", Path("home/Documents").c_str());
    EXPECT_EQ(Path("home/Documents"), GetPersistentDataPath());
    EXPECT_TRUE(IsDirectoryCreated(Path("home/Documents")));

    // A regular file where a parent folder would be needed, so the cache folder cannot be created.
    Touch("afile");
    ScopedEnvironment caches("VELMO_CACHES_PATH", Path("afile/Caches").c_str());
    EXPECT_EQ("", GetTemporaryCachePath()); // cannot be created
    // This query returns the configured path even though the folder does not exist.
    EXPECT_EQ(Path("afile/Caches"), GetUserDirectoryPath(13));
    EXPECT_EQ("", GetUserDirectoryPath(4));
}
