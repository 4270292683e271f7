// Asset bundles made of serialized files in memory blocks (as a web stream
// holds them) or remapped to a cache entry's files: the main asset from a
// script, the compatibility checks, the file-name rules, a bundle's scene
// and the unload.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/Tests/AssetBundleTestSupport.h"
#include "Runtime/Player/Web/DownloadCache.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/Web/WebStream.h"
#include "Tools/ContentBuilder/WebFileWriter.h"
#include "ScriptApi/Core/AsyncOperation.h"

namespace assetbundletests
{
using bundletest::BundleFile;
using bundletest::BundlePayload;
using bundletest::TextAssetObject;
using leveltest::BuildBytes;

// Main asset 3 ("Hero") with the preload range [2, 3]; 4 is in the table but outside it.
const std::string kHeroBundleFields =
    R"("m_Name": "heroes", "m_PreloadTable": [2, 3, 4],
       "m_Container": [["assets/hero.txt", {"preloadIndex": 0, "preloadSize": 2, "asset": 3}]],
       "m_MainAsset": {"preloadIndex": 0, "preloadSize": 2, "asset": 3}, "m_RuntimeCompatibility": 1)";
// Identifiers start at 2 because BundleFile gives 1 to the bundle object, and they have to match
// the ones listed in kHeroBundleFields.
const std::string kHeroObjects = TextAssetObject(2, "Dependency") + ", " + TextAssetObject(3, "Hero") + ", " +
                                 TextAssetObject(4, "Other");

// A stream that received the whole web file of the files and decoded it.
WebStream* StreamOf(const std::vector<WebFileSource>& files, bool compressed, const std::string& cacheUrl, UInt32 crc)
{
    // The caller owns one reference to the returned stream and must Release it. Failures here are
    // EXPECTs, since gtest's ASSERT macros only work in functions that return void.
    WebFileWriteOptions options;
    options.compressed = compressed;
    std::vector<UInt8> bytes;
    EngineString error;
    EXPECT_TRUE(WriteWebFile(files, options, bytes, &error)) << error.c_str();
    // The 1 has to equal the number given to GetCacheEntryName in the cached download test, or the
    // entry path computed there would belong to another entry.
    WebStream* stream = new WebStream(cacheUrl, 1, crc);
    stream->Retain();
    stream->FeedData(bytes.data(), bytes.size(), true);
    // Waiting makes the stream's outcome final, so callers can ask for its error or its bundle at
    // once. True does not mean that decoding succeeded: the stream with a wrong checksum passes
    // here too and is only refused when a bundle is asked for.
    EXPECT_TRUE(stream->WaitForDecodeThread());
    return stream;
}

// A download whose bytes are given at once; done when its stream is.
class FakeDownload : public WWW
{
public:
    // The bytes are stored from the start, but GetSize reports 0 until Deliver, so a test can look
    // at the download both before and after its data arrives.
    explicit FakeDownload(std::vector<UInt8> bytes) : WWW(false, 0, 0), m_Bytes(std::move(bytes)) {}
    void Deliver()
    {
        // Set before OnDataReceived, so that GetSize and IsTransferDone already describe a
        // finished transfer while the stream is being fed.
        m_Delivered = true;
        OnDataReceived(true);
    }
    // Counts the calls of WaitForWebStream, which lets a test prove that asking too early does not
    // block.
    int waits = 0;

