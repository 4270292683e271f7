// A child process commits and replaces cache entries while this process kills
// it, at random moments and at each commit step; every next start-up must
// find the cache whole.
#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include "Runtime/Player/Web/Tests/DownloadCacheTestSupport.h"

namespace DownloadCacheKillTests
{
using namespace DownloadCacheTesting;

constexpr int kKeyCount = 3;
constexpr int kCommitsPerChild = 40;

enum MessageType : SInt32
{
    kMessageCommitted = 1, // value: the sequence number
    kMessageStopped = 2,   // value: the commit step the child waits at
};
struct Message
{
    SInt32 type;
    SInt32 value;
};

std::string KeyUrl(int key) { return "http://host/data/bundle" + std::to_string(key) + ".unity3d"; }

// The files of commit number sequence: one to three, sizes and bytes by sequence.
std::vector<PayloadFile> FilesOf(int sequence)
{
    std::vector<PayloadFile> files;
    for (int i = 0; i <= sequence % 3; ++i)
    {
        const size_t size = 1 + (static_cast<size_t>(sequence) * 7919u + i * 104729u) % 90000u;
        std::string bytes = std::to_string(sequence) + ":";
        bytes += PatternBytes(static_cast<UInt32>(sequence * 8 + i), size);
        files.push_back({"file" + std::to_string(i), bytes});
    }
    return files;
}

// What the child does between the commit step it waits at.
int g_StopStep = -1;
int g_StopAtCommit = -1;
int g_CommitIndex = 0;
int g_Pipe = -1;

void Send(SInt32 type, SInt32 value)
{
    const Message message = {type, value};
    (void)!write(g_Pipe, &message, sizeof(message));
}

void StopAtStep(int step)
{
    if (step != g_StopStep || g_CommitIndex != g_StopAtCommit)
        return;
    Send(kMessageStopped, step);
    for (;;)
        pause(); // killed here
}

[[noreturn]] void RunChild(int firstSequence)
{
    SetCacheCommitStepHook(StopAtStep);
    GetCachingManager();
    for (g_CommitIndex = 0; g_CommitIndex < kCommitsPerChild; ++g_CommitIndex)
    {
        const int sequence = firstSequence + g_CommitIndex;
        const std::vector<PayloadFile> files = FilesOf(sequence);
        const std::string error =
            CommitRawPayload(KeyUrl(sequence % kKeyCount), 0, BuildPayload(files), 20000, FilesCrc(files));
        if (!error.empty())
            std::_Exit(2);
        Send(kMessageCommitted, sequence);
    }
    std::_Exit(0);
}

class DownloadCacheKillTest : public CacheLibraryTest
{
protected:
    // Runs one child from the next sequence number; kills it at the commit
    // step (of its commit number atCommit), else after the delay. Returns the
    // numbers it reported committed.
    std::vector<int> RunAndKill(int stopStep, int atCommit, int delayMicroseconds)
    {
        int pipes[2];
        EXPECT_EQ(pipe(pipes), 0);
        DestroyCachingManager();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipes[0]);
            g_Pipe = pipes[1];
            g_StopStep = stopStep;
            g_StopAtCommit = atCommit;
            RunChild(m_NextSequence);
        }
        close(pipes[1]);
        std::vector<int> committed;
        bool killed = false;
        auto readMessage = [&](int timeoutMs) {
            pollfd wait = {pipes[0], POLLIN, 0};
            if (poll(&wait, 1, timeoutMs) <= 0)
                return false;
            Message message;
            if (read(pipes[0], &message, sizeof(message)) != static_cast<ssize_t>(sizeof(message)))
                return false;
            if (message.type == kMessageCommitted)
                committed.push_back(message.value);
            if (message.type == kMessageStopped && !killed)
            {
                kill(child, SIGKILL);
                killed = true;
            }
            return true;
        };
        if (stopStep >= 0)
            while (readMessage(5000))
            {
            }
        else
        {
            // Let it run for the delay, reading what it reports, then kill it.
            usleep(static_cast<useconds_t>(delayMicroseconds));
            kill(child, SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        while (readMessage(0))
        {
        }
        close(pipes[0]);
        if (stopStep >= 0)
        {
            EXPECT_TRUE(killed) << "the child never reached step " << stopStep;
        }
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the child failed a commit";
        return committed;
    }

    // The next start-up: each key's entry is the last one committed or the
    // one in flight, whole; no work folder; the used bytes are the entries'.
    void ExpectWholeCacheAfterStartUp(const std::vector<int>& committed)
    {
        const int inFlight = m_NextSequence + static_cast<int>(committed.size());
        for (int sequence : committed)
            m_Latest[sequence % kKeyCount] = sequence;
        DownloadCache& cache = ScannedCache();
        EXPECT_TRUE(FolderNames(Temp()).empty());
        UInt64 expectedBytes = 0;
        for (int key = 0; key < kKeyCount; ++key)
        {
            SCOPED_TRACE("key " + std::to_string(key));
            const std::string folder = EntryFolder(KeyUrl(key));
            std::set<int> allowed;
            if (m_Latest.count(key))
                allowed.insert(m_Latest[key]);
            if (inFlight % kKeyCount == key)
                allowed.insert(inFlight);
            if (!IsDirectoryCreated(folder.c_str()))
            {
                EXPECT_FALSE(m_Latest.count(key)) << "a committed entry was lost";
                continue;
            }
            const std::string first = ReadWholeFile(folder + "/file0");
            const int found = std::atoi(first.c_str());
            ASSERT_TRUE(allowed.count(found)) << "entry of commit " << found;
            ExpectEntryFiles(folder, FilesOf(found));
            expectedBytes += EntryBytes(folder);
            m_Latest[key] = found;
        }
        EXPECT_EQ(cache.GetUsedBytes(), static_cast<SInt64>(expectedBytes));
        m_NextSequence = inFlight + 1;
    }

    int m_NextSequence = 0;
    std::map<int, int> m_Latest; // key -> sequence number of its entry
};

TEST_F(DownloadCacheKillTest, EveryStartUpFindsTheCommittedEntriesWhole)
{
    // At each commit step: of a first commit of its key, and of a replacement.
    for (int step = kCommitFilesWritten; step < kCommitStepCount; ++step)
        for (int atCommit : {0, kKeyCount + 1})
        {
            SCOPED_TRACE("step " + std::to_string(step) + " of commit " + std::to_string(atCommit));
            ExpectWholeCacheAfterStartUp(RunAndKill(step, atCommit, 0));
            if (HasFatalFailure())
                return;
        }
    // At random moments.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delay(0, 30000);
    for (int round = 0; round < 25; ++round)
    {
        SCOPED_TRACE("random round " + std::to_string(round));
        ExpectWholeCacheAfterStartUp(RunAndKill(-1, -1, delay(random)));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(m_Latest.size(), static_cast<size_t>(kKeyCount));
}
} // namespace DownloadCacheKillTests
