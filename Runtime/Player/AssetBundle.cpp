/*
 * Turns a set of files into a loaded AssetBundle object and takes it apart again.
 * LoadAssetBundleFromFiles registers the files with the PersistentManager, remapped to a cache
 * folder or opened from memory, and passes their names to CreateAssetBundleObject, which finds or
 * makes the bundle object, hands it the files and stream and can check its compatibility. Unload
 * works back from there: objects and mappings go first, then the bundle, its files and the stream.
 * The names in m_Files mark a bundle as loaded.
 */
#include "Runtime/Player/AssetBundle.h"

#include <set>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/AssetBundleStream.h"
#include "Runtime/Serialize/PersistentManager.h"

IMPLEMENT_OBJECT_CLASS(AssetBundle)

namespace
{
constexpr int kBundleHideFlags = 4;

// Judges by name prefix alone. The second file counts only for "BuildPlayer-", the first for all
// three prefixes. An empty list is refused, so the loader can rely on files[0].
bool HasBundleFileNames(const std::vector<AssetBundleFile>& files)
{
    if (files.empty())
        return false;
    return BeginsWith(files[0].name, "BuildPlayer-") || (files.size() >= 2 && BeginsWith(files[1].name, "BuildPlayer-")) ||
           BeginsWith(files[0].name, "CustomAssetBundle") || BeginsWith(files[0].name, "CAB");
}

// Deletes the file's loaded objects but the bundle itself.
void DeleteLoadedObjectsOfFile(PersistentManager& manager, const EngineString& path, const AssetBundle& bundle)
{
    std::set<SInt32> loaded;
    manager.GetLoadedInstanceIDsOfFile(path, loaded);
    // Without the persistent manager's step: its lock may not be taken
    // inside the registry lock, and the mappings go right after.
    ObjectRegistryLock lock;
    for (SInt32 id : loaded)
    {
        Object* object = Object::IDToPointer(id);
        // An ID may have no object behind it any more. The bundle is skipped because Unload is
        // still running on it and deletes it later.
        if (object != nullptr && object != &bundle)
            DeleteObjectNoLock(object);
    }
}
} // namespace

AssetBundle::AssetBundle(MemLabelId label, int mode) : NamedObject(label, mode)
{
    SetHideFlags(0);
    SetHideFlags(kBundleHideFlags);
}

AssetBundle::~AssetBundle()
{
    // Drops the stream reference if the bundle still holds one; after Unload has taken it over,
    // the member is null and nothing is released.
    SetWebStream(nullptr);
}

// The bundle holds one reference for as long as m_WebStream points to a stream. Setting the same
// stream again returns early, so it is not retained twice; null only drops the current reference.
void AssetBundle::SetWebStream(WebStream* stream)
{
    if (stream == m_WebStream)
        return;
    if (stream != nullptr)
        RetainBundleStream(*stream);
    if (m_WebStream != nullptr)
        ReleaseBundleStream(*m_WebStream);
    m_WebStream = stream;
}

Object* AssetBundle::GetMainAsset()
{
    if (Object::IDToPointer(m_MainAsset.asset.GetInstanceID()) == nullptr)
    {
        const SInt32 size = static_cast<SInt32>(m_PreloadTable.size());
        const SInt32 first = m_MainAsset.preloadIndex;
        // The range comes from serialized data, so indices outside the table are skipped: with 5
        // entries, a first index of 3 and a size of 4, entries 3 and 4 are dereferenced and 5 and
        // 6 passed over.
        for (SInt32 i = 0; i < m_MainAsset.preloadSize; ++i)
            if (first + i >= 0 && first + i < size)
                m_PreloadTable[first + i].Dereference();
    }
    return m_MainAsset.asset.Dereference();
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    // Preloading stays locked for the whole unload, so every way out has to unlock it, the early
    // return included.
    PreloadManager* preload = GetPreloadManagerPtr();
    if (preload != nullptr)
        preload->LockPreloading();
    if (m_Files.names.empty())
    {
        ErrorString("Resource file has already been unloaded.");
        if (preload != nullptr)
            preload->UnlockPreloading();
        return;
    }
    PersistentManager& manager = GetPersistentManager();
    // Taken out first: the bundle goes before its files are closed, and the
    // blocks and the entry must outlive the files.
    const AssetBundleFileList files = std::move(m_Files);
    // A moved-from list has no promised contents, so it is reset; empty names are what the check
    // above tests.
    m_Files = AssetBundleFileList();
    // The reference moves from the member to this local, so the destructor finds null and cannot
    // release the stream while the files are still open.
    WebStream* stream = m_WebStream;
    m_WebStream = nullptr;

    for (const EngineString& path : files.names)
    {
        if (unloadAllLoadedObjects)
            DeleteLoadedObjectsOfFile(manager, path, *this);
        // Done whether or not the objects were deleted; those left alive lose their mapping to
        // this file.
        manager.ForgetInstanceIDsOfFile(path);
    }
    // The bundle is gone after this, so the rest may use only locals, never members.
    DeleteObject(this);
    for (const EngineString& path : files.names)
    {
        manager.CloseFile(path);
        // Only files from a cache folder were remapped. A remap left behind would make a later
        // load of the same name fail its ResolvePath test.
        if (files.remapped)
            manager.SetPathRemap(path, EngineString());
    }
    if (stream != nullptr)
        ReleaseBundleStream(*stream);
    if (preload != nullptr)
        preload->UnlockPreloading();
}