    const UInt8* GetData() override { return m_Bytes.data(); }
    const UInt8* GetPartialData() override { return m_Bytes.data(); }
    size_t GetSize() override { return m_Delivered ? m_Bytes.size() : 0; }
    size_t GetPartialSize() override { return GetSize(); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() override { return 1; }
    float GetUploadProgress() override { return 1; }
    std::string GetUrl() override { return "http://localhost/fake.velmo3d"; }
    bool IsDataComplete() override { return true; }
    void WaitForWebStream() override
    {
        // Counted even when there is no stream yet, as is possible before data was fed; the wait
        // itself is then skipped.
        ++waits;
        if (GetWebStream() != nullptr)
            GetWebStream()->WaitForDecodeThread();
    }
    int GetDownloadType() override { return kDownloadPlain; }
    bool IsTransferDone() override { return m_Delivered; }
    void OnDataReceived(bool isDone) override { FeedWebStream(isDone); }
    size_t GetExpectedLength() override { return m_Bytes.size(); }

private:
    std::vector<UInt8> m_Bytes;
    bool m_Delivered = false;
};

// Runs a queued operation at once, as without a preload thread.
class ImmediateHooks : public PreloadManagerHooks
{
public:
    void AddToQueue(PreloadManagerOperation& operation) override
    {
        // The three steps run in this order inside the call that queues the operation.
        // LoadLevelAsync therefore returns an operation that is already done, and the scene tests
        // can check its result without pumping a queue.
        operation.Perform();
        operation.IntegrateMainThread();
        operation.InvokeCoroutineCallback();
    }
};

// Tests load bundles through Load, or append the instance ID to m_Bundles themselves when they
// call a loader directly. TearDown depends on that list to unload whatever a failed ASSERT left
// behind.
class AssetBundleTest : public leveltest::LevelEngineTest
{
protected:
    void SetUp() override
    {
        leveltest::LevelEngineTest::SetUp();
        RegisterPlayerScriptBindings();
        // The compatibility test overwrites these hashes in the build settings; TearDown puts them
        // back even if that test stops early.
        m_SavedHashes = GetBuildSettings().m_RuntimeClassHashes;
    }
    void TearDown() override
    {
        // The object system refuses to destroy bundles: unload what a test left.
        for (SInt32 id : m_Bundles)
            if (auto* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(id)))
                bundle->Unload(true);
        GetBuildSettings().m_RuntimeClassHashes = m_SavedHashes;
        // Runs before the base class's TearDown, while the engine objects that finalizers of
        // script twins may touch still exist.
        managed::RunPendingFinalizers();
        leveltest::LevelEngineTest::TearDown();
    }

    // Returns null when the loader refuses the files. With the default source there is no cache
    // folder, so the data comes from the payload's blocks.
    AssetBundle* Load(const BundlePayload& payload, bool check = true, const AssetBundleSource& source = {})
    {
        AssetBundle* bundle = LoadAssetBundleFromFiles(payload.Files(), "http://localhost/test.velmo3d", source, check);
        // IDs are kept instead of pointers because most tests unload their bundle themselves;
        // TearDown then looks up an ID that resolves to nothing and skips it, where a stored
        // pointer would dangle.
        if (bundle != nullptr)
            m_Bundles.push_back(bundle->GetInstanceID());
        return bundle;
    }

    // The persistent IDs of the file's local identifiers.
    SInt32 IDOf(const char* file, SInt32 localIdentifier)
    {
        // Only translates a file name and local identifier to an ID and loads nothing: the first
        // test obtains the dependency's ID this way and still finds no object behind it.
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(file, localIdentifier);
    }

    std::vector<SInt32> m_Bundles;
    BuildSettings::ClassHashes m_SavedHashes;
};

