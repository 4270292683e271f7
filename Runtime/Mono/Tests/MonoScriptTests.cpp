// Script assets and text assets.
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

namespace
{
class AssetScript : public managed::Object
{
    VELMO_SCRIPT("AssetTests", AssetScript, managed::Object)
    void Update() {}
};
// A namespace-scope object: its constructor runs before the tests do, so the registration is in
// place before one looks AssetScript up.
monotest::ScriptImageRegistration s_MonoScriptScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<AssetScript>(image);
});

// T must offer kClassID and Reset. The object is only produced and reset, with no PostLoad, and
// the caller must free it with DeleteObject.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0));
    object->Reset();
    return object;
}

class MonoScriptTest : public monotest::MonoTest
{
};
} // namespace

TEST_F(MonoScriptTest, FullClassNameWithAndWithoutNamespace)
{
    MonoScript* script = Make<MonoScript>();
    script->Init("", "B", "", monotest::kTestScriptsAssembly, false);
    EXPECT_EQ(script->GetScriptFullClassName(), "B");
    // Init can be called again on the same script and replaces the namespace: an empty one gives
    // "B" without a leading dot, "A" gives "A.B".
    script->Init("", "B", "A", monotest::kTestScriptsAssembly, false);
    EXPECT_EQ(script->GetScriptFullClassName(), "A.B");
    DeleteObject(script);
}

TEST_F(MonoScriptTest, PostLoadWithBit2DoesNotRebuildTheThreadedStepDoes)
{
    MonoScript* script = Make<MonoScript>();
    script->Init("", "AssetScript", "AssetTests", monotest::kTestScriptsAssembly, false);
    script->PostLoad(2);
    EXPECT_EQ(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetScriptType(), -1);
    script->PostLoadThreaded();
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetClass(), ToScriptingClass(monotest::FindScriptClass("AssetScript", "AssetTests")));
    // Same pointer, not an equal copy: the script shares the cache that the manager keeps under
    // its class key.
    EXPECT_EQ(Manager().FindScriptCache(script->GetScriptCache()->GetClassKey()), script->GetScriptCache());
    DeleteObject(script);
}

TEST_F(MonoScriptTest, CreatedScriptIsFoundAndDeadOnesAreDropped)
{
    ScriptingClassPtr klass = ToScriptingClass(monotest::FindScriptClass("AssetScript", "AssetTests"));
    MonoScript* script = CreateMonoScriptForClass(klass);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetAssemblyName(), "TestScripts.dll");
    EXPECT_EQ(script->GetClass(), klass);
    EXPECT_EQ(Manager().FindScriptForClass(klass), script);
    EXPECT_EQ(Manager().FindScript("AssetScript", "AssetTests", "TestScripts.dll"), script);
    // The key drops the .dll that GetAssemblyName keeps.
    EXPECT_EQ(MakeScriptClassKeyString(klass), "TestScripts:AssetTests:AssetScript");
    Manager().FindScriptByClassName("NoSuchScript"); // drops what earlier tests left dead
    // Counted after the look-up above has dropped dead entries. Counted sooner, with two dead ones
    // in the list, the size would fall by three, not one.
    size_t before = Manager().GetScripts().size();
    DeleteObject(script);
    EXPECT_EQ(Manager().FindScriptByClassName("AssetScript"), nullptr);
    EXPECT_EQ(Manager().GetScripts().size(), before - 1);
    EXPECT_EQ(CreateMonoScriptForClass(nullptr), nullptr);
}

TEST_F(MonoScriptTest, SerializedScriptHoldsNoTextOrPath)
{
    MonoScript* script = Make<MonoScript>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    script->TransferTypeTree(builder);
    std::string dump;
    // A lambda cannot name itself, so it is passed in as self. The stated void return type is
    // needed because the body calls self before a type could be deduced.
    auto walk = [&](auto& self, const TypeTree& node) -> void {
        dump += node.m_Name + " ";
        for (const TypeTree& child : node.m_Children)
            self(self, child);
    };
    walk(walk, tree);
    EXPECT_NE(dump.find("m_ClassName"), std::string::npos);
    EXPECT_NE(dump.find("m_ExecutionOrder"), std::string::npos);
    // A substring search, so a longer field name that starts with m_Script would fail this too.
    EXPECT_EQ(dump.find("m_Script"), std::string::npos);
    EXPECT_EQ(dump.find("m_PathName"), std::string::npos);
    DeleteObject(script);
}

// Without a scripting manager (the content builder reads script components so)
// no registry holds the cache's own reference: the last release frees it (the
// sanitizer build sees a leak otherwise).
TEST_F(MonoScriptTest, CacheWithoutScriptingManagerIsFreedByItsLastRelease)
{
    ScriptingClassPtr klass = ToScriptingClass(monotest::FindScriptClass("AssetScript", "AssetTests"));
    ASSERT_NE(klass, nullptr);
    GameManager* manager = static_cast<GameManager*>(GetManagerPtrFromContext(kMonoManagerSlot));
    SetManagerPtrInContext(kMonoManagerSlot, nullptr);
    MonoScriptCache* cache = BuildScriptMethodCache(klass, false, nullptr);
    ASSERT_NE(cache, nullptr);
    // Building leaves one reference, and this makes two. The single Release below gives it back,
    // and cache must not be used after that.
    cache->Retain();
    EXPECT_EQ(cache->GetRefCount(), 2);
    cache->Release();
    // The main manager is shared by the tests, so its slot has to be filled again.
    SetManagerPtrInContext(kMonoManagerSlot, manager);
}