// Zero means no object. An object already in memory is returned as it is; only a missing one goes
// to the loader.
Object* FindOrLoadObject(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return LoadPersistentObject(instanceID);
}

// Checks script hashes, then class hashes, then the runtime marker, and fills error only when one
// of them fails. Each loop runs to its end after a mismatch, so every differing script or class
// gets its own warning before the call returns false. A missing manager or settings object skips
// its check.
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const EngineString& name, EngineString& error)
{
    bool mismatch = false;
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        for (const AssetBundleScriptInfo& info : bundle.m_ScriptCompatibility)
            for (const PPtr<MonoScript>& reference : scripting->GetScripts())
            {
                // Only scripts already in memory with a class are compared. A bundle script that
                // matches none of them by class, namespace and assembly is not a mismatch.
                const MonoScript* script = static_cast<MonoScript*>(Object::IDToPointer(reference.GetInstanceID()));
                if (script == nullptr || script->GetClass() == nullptr || script->GetScriptClassName() != info.className ||
                    script->GetNameSpace() != info.nameSpace || script->GetAssemblyName() != info.assemblyName)
                    continue;
                if (script->GetPropertiesHash() != info.hash)
                {
                    WarningString(FormatString("AssetBundle loading failed because the %s script serialization hash does "
                                               "not match. Supported: %08x, loading: %08x\n",
                                               script->GetScriptFullClassName().c_str(), script->GetPropertiesHash(),
                                               info.hash).c_str());
                    mismatch = true;
                }
                // The first script with matching names decides this entry, whether its hash agreed
                // or not.
                break;
            }
    if (mismatch)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it references scripts that are not "
                             "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }

    if (const BuildSettings* settings = GetBuildSettingsPtr())
        for (const auto& [classID, hash] : bundle.m_ClassCompatibility)
        {
            const UInt32 supported = settings->GetRuntimeClassHash(classID);
            // A supported hash of 0 accepts whatever the bundle holds: 0 against 0x12 passes, 0x11
            // against 0x12 does not.
            if (supported != 0 && supported != hash)
            {
                WarningString(FormatString("AssetBundle loading failed because the %s class serialization hash does not "
                                           "match. Supported: %08x, loading: %08x\n",
                                           ClassIDToString(classID).c_str(), supported, hash).c_str());
                mismatch = true;
            }
        }
    if (mismatch)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }
    // CreateAssetBundleObject sets 0 on a bundle it had to make itself, so files without a stored
    // bundle object are refused here when checking is on.
    if (bundle.m_RuntimeCompatibility == 0)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                             "version of the Velmo runtime. Rebuild the AssetBundle to fix this error.",
                             name.c_str());
        return false;
    }
    return true;
}