// Goes through the script side: the bundle's twin is asked for the main asset and told to unload.
// The first pass keeps the loaded assets, the second destroys them, and both must close the file,
// as the second pass loads the same file name again.
TEST_F(AssetBundleTest, MainAssetFromAScriptLoadsItsPreloadRangeFirstThenUnloadKeepsOrDestroysIt)
{
    for (bool unloadAll : {false, true})
    {
        SCOPED_TRACE(unloadAll);
        BundlePayload payload({{"CAB-heroes", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}});
        AssetBundle* bundle = Load(payload);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetHideFlags() & 4, 4);
        EXPECT_EQ(bundle->m_Container.count("assets/hero.txt"), 1u);
        const SInt32 dependency = IDOf("CAB-heroes", 2), hero = IDOf("CAB-heroes", 3), other = IDOf("CAB-heroes", 4);
        // Opening the bundle reads no assets; they only appear once the main asset is asked for.
        EXPECT_EQ(Object::IDToPointer(dependency), nullptr);

        managed::Ref<VelmoEngine::AssetBundle> twin = TwinResult<VelmoEngine::AssetBundle>(bundle);
        ASSERT_TRUE(twin);
        managed::Ref<VelmoEngine::Object> mainAsset = twin->get_mainAsset();
        ASSERT_TRUE(mainAsset);
        Object* heroObject = ScriptingObjectToObject<Object>(mainAsset.Get());
        ASSERT_NE(heroObject, nullptr);
        EXPECT_STREQ(heroObject->GetName(), "Hero");
        EXPECT_EQ(heroObject->GetInstanceID(), hero);
        // Text asset 3 holds no reference to 2, so only the preload range can have brought it in:
        // index 0 and size 2 select the first two table entries, 2 and 3. Entry 4 comes after the
        // range and must stay unloaded.
        EXPECT_NE(Object::IDToPointer(dependency), nullptr);
        EXPECT_EQ(Object::IDToPointer(other), nullptr);

        // Read before Unload, which destroys the bundle in both passes and leaves the pointer
        // invalid.
        const SInt32 bundleID = bundle->GetInstanceID();
        twin->Unload(unloadAll);
        EXPECT_EQ(Object::IDToPointer(bundleID), nullptr);
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-heroes"));
        EXPECT_FALSE(GetPersistentManager().IsMemoryFile("CAB-heroes"));
        // The argument decides about the assets only: false leaves the hero in memory, true
        // destroys it with the bundle.
        EXPECT_EQ(Object::IDToPointer(hero) != nullptr, !unloadAll);
        // A kept asset must be usable on its own, as its file is closed by now.
        if (Object* kept = Object::IDToPointer(hero))
        {
            EXPECT_STREQ(kept->GetName(), "Hero");
        }
    }
}

TEST_F(AssetBundleTest, CompatibilityChecksRefuseAndUnloadMismatches)
{
    struct Row
    {
        UInt32 supported;   // the build settings' hash of TextAsset (49); 0: none stored
        UInt32 bundleHash;
        int runtimeCompatibility;
        const char* refusal; // null: accepted
    };
    // The first two rows show that equal hashes pass and that a stored hash of 0 turns the
    // comparison off, so 0x9999 is accepted. The third fails on the hash alone. The fourth has
    // equal hashes and fails on its runtime compatibility of 0.
    const Row rows[] = {
        {0x1234, 0x1234, 1, nullptr},
        {0, 0x9999, 1, nullptr},
        {0x1234, 0x9999, 1, "contains run-time classes of incompatible version"},
        {0x1234, 0x1234, 0, "is not compatible with this newer version of the Velmo runtime"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bundleHash + row.runtimeCompatibility);
        // Replaces the whole table by a single pair, so TextAsset is the only class that can cause
        // a mismatch.
        GetBuildSettings().m_RuntimeClassHashes = {{49, row.supported}};
        // The hash goes into the description as a decimal number, 0x9999 as 39321 for example,
        // while the log message checked below prints it in hexadecimal.
        const std::string fields = R"("m_Name": "checked", "m_ClassCompatibility": [[49, )" +
                                   std::to_string(row.bundleHash) + R"(]], "m_RuntimeCompatibility": )" +
                                   std::to_string(row.runtimeCompatibility);
        BundlePayload payload({{"CAB-checked", BuildBytes(BundleFile(fields, TextAssetObject(2, "Asset")))}});
        LogCapture log;
        AssetBundle* bundle = Load(payload);
        if (row.refusal == nullptr)
        {
            ASSERT_NE(bundle, nullptr);
            bundle->Unload(true);
            continue;
        }
        EXPECT_EQ(bundle, nullptr);
        EXPECT_TRUE(log.Contains(row.refusal)) << log.Console();
        // Only the hash mismatch names the class and both hashes, padded to eight hexadecimal
        // digits; the row with compatibility 0 is refused with the other message.
        if (row.runtimeCompatibility != 0)
        {
            EXPECT_TRUE(log.Contains("AssetBundle loading failed because the TextAsset class serialization hash does "
                                     "not match. Supported: 00001234, loading: 00009999"))
                << log.Console();
        }
        // A refused load has to close the file again. All rows use the same file name, so a file
        // left open would get in the way of the next load.
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-checked"));
    }
}

