// velmo-fetch URL [--cache] [--timeout SECONDS]: downloads a web file
// through WWW (file:// or http), prints its header and directory and, when
// it is an asset bundle, the objects of its main asset (its preload range,
// then the asset). With --cache the download goes to the download cache; the
// entries the cache's start-up scan found are listed first, so a second run
// lists this one. The download, to its last byte, gets the time-out (60 s).
// Exit 0 only for a web file read whole; 1 for a failed download (an error,
// the time-out), 2 for usage, 3 for a body that is not a web file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include "Classes/ModuleSettings.h"
#include "Classes/Velmo/WWWConnection.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Web/DownloadCache.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/Web/WebFile.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
constexpr int kCacheVersion = 1;
constexpr int kExitNotWebFile = 3;
double s_TimeoutSeconds = 60.0;

int Usage()
{
    std::fprintf(stderr, "usage: velmo-fetch URL [--cache] [--timeout SECONDS]\n");
    return 2;
}

void PrintCacheEntries()
{
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForScan();
    const std::vector<CacheEntry> entries = cache.GetEntries();
    std::printf("cache: %zu entr%s found at start, %lld bytes used\n", entries.size(), entries.size() == 1 ? "y" : "ies",
                static_cast<long long>(cache.GetUsedBytes()));
    for (const CacheEntry& entry : entries)
        std::printf("  %s  %llu bytes  written %d\n", entry.path.c_str(), static_cast<unsigned long long>(entry.size),
                    entry.timeStamp);
}

// Runs the transfer and the web stream until the download is done and its
// transfer too (a web file is done once its first levels are in); past the
// time-out the download is cancelled.
bool WaitUntilDone(WWW& download)
{
    const auto start = std::chrono::steady_clock::now();
    while (!download.IsDone() || !download.IsTransferDone())
    {
        PumpWWWTransfers();
        WebStream::UpdateAll();
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(s_TimeoutSeconds))
        {
            download.Cancel();
            download.WaitForWebStream();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    download.WaitForWebStream();
    return true;
}

// A web file's signature whose header ends early (the download never became a web stream).
bool IsCutWebFileHeader(const UInt8* data, size_t size)
{
    for (const char* signature : {kWebFileSignatureCompressed, kWebFileSignatureRaw})
        if (data != nullptr && size > std::strlen(signature) && std::memcmp(data, signature, std::strlen(signature) + 1) == 0)
            return true;
    return false;
}

void PrintHeaderAndDirectory(WebStream& stream)
{
    const WebStreamHeader& header = stream.GetHeader();
    std::printf("header: %s, format %u, versions \"%s\" \"%s\", header %u bytes, file %u bytes, %zu checkpoint(s), "
                "%u before streaming\n",
                header.isCompressed ? "VelmoWeb" : "VelmoRaw", header.formatVersion, header.firstVersionText.c_str(),
                header.secondVersionText.c_str(), header.headerSize, header.completeFileSize, header.checkpoints.size(),
                header.levelsBeforeStreaming);
    FileStream* files = stream.GetFileStream();
    if (files == nullptr)
        return;
    MutexLock lock(files->GetMutex());
    std::printf("directory: %zu file(s), payload %u bytes\n", files->GetEntries().size(), files->GetTotalSize());
    for (const FileStreamEntry& entry : files->GetEntries())
        std::printf("  %-40s offset %8u  size %8u\n", entry.name.c_str(), entry.offset, entry.end - entry.offset);
}

void PrintObject(const char* indent, Object* object)
{
    if (object == nullptr)
        std::printf("%s(missing)\n", indent);
    else
        std::printf("%s%s \"%s\"\n", indent, object->GetClassName(), object->GetName());
}

int Fetch(const char* url, bool cached)
{
    if (cached)
        PrintCacheEntries();
    WWW* download = CreateWWW(url, nullptr, 0, WWWHeaders(), cached, cached ? kCacheVersion : 0, 0);
    if (download == nullptr)
        return 1;
    int result = 0;
    if (!WaitUntilDone(*download))
    {
        std::fprintf(stderr, "velmo-fetch: %s did not finish in %g s\n", url, s_TimeoutSeconds);
        result = 1;
    }
    else if (!download->GetError().empty())
    {
        std::fprintf(stderr, "velmo-fetch: %s\n", download->GetError().c_str());
        result = 1;
    }
    else if (download->GetWebStream() == nullptr)
    {
        std::printf("%s: %zu bytes, %s\n", url, download->GetSize(),
                    IsCutWebFileHeader(download->GetData(), download->GetSize()) ? "a web file cut inside its header"
                                                                                 : "not a web file");
        result = kExitNotWebFile;
    }
    else if (!download->GetWebStream()->IsFinished())
    {
        std::fprintf(stderr, "velmo-fetch: %s: the web file was not read whole\n", url);
        result = 1;
    }
    else
    {
        PrintHeaderAndDirectory(*download->GetWebStream());
        if (AssetBundle* bundle = GetAssetBundleFromWWW(*download))
        {
            const AssetInfo& main = bundle->m_MainAsset;
            std::printf("asset bundle \"%s\": %zu named asset(s); main asset's objects (%d in its preload range):\n",
                        bundle->GetName(), bundle->m_Container.size(), main.preloadSize);
            Object* mainAsset = bundle->GetMainAsset();
            for (SInt32 i = 0; i < main.preloadSize; ++i)
                if (main.preloadIndex + i >= 0 && main.preloadIndex + i < static_cast<SInt32>(bundle->m_PreloadTable.size()))
                    PrintObject("  ", bundle->m_PreloadTable[main.preloadIndex + i].Dereference());
            PrintObject("  main asset: ", mainAsset);
            bundle->Unload(true);
        }
        else
        {
            std::printf("not an asset bundle\n");
        }
        // The request's flag is only a wish: a cache that cannot take the
        // download leaves it in memory.
        if (download->IsCached())
            std::printf("cached as %s\n",
                        GetCachingManager().GetCurrentCache().GetPath(GetCacheEntryName(url, kCacheVersion), false).c_str());
        else if (cached)
            std::printf("not cached: the download cache did not take it (read in memory)\n");
    }
    download->Release();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    bool cached = false;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--cache") == 0)
            cached = true;
        else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            s_TimeoutSeconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(s_TimeoutSeconds > 0 && s_TimeoutSeconds <= 86400))
                return Usage();
        }
        else
            return Usage();
    }
    InitializeMainThreadRuntime();
    InitPersistentManager();
    InstallModuleSettingsPush();
    InitializeEngineNoGraphics();
    InstallWWWConnectionFactory();
    const int result = Fetch(argv[1], cached);
    DestroyCachingManager();
    return result;
}