AssetBundle* CreateAssetBundleObject(const EngineString& name, const EngineString& mainFile, AssetBundleFileList files,
                                     WebStream* stream, bool checkCompatibility)
{
    PersistentManager& manager = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // The bundle object is looked for under identifiers 1 and 2 of the main file, and the first of
    // class AssetBundle is taken. If it cannot be loaded, the fallback below makes a new one.
    for (SInt32 localIdentifier : {1, 2})
        if (manager.GetClassIDFromPathAndFileID(mainFile, localIdentifier) == AssetBundle::kClassID)
        {
            bundle = dynamic_cast<AssetBundle*>(
                FindOrLoadObject(manager.GetInstanceIDFromPathAndFileID(mainFile, localIdentifier)));
            break;
        }
    if (bundle == nullptr)
    {
        bundle = CreateObjectFromCode<AssetBundle>();
        bundle->m_RuntimeCompatibility = 0;
    }
    // Must come before the compatibility check: Unload stops with an error on an empty list and
    // would leave a refused bundle's files open.
    bundle->m_Files = std::move(files);
    if (stream != nullptr)
    {
        bundle->SetWebStream(stream);
        SetBundleStreamOwner(*stream, bundle->GetInstanceID());
    }
    if (checkCompatibility)
    {
        EngineString error;
        if (!CheckAssetBundleCompatibility(*bundle, name, error))
        {
            ErrorString(error.c_str());
            // Deletes the bundle along with the objects loaded from its files, so the pointer must
            // not be used afterwards.
            bundle->Unload(true);
            return nullptr;
        }
    }
    return bundle;
}

AssetBundle* LoadAssetBundleFromFiles(const std::vector<AssetBundleFile>& files, const EngineString& name,
                                      const AssetBundleSource& source, bool checkCompatibility)
{
    if (!HasBundleFileNames(files))
    {
        ErrorString("The velmo3d file is not a valid asset bundle.");
        return nullptr;
    }
    PersistentManager& manager = GetPersistentManager();
    // Held from the name checks to the last registration, so the names cannot be taken in between.
    // Unlocking is by hand, so each return up to there has to do it. All names are checked before
    // the first is registered, which leaves those early returns nothing to undo.
    manager.Lock();
    for (const AssetBundleFile& file : files)
    {
        const EngineString absolute = PathToAbsolutePath(file.name);
        // Open, or remapped by another bundle.
        if (manager.IsFileLoaded(file.name) || manager.ResolvePath(file.name) != absolute)
        {
            manager.Unlock();
            ErrorString(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                                     "files are already loaded",
                                     name.c_str()).c_str());
            return nullptr;
        }
        // A data-folder file not opened yet: registering the name would replace it.
        if (IsFileCreated(absolute))
        {
            manager.Unlock();
            ErrorString(FormatString("The asset bundle '%s' can't be loaded because its file '%s' is a file of the "
                                     "data folder.",
                                     name.c_str(), file.name.c_str()).c_str());
            return nullptr;
        }
    }
    std::vector<EngineString> registered;
    bool failed = false;
    for (const AssetBundleFile& file : files)
    {
        if (!source.cacheEntryFolder.empty())
        {
            // The remap has to be set before the file is opened, as the open goes by the plain
            // name.
            manager.SetPathRemap(file.name, AppendPathName(source.cacheEntryFolder, file.name));
            // Listed before the open is tried, because the remap already needs undoing if it
            // fails. A memory file is listed only once it has opened.
            registered.push_back(file.name);
            // Opened now, so that a bad header fails here as a memory file's does.
            if (manager.GetSerializedFile(file.name) == nullptr)
            {
                failed = true;
                break;
            }
        }
        else
        {
            if (!manager.OpenFileFromMemory(file.name, file.blocks, file.offset, file.end))
            {
                failed = true;
                break;
            }
            registered.push_back(file.name);
        }
    }
    if (failed)
    {
        // Nothing of a refused bundle stays registered: its names could never be loaded again.
        for (const EngineString& path : registered)
        {
            // If the second of three files fails, a cache load closes and unmaps the first two,
            // while a memory load closes only the first.
            manager.CloseFile(path);
            if (!source.cacheEntryFolder.empty())
                manager.SetPathRemap(path, EngineString());
        }
        manager.Unlock();
        ErrorString(FormatString("The asset bundle '%s' can't be loaded because it was not built with the right "
                                 "version or build target.",
                                 name.c_str()).c_str());
        return nullptr;
    }
    manager.Unlock();

    AssetBundleFileList list;
    list.names = std::move(registered);
    // Has to agree with the branch taken above, since Unload decides by it whether to clear the
    // remaps.
    list.remapped = !source.cacheEntryFolder.empty();
    // Travels with the list, which Unload keeps in a local until the files are closed.
    list.cacheLock = source.cacheLock;
    return CreateAssetBundleObject(name, files[0].name, std::move(list), source.stream, checkCompatibility);
}