TEST_F(AssetBundleTest, FileNamesDecideWhatIsABundle)
{
    // Puts a file of this name into the data folder, so the last row has an acceptable prefix and
    // is refused for the name clash instead.
    WriteDataFile("CAB-data", TextAssetObject(1, "x").insert(0, R"({"objects": [)") + "]}");
    struct Row
    {
        const char* name;
        const char* refusal; // null: accepted
    };
    const Row rows[] = {
        {"CAB-one", nullptr},
        {"CustomAssetBundle-1", nullptr},
        {"Other", "The velmo3d file is not a valid asset bundle."},
        {"CAB-data", "is a file of the data folder"},
    };
    // All rows share these bytes, which pass the compatibility check, so the outcome depends on
    // the file name alone.
    const std::vector<UInt8> bytes = BuildBytes(BundleFile(R"("m_Name": "b", "m_RuntimeCompatibility": 1)", ""));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        BundlePayload payload({{row.name, bytes}});
        LogCapture log;
        AssetBundle* bundle = Load(payload);
        // Has to be an ASSERT: it guarantees that the bundle exists in the branch below that
        // unloads it.
        ASSERT_EQ(bundle == nullptr, row.refusal != nullptr) << log.Console();
        if (row.refusal != nullptr)
            EXPECT_TRUE(log.Contains(row.refusal)) << log.Console();
        else
            bundle->Unload(true);
    }
}

TEST_F(AssetBundleTest, ASecondBundleWithTheSameFilesFailsUntilTheFirstIsUnloaded)
{
    // Each payload has its own storage, so the two bundles have nothing in common but the file
    // name, and that alone causes the refusal.
    BundlePayload first({{"CAB-same", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}});
    BundlePayload second({{"CAB-same", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}});
    AssetBundle* bundle = Load(first);
    ASSERT_NE(bundle, nullptr);
    {
        LogCapture log;
        EXPECT_EQ(Load(second), nullptr);
        EXPECT_TRUE(log.Contains("another asset bundle with the same files are already loaded")) << log.Console();
    }
    // Unloading gives the name back. The second payload, refused a moment ago, now loads and
    // delivers its main asset, so the refusal left nothing behind that blocks it.
    bundle->Unload(true);
    AssetBundle* again = Load(second);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(static_cast<Object*>(again->GetMainAsset())->GetName(), "Hero");
    again->Unload(true);
}

TEST_F(AssetBundleTest, AFileWithoutABundleObjectIsRefusedWithChecksAndTakenWithout)
{
    // Identifier 1, where BundleFile puts the bundle object, is an ordinary text asset here.
    BundlePayload payload({{"CAB-plain", BuildBytes(R"({"objects": [)" + TextAssetObject(1, "Loose") + "]}")}});
    {
        LogCapture log;
        EXPECT_EQ(Load(payload), nullptr);
        EXPECT_TRUE(log.Contains("not compatible with this newer version")) << log.Console();
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-plain"));
    }
    // Without checks the same file yields a bundle that carries no stored data: its runtime
    // compatibility is 0, the value the checked load complains about, and it has no main asset.
    // Reusing the payload also relies on the refused load having closed the file.
    AssetBundle* bundle = Load(payload, false);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    EXPECT_EQ(bundle->GetMainAsset(), nullptr);
    bundle->Unload(true);
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-plain"));
}

