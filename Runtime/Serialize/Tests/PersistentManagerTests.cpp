/*
 * Checks how pairs of file and local identifier are turned into instance IDs and back, and how the
 * persistent manager uses those IDs to load, reload and forget objects. The Remapper tests work on
 * the table alone. The others write small files, get an ID for a path and a local identifier, and
 * read the object through that ID. Getting an ID neither opens the file nor loads the object, so
 * the tests can check separately when each of these happens and may use paths that do not exist.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"

using namespace pmtest;

namespace
{
// An unchecked cast, fit only for objects of the test class. Null stays null, so callers can
// assert on the result.
TestPersistentObject* AsTest(Object* object)
{
    return static_cast<TestPersistentObject*>(object);
}

// A file ID of 0 means the object's own file, and 1 and up count through the builder's externals.
// The default pair 0, 0 is a null reference.
FileObject Obj(SInt32 local, SInt32 value, SInt32 fileID = 0, SInt32 pathID = 0)
{
    return FileObject{local, kTestPersistentObjectClassID, TestObjectData(value, fileID, pathID)};
}
}

TEST(RemapperTest, NewIDsCountUpByTwoAndRepeatForTheSamePair)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 5}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 5}), 2);
    // File index -1 means no file. It gives 0, the ID of no object, and uses up no number.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({-1, 5}), 0);

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{1, 5}));
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(6, identifier));
    // A failed lookup overwrites the output, so the {1, 5} found just before does not linger.
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{-1, 0}));

    remapper.Remove(2);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(2, identifier));
    // The removed pair gets a fresh ID, and 2 is not handed out again. The counter stood at 4, so
    // this is 6: neither the pair without a file nor the failed lookups moved it.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 5}), 6);
}

TEST(RemapperTest, RemoveFileReturnsOnlyThatFilesIDs)
{
    Remapper remapper;
    SInt32 a = remapper.GetOrCreateInstanceID({1, 1});
    // A negative local identifier belongs to the file as well; a search of file 2 that began at 0
    // would miss it.
    SInt32 b = remapper.GetOrCreateInstanceID({2, -3});
    SInt32 c = remapper.GetOrCreateInstanceID({2, 9});
    SInt32 d = remapper.GetOrCreateInstanceID({3, 1});
    dynamic_array<SInt32> removed;
    LogCapture log;
    remapper.RemoveFile(2, removed);
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], b);
    EXPECT_EQ(removed[1], c);
    // The entries of files 1 and 3, on either side of the removed file, remain.
    EXPECT_EQ(remapper.GetEntryCount(), 2u);
    SerializedObjectIdentifier identifier;
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(a, identifier));
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(d, identifier));
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(c, identifier));
}

// IDs of a file loaded as a whole are first + 2 x local and stored nowhere;
// an identifier outside the file's range would land on another object's ID.
TEST(RemapperTest, ActiveRangeComputesIDsAndRefusesIdentifiersOutsideIt)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID({0, 1}); // counter 2
    SInt32 first = 0;
    // The counter is at 2, so the range begins at 4. Local identifiers 0 to 4 take 4, 6, 8, 10 and
    // 12, and the counter moves on to the last of them.
    ASSERT_TRUE(remapper.ReserveActiveRange(3, 4, first));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(remapper.GetCounter(), 12);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 0}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 2}), 8);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 4}), 12);
    // The one entry is {0, 1}; the three lookups in the range added none.
    EXPECT_EQ(remapper.GetEntryCount(), 1u);

    SerializedObjectIdentifier identifier;
    // Worked out backwards: (8 - 4) / 2 = 2.
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{3, 2}));

    // Unchecked, -1 would give 2, the ID of {0, 1}, and 5 would give 14, the ID that {1, 1}
    // receives below. Doubling 0x7fffffff does not fit in 32 bits at all.
    for (SInt32 local : {-1, 5, 0x7fffffff})
    {
        LogCapture log;
        EXPECT_EQ(remapper.GetOrCreateInstanceID({3, local}), 0) << local;
        EXPECT_TRUE(log.Contains("outside the identifiers of the file being loaded")) << local;
    }

    // Other files keep counting after the range.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 1}), 14);
    remapper.ClearActiveRange();
    // With the range gone, 8 is unknown, because no entry was ever stored for it.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(8, identifier));
}

TEST(RemapperTest, ActiveRangeThatWouldLeaveTheIDSpaceIsRefused)
{
    Remapper remapper;
    SInt32 first = 0;
    // Twice 0x40000000 is 0x80000000, one more than the largest SInt32. The refusal must come
    // before any change, so there is still no active file and the counter is still 0.
    EXPECT_FALSE(remapper.ReserveActiveRange(0, 0x40000000, first));
    EXPECT_EQ(remapper.GetActiveFile(), -1);
    EXPECT_EQ(remapper.GetCounter(), 0);
}

TEST_F(PersistentManagerTest, InstallsItselfAndReservesLowIDs)
{
    // Creating the manager in SetUp was enough to install it; both access functions return the
    // same object.
    EXPECT_EQ(GetPersistentManagerInterface(), m_Manager);
    EXPECT_EQ(GetPersistentManagerPtr(), m_Manager);
    EXPECT_EQ(IDOf("a", 1), 2);
    EXPECT_EQ(IDOf("a", 2), 4);
    m_Manager->ReserveLowInstanceIDs();
    // The counter was at 4 and is raised to 10000, so the next ID is 10002. IDs of objects made at
    // run time go the other way, down from -10000.
    EXPECT_EQ(IDOf("a", 3), 10002);
    EXPECT_LE(Object::GetRuntimeInstanceIDCounter(), -10000);
    // Raising is never lowering.
    m_Manager->ReserveLowInstanceIDs();
    // The counter was already at 10002. Setting it back to 10000 would have given 10002 to a
    // second object.
    EXPECT_EQ(IDOf("a", 4), 10004);
}

TEST_F(PersistentManagerTest, PathsDifferingInCaseShareAnIndexAndKeepTheFirstCase)
{
    SInt32 index = m_Manager->PathToFileIndex("Data/Level1", true);
    EXPECT_EQ(m_Manager->PathToFileIndex("data/LEVEL1", true), index);
    // With false the path is only looked up, so an unknown path, as below, gives -1 and gets no
    // index.
    EXPECT_EQ(m_Manager->PathToFileIndex("data/level1", false), index);
    EXPECT_EQ(m_Manager->FileIndexToPath(index), "Data/Level1");
    EXPECT_EQ(m_Manager->PathToFileIndex("data/other", false), -1);
    EXPECT_EQ(m_Manager->FileIndexToExternalReference(index).path, "Data/Level1");
    // IDs are kept by file index, so two spellings of a path lead to the same object.
    EXPECT_EQ(IDOf("DATA/level1", 3), IDOf("Data/Level1", 3));
}

TEST_F(PersistentManagerTest, ReadObjectResolvesReferencesWithinAndAcrossFiles)
{
    FileBuilder b;
    b.objects = {Obj(5, 9)};
    std::string pathB = WriteFile("b.assets", b);
    FileBuilder a;
    a.externals = {pathB};
    // Object 1 refers to object 2 of its own file. Object 2 refers to object 5 of the first
    // external, which is b.assets.
    a.objects = {Obj(1, 7, 0, 2), Obj(2, 8, 1, 5)};
    std::string pathA = WriteFile("a.assets", a);

    SInt32 id1 = IDOf(pathA, 1);
    TestPersistentObject* first = AsTest(m_Manager->ReadObject(id1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Value, 7);
    EXPECT_EQ(first->GetInstanceID(), id1);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(Object::IDToPointer(id1), first);
    // One PostLoad with mode 1, and no thread-side step, since the object was read directly.
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{id1, 1}}));

    // The reference got its ID without loading its object.
    SInt32 id2 = first->m_Reference.GetInstanceID();
    EXPECT_EQ(id2, IDOf(pathA, 2));
    EXPECT_EQ(Object::IDToPointer(id2), nullptr);

    // Dereferencing is what loads the object: the ID had no object behind it until here.
    TestPersistentObject* second = AsTest(first->m_Reference.Dereference());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Value, 8);
    SInt32 idB = second->m_Reference.GetInstanceID();
    EXPECT_EQ(idB, IDOf(pathB, 5));
    // Object 2 has been read and its reference has an ID, yet b.assets is still closed. It is
    // opened when the reference is followed.
    EXPECT_FALSE(m_Manager->IsFileLoaded(pathB));

    TestPersistentObject* third = AsTest(second->m_Reference.Dereference());
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_Value, 9);
    EXPECT_TRUE(m_Manager->IsFileLoaded(pathB));
    // Asking again gives the loaded object.
    EXPECT_EQ(m_Manager->ReadObject(idB), third);
}

TEST_F(PersistentManagerTest, NullAndUnknownFileReferencesBecomeZero)
{
    FileBuilder a;
    a.externals = {PathOf("other.assets")};
    // Three ways to refer to nothing: the null pair, file ID 2 in a file with a single external,
    // and a known external with path ID 0. The objects themselves still load.
    a.objects = {Obj(1, 1, 0, 0), Obj(2, 2, 2, 7), Obj(3, 3, 1, 0)};
    std::string pathA = WriteFile("a.assets", a);
    for (SInt32 local : {1, 2, 3})
    {
        TestPersistentObject* object = AsTest(m_Manager->ReadObject(IDOf(pathA, local)));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_Reference.GetInstanceID(), 0) << local;
    }
}

TEST_F(PersistentManagerTest, ReferenceToASecondExternalNamesThatFilesObject)
{
    FileBuilder a;
    a.externals = {PathOf("x.assets"), PathOf("y.assets")};
    // File IDs count the externals from 1, so 2 is y.assets. Counting from 0 would run past the
    // list, and mixing up the two entries would give an ID in x.assets.
    a.objects = {Obj(1, 1, 2, 7)};
    std::string pathA = WriteFile("a.assets", a);
    TestPersistentObject* object = AsTest(m_Manager->ReadObject(IDOf(pathA, 1)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Reference.GetInstanceID(), IDOf(PathOf("y.assets"), 7));
    EXPECT_FALSE(m_Manager->IsFileLoaded(PathOf("y.assets")));
}

TEST_F(PersistentManagerTest, InstanceIDToLocalIdentifierUsesAndExtendsTheCurrentFilesReferences)
{
    FileBuilder a;
    a.externals = {PathOf("b.assets")};
    a.objects = {Obj(1, 1)};
    std::string pathA = WriteFile("a.assets", a);
    SerializedAssetFile* file = m_Manager->GetSerializedFile(pathA);
    ASSERT_NE(file, nullptr);
    SInt32 indexA = m_Manager->PathToFileIndex(pathA, false);

    SInt32 ownID = IDOf(pathA, 1);
    SInt32 inB = IDOf(PathOf("b.assets"), 4);
    SInt32 inC = IDOf(PathOf("c.assets"), 6);

    // File IDs have a meaning only relative to one file, so that file has to be made active before
    // any translation and popped again at the end.
    m_Manager->PushActiveFile(indexA);
    SInt32 fileID = -1, pathID = -1;
    m_Manager->InstanceIDToLocalIdentifier(ownID, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 1);
    m_Manager->InstanceIDToLocalIdentifier(inB, fileID, pathID);
    EXPECT_EQ(fileID, 1);
    EXPECT_EQ(pathID, 4);
    // c.assets is not among the file's externals, so it is appended and becomes file ID 2.
    // GetExternalReference below counts from 0 and finds it at 1.
    m_Manager->InstanceIDToLocalIdentifier(inC, fileID, pathID);
    EXPECT_EQ(fileID, 2);
    EXPECT_EQ(pathID, 6);
    EXPECT_EQ(file->GetExternalReferenceCount(), 2);
    EXPECT_EQ(file->GetExternalReference(1).path, PathOf("c.assets"));
    // The new reference translates back.
    EXPECT_EQ(m_Manager->LocalIdentifierToInstanceID(2, 6), inC);
    // The null ID and an ID that was never handed out both give the null pair, replacing the
    // values left by the previous call.
    for (SInt32 id : {0, 12345})
    {
        m_Manager->InstanceIDToLocalIdentifier(id, fileID, pathID);
        EXPECT_EQ(fileID, 0);
        EXPECT_EQ(pathID, 0);
    }
    m_Manager->PopActiveFile();
}

TEST_F(PersistentManagerTest, MissingFilesAndEntriesGiveNullWithoutMessages)
{
    FileBuilder a;
    FileObject destroyed = Obj(2, 2);
    destroyed.destroyed = true;
    a.objects = {Obj(1, 1), destroyed};
    std::string pathA = WriteFile("a.assets", a);

    LogCapture log;
    // Four cases in turn: a file that does not exist, an entry marked destroyed, a local
    // identifier the file lacks, and an ID that belongs to no pair.
    EXPECT_EQ(m_Manager->ReadObject(IDOf(PathOf("missing.assets"), 1)), nullptr);
    EXPECT_EQ(m_Manager->ReadObject(IDOf(pathA, 2)), nullptr);
    EXPECT_EQ(m_Manager->ReadObject(IDOf(pathA, 3)), nullptr);
    EXPECT_EQ(m_Manager->ReadObject(99999), nullptr);
    // -1 stands for no class, whether the file or just the entry is missing.
    EXPECT_EQ(m_Manager->GetClassIDFromPathAndFileID(PathOf("missing.assets"), 1), -1);
    EXPECT_EQ(m_Manager->GetClassIDFromPathAndFileID(pathA, 3), -1);
    EXPECT_EQ(m_Manager->GetClassIDFromPathAndFileID(pathA, 1), kTestPersistentObjectClassID);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PersistentManagerTest, IsObjectAvailableAsksTheFile)
{
    FileBuilder a;
    FileObject destroyed = Obj(2, 2);
    destroyed.destroyed = true;
    // An entry can be present and still be unavailable: one of these classes was never registered,
    // and the other is abstract, so no object can be made from either. Identifier 4 is skipped on
    // purpose and is tested as a missing entry.
    FileObject unknownClass{3, kUnregisteredClassID, TestObjectData(3)};
    FileObject abstractClass{5, ObjectTestAbstract::kClassID, TestObjectData(5)};
    a.objects = {Obj(1, 1), destroyed, unknownClass, abstractClass};
    std::string pathA = WriteFile("a.assets", a);

    EXPECT_TRUE(m_Manager->IsObjectAvailable(IDOf(pathA, 1)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf(pathA, 2)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf(pathA, 3)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf(pathA, 4)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf(pathA, 5)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(IDOf(PathOf("none"), 1)));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(424242));
    // The object model's query goes through the installed manager.
    EXPECT_TRUE(IsObjectAvailable(IDOf(pathA, 1)));
}

TEST_F(PersistentManagerTest, MakeObjectUnpersistentDetachesTheID)
{
    FileBuilder a;
    a.objects = {Obj(1, 1), Obj(2, 2)};
    std::string pathA = WriteFile("a.assets", a);
    SInt32 id1 = IDOf(pathA, 1);
    SInt32 id2 = IDOf(pathA, 2);
    Object* first = m_Manager->ReadObject(id1);
    ASSERT_NE(first, nullptr);

    // With kDontDestroyFromFile just the link between object and ID pair is cut. The object stays
    // in memory, and its entry in the file can still be read.
    m_Manager->MakeObjectUnpersistent(id1, kDontDestroyFromFile);
    EXPECT_FALSE(first->IsPersistent());
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(id1, identifier));
    SerializedAssetFile* file = m_Manager->GetSerializedFile(pathA);
    EXPECT_TRUE(file->IsAvailable(1));
    // The pair gets a new ID next time.
    EXPECT_NE(IDOf(pathA, 1), id1);

    // Deleting a persistent object also marks it destroyed in its file.
    Object* second = m_Manager->ReadObject(id2);
    ASSERT_NE(second, nullptr);
    // No call to the manager is needed here: deleting the object marks its entry destroyed and
    // drops its ID.
    DeleteObject(second);
    EXPECT_FALSE(file->IsAvailable(2));
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(id2, identifier));

    // A loaded object whose bit is already clear is left alone.
    SInt32 again = IDOf(pathA, 1);
    // The same entry is read a second time, under its new ID, while the first object is still
    // alive under the old one.
    Object* reloaded = m_Manager->ReadObject(again);
    ASSERT_NE(reloaded, nullptr);
    reloaded->SetIsPersistent(false);
    // The manager goes by the object's persistent bit. As it is clear, the call does nothing, even
    // though it asks for the entry to be destroyed: the ID and the entry both remain.
    m_Manager->MakeObjectUnpersistent(again, kDestroyFromFile);
    EXPECT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(again, identifier));
    EXPECT_TRUE(file->IsAvailable(1));
}

TEST_F(PersistentManagerTest, UnloadSerializedFilesKeepsMemoryFilesAndReopensOnDemand)
{
    FileBuilder one;
    one.objects = {Obj(1, 11), Obj(2, 12)};
    std::string path1 = WriteFile("one.assets", one);
    FileBuilder two;
    two.objects = {Obj(1, 21)};
    std::string path2 = WriteFile("two.assets", two);
    FileBuilder memory;
    memory.objects = {Obj(1, 31)};
    std::vector<UInt8> memoryBytes = memory.Build();
    void* blocks[1] = {memoryBytes.data()};
    std::string memoryPath = PathOf("memory.assets");
    // The path need not exist on disk; it is the name under which the blocks are found. The two
    // numbers are the start and the size of the file within them.
    ASSERT_TRUE(m_Manager->OpenFileFromMemory(memoryPath, blocks, 0, static_cast<UInt32>(memoryBytes.size())));
    EXPECT_TRUE(m_Manager->IsMemoryFile(memoryPath));

    TestPersistentObject* a = AsTest(m_Manager->ReadObject(IDOf(path1, 1)));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(m_Manager->ReadObject(IDOf(path2, 1)), nullptr);
    TestPersistentObject* fromMemory = AsTest(m_Manager->ReadObject(IDOf(memoryPath, 1)));
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->m_Value, 31);

    {
        LogCapture log;
        m_Manager->UnloadSerializedFiles();
        // The two files from disk are closed. The one still loaded is the memory file, which could
        // not be opened again from its path.
        EXPECT_TRUE(log.Contains("Unloading 2 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)"))
            << log.Console();
    }
    EXPECT_FALSE(m_Manager->IsFileLoaded(path1));
    EXPECT_FALSE(m_Manager->IsFileLoaded(path2));
    EXPECT_TRUE(m_Manager->IsFileLoaded(memoryPath));
    // Objects do not depend on their file staying open: a keeps its value after the file is
    // closed.
    EXPECT_EQ(a->m_Value, 11);

    // Reading object 2 opens one.assets again without any call for it.
    TestPersistentObject* b = AsTest(m_Manager->ReadObject(IDOf(path1, 2)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Value, 12);

    // An explicit close applies to memory files too, unlike the general unloading above.
    m_Manager->CloseFile(memoryPath);
    EXPECT_FALSE(m_Manager->IsMemoryFile(memoryPath));
    EXPECT_FALSE(m_Manager->IsFileLoaded(memoryPath));
}

TEST_F(PersistentManagerTest, OpenFileFromMemoryRejectsCorruptData)
{
    // The file header takes 20 bytes, so 19 cannot even hold that. After the refusal the path must
    // be known neither as a memory file nor as a loaded one.
    std::vector<UInt8> junk(19, 0xAB);
    void* blocks[1] = {junk.data()};
    EXPECT_FALSE(m_Manager->OpenFileFromMemory(PathOf("junk"), blocks, 0, static_cast<UInt32>(junk.size())));
    EXPECT_FALSE(m_Manager->IsMemoryFile(PathOf("junk")));
    EXPECT_FALSE(m_Manager->IsFileLoaded(PathOf("junk")));
}

TEST_F(PersistentManagerTest, PathRemapRedirectsTheFileThatIsOpened)
{
    FileBuilder real;
    real.objects = {Obj(1, 55)};
    std::string realPath = WriteFile("real.assets", real);
    // The remap changes which file is opened, not the name: IDs are still asked for under the
    // virtual path, and the lookup ignores case.
    m_Manager->SetPathRemap("virtual/Level", realPath);
    EXPECT_EQ(m_Manager->ResolvePath("VIRTUAL/level"), realPath);
    TestPersistentObject* object = AsTest(m_Manager->ReadObject(IDOf("virtual/Level", 1)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 55);
    m_Manager->SetPathRemap("virtual/Level", "");
    EXPECT_NE(m_Manager->ResolvePath("virtual/Level"), realPath);
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredFields)
{
    FileBuilder a;
    a.objects = {Obj(1, 42)};
    std::string pathA = WriteFile("a.assets", a);
    TestPersistentObject* object = AsTest(m_Manager->ReadObject(IDOf(pathA, 1)));
    ASSERT_NE(object, nullptr);
    // Drops the event of the first load, so that the list below shows the reload alone.
    TestPersistentObject::ClearEvents();
    object->m_Value = 0;
    // The fields are read into the existing object, so pointers to it stay valid. PostLoad then
    // runs with mode 1, as it did for the first load.
    EXPECT_TRUE(m_Manager->ReloadFromDisk(object));
    EXPECT_EQ(object->m_Value, 42);
    EXPECT_EQ(TestPersistentObject::TakeEvents(), (std::vector<PostLoadEvent>{{object->GetInstanceID(), 1}}));
}

TEST_F(PersistentManagerTest, ReloadFromDiskReportsObjectsNotOnDisk)
{
    // Made at run time, so no file and local identifier belong to its ID. This case has a message
    // of its own, different from the one for a file that has vanished.
    Object* runtime = ProduceObject(kTestPersistentObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(runtime, nullptr);
    {
        LogCapture log;
        EXPECT_FALSE(m_Manager->ReloadFromDisk(runtime));
        EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    }

    FileBuilder a;
    a.objects = {Obj(1, 1)};
    std::string pathA = WriteFile("a.assets", a);
    Object* loaded = m_Manager->ReadObject(IDOf(pathA, 1));
    ASSERT_NE(loaded, nullptr);
    // The file is closed as well as deleted, so the reload has to open the path again and finds
    // nothing there.
    m_Manager->CloseFile(pathA);
    ASSERT_EQ(0, std::remove(pathA.c_str()));
    LogCapture log;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(loaded));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
}

TEST_F(PersistentManagerTest, ForgetAndCollectInstanceIDsOfAFile)
{
    FileBuilder a;
    a.objects = {Obj(1, 1), Obj(2, 2)};
    std::string pathA = WriteFile("a.assets", a);
    SInt32 id1 = IDOf(pathA, 1);
    SInt32 id2 = IDOf(pathA, 2);
    ASSERT_NE(m_Manager->ReadObject(id2), nullptr);
    // Both objects have IDs, but just object 2 was read, so the set holds id2 alone.
    std::set<SInt32> loaded;
    m_Manager->GetLoadedInstanceIDsOfFile(pathA, loaded);
    EXPECT_EQ(loaded, (std::set<SInt32>{id2}));

    // False means that the path is not known to the manager at all.
    EXPECT_FALSE(m_Manager->ForgetInstanceIDsOfFile(PathOf("unknown")));
    // Forgets the IDs of loaded and unloaded objects alike: id2 has an object in memory and is
    // dropped too.
    EXPECT_TRUE(m_Manager->ForgetInstanceIDsOfFile(pathA));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(id1, identifier));
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(id2, identifier));
}

TEST_F(PersistentManagerTest, DestructionUninstallsAndClearsTheRegistries)
{
    // Shows that the registry was filled, without which the check for an empty one after the
    // deletion would prove nothing.
    EXPECT_FALSE(GetEquivalentTypeNames("map").empty());
    VELMO_DELETE(m_Manager, kMemSerialization);
    m_Manager = nullptr;
    EXPECT_EQ(GetPersistentManagerInterface(), nullptr);
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_TRUE(GetEquivalentTypeNames("map").empty());
    // TearDown deletes m_Manager, so a new one is put in place of the one deleted here.
    m_Manager = VELMO_NEW(PathNamePersistentManager, kMemSerialization)(2);
}
