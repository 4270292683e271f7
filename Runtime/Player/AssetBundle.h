#pragma once
// AssetBundle (class 142, base NamedObject): a downloaded web file whose
// serialized files are registered with the persistent manager, so that
// their objects load on demand like those of the data folder. The object
// describes the bundle's assets: a preload table, a container of named
// assets, the main asset and the compatibility records checked against
// this runtime. A bundle that carries a streamed scene ("BuildPlayer-"
// files) is found by level loading by name. Main thread only.
//
// Files of an in-memory stream are memory files over the stream's blocks;
// those of a cached download are remapped (SetPathRemap) to the files of
// the committed cache entry, whose "__info" the bundle holds a shared lock
// on while it is loaded (the cache neither evicts nor replaces it then).
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Serialize/TransferUtility.h"

class CacheEntryReadLock;
class WebStream;
class WWW;

struct AssetInfo
{
    SInt32 preloadIndex = 0; // first entry of the preload table
    SInt32 preloadSize = 0;  // number of entries
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// The bundle's files in the persistent manager (Unload reads it): their
// names, whether they are remapped to a cache entry's files (Unload unmaps
// them) and the shared lock on that entry's "__info" (null: none).
struct AssetBundleFileList
{
    std::vector<EngineString> names;
    bool remapped = false;
    std::shared_ptr<CacheEntryReadLock> cacheLock;
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject, 142)
public:
    // Keyed by the asset's path name; equal keys keep file order.
    typedef std::multimap<EngineString, AssetInfo> Container;
    // (class ID, serialization hash).
    typedef std::vector<std::pair<int, UInt32>> ClassCompatibility;

    // Don't-save hide flag, runtime compatibility 1.
    AssetBundle(MemLabelId label, int mode);
    // Releases the web stream and the cache entry's lock.
    ~AssetBundle() override;

    bool ClassFlagQuery() const override { return true; }

    // Loads the main asset's preload range first (in order) when the main
    // asset is not loaded yet; null when it cannot be loaded.
    Object* GetMainAsset();
    // Unregisters the bundle's files and destroys the bundle (this object is
    // gone afterwards). With unloadAll every loaded object of its files is
    // destroyed too; without, they stay alive without a file.
    void Unload(bool unloadAllLoadedObjects);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Stored form.
    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    ClassCompatibility m_ClassCompatibility;
    UInt32 m_RuntimeCompatibility = 1;

    // Run time: the stream the bundle was made from (one reference held)
    // and its files.
    WebStream* GetWebStream() const { return m_WebStream; }
    void SetWebStream(WebStream* stream);
    AssetBundleFileList m_Files;

private:
    WebStream* m_WebStream = nullptr;
};

// The download's bundle: null until it is done or when it is no bundle;
// asking twice gives the same bundle. Waits until the download's stream has
// processed everything.
AssetBundle* GetAssetBundleFromWWW(WWW& download);
// Registers the stream's files (memory files, or the committed cache
// entry's files for a cached download) and makes the bundle object. Null,
// with an error, when the stream failed, is no bundle, names a file already
// open or one of the data folder, or the bundle is not compatible.
AssetBundle* LoadAssetBundleFromWebStream(WebStream* stream, const EngineString& name, bool checkCompatibility);

// One file of a bundle: its name and, in memory, its bytes [offset, end) of
// the payload held in blocks of 102400 bytes.
struct AssetBundleFile
{
    EngineString name;
    void** blocks = nullptr;
    UInt32 offset = 0;
    UInt32 end = 0;
};
// Where the files' bytes are: memory blocks, or (cacheEntryFolder not
// empty) the files of that committed cache entry, with the entry's lock the
// bundle keeps; the stream the bundle holds, if any.
struct AssetBundleSource
{
    EngineString cacheEntryFolder;
    std::shared_ptr<CacheEntryReadLock> cacheLock;
    WebStream* stream = nullptr;
};
// LoadAssetBundleFromWebStream's work once the files are known: validates
// the names, registers the files (a failure unregisters those registered
// before it) and makes the bundle object.
AssetBundle* LoadAssetBundleFromFiles(const std::vector<AssetBundleFile>& files, const EngineString& name,
                                      const AssetBundleSource& source, bool checkCompatibility);

// The AssetBundle object of the main file (local identifier 1 or 2), else
// one made from code (runtime compatibility 0), given the files; with
// stream, holds it and becomes its owner. A failed check unloads the
// bundle: null.
AssetBundle* CreateAssetBundleObject(const EngineString& name, const EngineString& mainFile, AssetBundleFileList files,
                                     WebStream* stream, bool checkCompatibility);
// Script hashes (a loaded script's properties hash), class hashes (the
// build settings'), runtime compatibility; a warning per mismatch, the
// failure's text in error.
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const EngineString& name, EngineString& error);
// The registered object, else loaded through the persistent manager; null for 0.
Object* FindOrLoadObject(SInt32 instanceID);

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0; // data without the field is incompatible
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    TransferMultiMapAsPairs(transfer, m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
        transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    }
}