TEST_F(AssetBundleTest, ABundlesSceneLoadsByName)
{
    // Must be registered before the level load, which would otherwise not be finished when
    // LoadLevelAsync returns.
    ImmediateHooks hooks;
    SetPreloadManagerHooks(&hooks);
    // The second number in the m_Component pair is the Transform's identifier and m_GameObject
    // points back to the game object; change both links together when renumbering.
    const std::string level = R"({"objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "ArenaRoot", "m_IsActive": true, "m_Component": [[4, 2]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}}]})";
    // The bundle object lives in the shared assets file, which comes first; the scene file has
    // none. The level is called Arena after the part of the file name that follows BuildPlayer-.
    BundlePayload payload({{"BuildPlayer-Arena.sharedAssets",
                            BuildBytes(BundleFile(R"("m_Name": "arena", "m_RuntimeCompatibility": 1)", ""))},
                           {"BuildPlayer-Arena", BuildBytes(level)}});
    AssetBundle* bundle = Load(payload);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(IsStreamedLevelAvailable("Arena"));
    {
        LogCapture quiet;
        PreloadLevelOperation* operation = LoadLevelAsync("Arena", -1, false, true);
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->IsDone());
        // The caller holds a reference to the returned operation and has to give it back, finished
        // or not.
        operation->Release();
    }
    EXPECT_EQ(GetLoadedLevelName(), "Arena");
    bool found = false;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    // Collects every game object and searches by name, so the test does not depend on what else
    // exists after the load.
    FindAllDerivedObjects(kGameObjectClassID, &ids, true);
    for (SInt32 id : ids)
        found = found || std::strcmp(Object::IDToPointer(id)->GetName(), "ArenaRoot") == 0;
    EXPECT_TRUE(found);
    // The bundle outlived the level load (don't-save) and gives its files back.
    ASSERT_EQ(Object::IDToPointer(m_Bundles.back()), bundle);
    // The level can be loaded by name only as long as its bundle is, so the name must be unknown
    // again afterwards.
    bundle->Unload(false);
    EXPECT_FALSE(IsStreamedLevelAvailable("Arena"));
    // The hooks are a local object, so they have to be unregistered before the test returns.
    SetPreloadManagerHooks(nullptr);
}

TEST_F(AssetBundleTest, ACachedBundlesSceneLoadsByName)
{
    ImmediateHooks hooks;
    SetPreloadManagerHooks(&hooks);
    const std::string level = R"({"objects": [
      {"class": "GameObject", "id": 1, "fields": {"m_Name": "CachedRoot", "m_IsActive": true, "m_Component": [[4, 2]]}},
      {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1}}]})";
    // The folder is placed beside the base directory, not in it, so a file can only be found there
    // through the remapping.
    const EngineString entry = AppendPathName(DeleteLastPathNameComponent(GetBaseDirectory()), "CachedSceneEntry");
    CreateDirectoryAtPath(entry);
    const std::vector<std::pair<std::string, std::vector<UInt8>>> contents = {
        {"BuildPlayer-Cove.sharedAssets", BuildBytes(BundleFile(R"("m_Name": "cove", "m_RuntimeCompatibility": 1)", ""))},
        {"BuildPlayer-Cove", BuildBytes(level)}};
    // Used for its directory of names and offsets only; the contents are read from the files
    // written below.
    BundlePayload payload(contents);
    std::vector<AssetBundleFile> files = payload.Files();
    for (const auto& [name, bytes] : contents)
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), AppendPathName(entry, name)));
    for (AssetBundleFile& file : files)
        file.blocks = nullptr;
    AssetBundleSource source;
    source.cacheEntryFolder = entry;
    // Calls the loader directly because Load would pass the payload's entries with their blocks
    // still set. The ID must therefore be added to m_Bundles by hand.
    AssetBundle* bundle = LoadAssetBundleFromFiles(files, "http://localhost/cove.velmo3d", source, true);
    ASSERT_NE(bundle, nullptr);
    m_Bundles.push_back(bundle->GetInstanceID());
    EXPECT_TRUE(IsStreamedLevelAvailable("Cove"));
    {
        LogCapture quiet;
        PreloadLevelOperation* operation = LoadLevelAsync("Cove", -1, false, true);
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
    EXPECT_EQ(GetLoadedLevelName(), "Cove");
    bool found = false;
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kGameObjectClassID, &ids, true);
    for (SInt32 id : ids)
        found = found || std::strcmp(Object::IDToPointer(id)->GetName(), "CachedRoot") == 0;
    EXPECT_TRUE(found);
    bundle->Unload(false);
    EXPECT_FALSE(IsStreamedLevelAvailable("Cove"));
    SetPreloadManagerHooks(nullptr);
    // Deleted only after the unload, since the bundle reads from these files while it is loaded.
    DeletePathRecursive(entry);
}

