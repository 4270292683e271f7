// The asset bundle's side of web streams and downloads: which files a
// stream carries and where their bytes are, the reference and owner record
// the bundle keeps on its stream.
#include "Runtime/Player/AssetBundleStream.h"

#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/Web/DownloadCache.h"
#include "Runtime/Player/Web/FileStream.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/Web/WebStream.h"

void RetainBundleStream(WebStream& stream)
{
    stream.Retain();
}

void ReleaseBundleStream(WebStream& stream)
{
    stream.Release();
}

void SetBundleStreamOwner(WebStream& stream, int instanceID)
{
    stream.SetOwnerInstanceId(instanceID);
}

AssetBundle* GetAssetBundleFromWWW(WWW& download)
{
    if (!download.IsDone())
        return nullptr;
    // Runs the transfer to its end before joining the decode thread: the
    // join returns only once the last bytes were fed.
    download.WaitForWebStream();
    return LoadAssetBundleFromWebStream(download.GetWebStream(), download.GetUrl().c_str(), true);
}

AssetBundle* LoadAssetBundleFromWebStream(WebStream* stream, const EngineString& name, bool checkCompatibility)
{
    if (stream == nullptr || stream->GetFileStream() == nullptr)
        return nullptr;
    FileStream& fileStream = *stream->GetFileStream();
    if (stream->HasFailed())
    {
        ErrorString(FormatString("The asset bundle '%s' can't be loaded: %s", name.c_str(), stream->GetError().c_str())
                        .c_str());
        return nullptr;
    }
    std::vector<AssetBundleFile> files;
    {
        MutexLock lock(fileStream.GetMutex());
        for (const FileStreamEntry& entry : fileStream.GetEntries())
        {
            AssetBundleFile file;
            file.name = entry.name;
            file.blocks = entry.blocks;
            file.offset = entry.offset;
            file.end = entry.end;
            files.push_back(file);
        }
    }
    if (!files.empty())
        if (auto* owner = dynamic_cast<AssetBundle*>(Object::IDToPointer(stream->GetOwnerInstanceId())))
            return owner; // a stream becomes a bundle once

    AssetBundleSource source;
    source.stream = stream;
    const FileStreamType type = fileStream.GetType();
    if (type == kFileStreamCompressedDiskCache || type == kFileStreamUncompressedDiskCache)
    {
        // The files are those of the committed entry, which exists once the
        // stream has finished. The download's URL is the cache key.
        if (!stream->IsFinished())
        {
            ErrorString(FormatString("The asset bundle '%s' can't be loaded before its download is cached.",
                                     name.c_str())
                            .c_str());
            return nullptr;
        }
        source.cacheEntryFolder =
            GetCachingManager().GetCurrentCache().GetPath(GetCacheEntryName(name, stream->GetCacheVersion()), false);
        source.cacheLock = std::make_shared<CacheEntryReadLock>();
        if (source.cacheEntryFolder.empty() || !source.cacheLock->Acquire(source.cacheEntryFolder))
        {
            ErrorString(FormatString("The asset bundle '%s' can't be loaded because its cached files are missing.",
                                     name.c_str())
                            .c_str());
            return nullptr;
        }
    }
    return LoadAssetBundleFromFiles(files, name, source, checkCompatibility);
}