TEST_F(AssetBundleTest, CachedFilesAreRemappedToTheEntryThenUnmapped)
{
    const EngineString entry = AppendPathName(DeleteLastPathNameComponent(GetBaseDirectory()), "CacheEntry");
    const std::vector<UInt8> bytes = BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects));
    CreateDirectoryAtPath(entry);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), AppendPathName(entry, "CAB-cached")));
    BundlePayload names({{"CAB-cached", bytes}});
    std::vector<AssetBundleFile> files = names.Files();
    for (AssetBundleFile& file : files)
        file.blocks = nullptr; // a disk-cache stream's entries have no blocks
    AssetBundleSource source;
    source.cacheEntryFolder = entry;
    AssetBundle* bundle = LoadAssetBundleFromFiles(files, "http://localhost/cached.velmo3d", source, true);
    ASSERT_NE(bundle, nullptr);
    m_Bundles.push_back(bundle->GetInstanceID());
    EXPECT_FALSE(GetPersistentManager().IsMemoryFile("CAB-cached"));
    // The short name stays the key for all look-ups; only the path behind it changes, to the file
    // of that name in the entry folder.
    EXPECT_EQ(GetPersistentManager().ResolvePath("CAB-cached"), AppendPathName(entry, "CAB-cached"));
    Object* hero = bundle->GetMainAsset();
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");

    bundle->Unload(true);
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-cached"));
    // With the mapping gone, the name resolves like that of any unmapped file, so a later file of
    // this name is not looked for in the old entry.
    EXPECT_EQ(GetPersistentManager().ResolvePath("CAB-cached"), PathToAbsolutePath("CAB-cached"));
    DeletePathRecursive(entry);
}

TEST_F(AssetBundleTest, AStreamBecomesOneBundleAndAFailedStreamNone)
{
    const std::vector<WebFileSource> files = {{"CAB-stream", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}};
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        // The checksum is computed from the source files, not from the written bytes, so the same
        // value is valid for the compressed and the plain form.
        WebStream* stream = StreamOf(files, compressed, "", WebFileContentCrc(files));
        AssetBundle* bundle = LoadAssetBundleFromWebStream(stream, "http://localhost/stream.velmo3d", true);
        ASSERT_NE(bundle, nullptr);
        m_Bundles.push_back(bundle->GetInstanceID());
        // Asking a stream again returns the bundle it already made and does not try to open the
        // files twice, which would be refused as a name clash.
        EXPECT_EQ(LoadAssetBundleFromWebStream(stream, "http://localhost/stream.velmo3d", true), bundle);
        EXPECT_TRUE(GetPersistentManager().IsMemoryFile("CAB-stream"));
        ASSERT_NE(bundle->GetMainAsset(), nullptr);
        EXPECT_STREQ(bundle->GetMainAsset()->GetName(), "Hero");
        stream->Release(); // the bundle's reference keeps the blocks
        EXPECT_STREQ(Object::IDToPointer(IDOf("CAB-stream", 2))->GetName(), "Dependency");
        bundle->Unload(true);
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-stream"));
    }
    // One more than the right checksum is enough to make the decoded data invalid. The stream
    // object still exists, but no bundle may come from it and no file may stay open.
    WebStream* failed = StreamOf(files, true, "", WebFileContentCrc(files) + 1);
    LogCapture log;
    EXPECT_EQ(LoadAssetBundleFromWebStream(failed, "http://localhost/stream.velmo3d", true), nullptr);
    EXPECT_TRUE(log.Contains("Will not load AssetBundle")) << log.Console();
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-stream"));
    failed->Release();
}

// A cached download's bundle reads the committed entry's files, which stay
// while it is loaded: not evicted, not replaced.
TEST_F(AssetBundleTest, ACachedDownloadsBundleReadsItsEntryThenUnloads)
{
    const EngineString library = AppendPathName(DeleteLastPathNameComponent(GetBaseDirectory()), "Library");
    // The variable must be set before the caching manager is destroyed and made anew, as the next
    // GetCachingManager call creates the one that works in this folder.
    setenv("VELMO_LIBRARY_PATH", library.c_str(), 1);
    DestroyCachingManager();
    // Lets the initial scan end first, so that it cannot overlap with the entry the stream is
    // about to write.
    GetCachingManager().GetCurrentCache().WaitForScan();
    const std::string url = "http://localhost/bundles/cached.velmo3d";
    const std::vector<WebFileSource> files = {{"CAB-cached", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}};
    WebStream* stream = StreamOf(files, true, url, WebFileContentCrc(files));
    ASSERT_TRUE(stream->IsCached());
    ASSERT_EQ(stream->GetError(), "");
    const EngineString entry = GetCachingManager().GetCurrentCache().GetPath(GetCacheEntryName(url.c_str(), 1), false);

    AssetBundle* bundle = LoadAssetBundleFromWebStream(stream, url.c_str(), true);
    ASSERT_NE(bundle, nullptr);
    m_Bundles.push_back(bundle->GetInstanceID());
    // From here on only the bundle keeps the entry in use, which the replacement and the eviction
    // below rely on.
    stream->Release();
    EXPECT_FALSE(GetPersistentManager().IsMemoryFile("CAB-cached"));
    EXPECT_EQ(GetPersistentManager().ResolvePath("CAB-cached"), AppendPathName(entry, "CAB-cached"));
    ASSERT_NE(bundle->GetMainAsset(), nullptr);
    EXPECT_STREQ(bundle->GetMainAsset()->GetName(), "Hero");

    // The same URL and number lead to the same entry, which cannot be removed while the bundle
    // reads it, so this stream ends with an error.
    WebStream* replacement = StreamOf(files, true, url, 0);
    EXPECT_NE(replacement->GetError().find("Couldn't remove existing cached file."), std::string::npos)
        << replacement->GetError();
    replacement->Release();
    // With a limit of one byte the cache would have to evict its only entry to free space. The
    // call fails while the bundle is loaded and the folder stays; the same call succeeds after the
    // unload and removes it.
    GetCachingManager().GetCurrentCache().SetMaximumBytes(1);
    EXPECT_FALSE(GetCachingManager().GetCurrentCache().FreeSpace(1));
    EXPECT_TRUE(IsDirectoryCreated(entry));

    bundle->Unload(true);
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-cached"));
    EXPECT_EQ(GetPersistentManager().ResolvePath("CAB-cached"), PathToAbsolutePath("CAB-cached"));
    EXPECT_TRUE(GetCachingManager().GetCurrentCache().FreeSpace(1));
    EXPECT_FALSE(IsDirectoryCreated(entry));
    // Dropping the manager keeps later tests from inheriting one that points to the folder deleted
    // here.
    DestroyCachingManager();
    unsetenv("VELMO_LIBRARY_PATH");
    DeletePathRecursive(library);
}

TEST_F(AssetBundleTest, ADownloadGivesItsBundleOnceDoneAndTheSameOneTwice)
{
    const std::vector<WebFileSource> files = {{"CAB-download", BuildBytes(BundleFile(kHeroBundleFields, kHeroObjects))}};
    std::vector<UInt8> bytes;
    ASSERT_TRUE(WriteWebFile(files, WebFileWriteOptions(), bytes));
    FakeDownload* download = new FakeDownload(bytes);
    EXPECT_EQ(GetAssetBundleFromWWW(*download), nullptr); // nothing received: not done
    download->Deliver();
    // The download counts as done only when its stream is, and UpdateAll is what moves the streams
    // forward on this thread.
    while (!download->IsDone())
        WebStream::UpdateAll();
    AssetBundle* bundle = GetAssetBundleFromWWW(*download);
    ASSERT_NE(bundle, nullptr);
    m_Bundles.push_back(bundle->GetInstanceID());
    // One wait over both requests: the early one returned null without waiting.
    EXPECT_EQ(download->waits, 1);
    EXPECT_EQ(GetAssetBundleFromWWW(*download), bundle);
    // The main asset is first read after the download is released, so the bundle itself must keep
    // the data alive.
    download->Release();
    EXPECT_STREQ(bundle->GetMainAsset()->GetName(), "Hero");
    bundle->Unload(true);
}
} // namespace assetbundletests
