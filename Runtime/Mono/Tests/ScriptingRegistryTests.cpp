// The type and method registries over a small image of their own: caching
// (null answers included), base-class searches and handle ownership.
#include <gtest/gtest.h>
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingTypeRegistry.h"

namespace
{
// Runs the type and method registries over two small classes whose image is built on first use.
// The derived class redeclares one base method, so a search can end at it or go on to its parent,
// and the base has one name in two forms, so flags can choose between them. A counting provider
// and a counting factory sit beneath the registries; their counts show whether an answer came from
// the cache and whether method handles were given back. Each test builds its own registry, so no
// cached answer passes from one test to another.
class RegistryBase : public managed::Object
{
public:
    void Update() {}
    void OnlyInBase() {}
    void Overloaded(int) {}
    void Overloaded() {}
};
class RegistryDerived : public RegistryBase
{
public:
    void Update() {}
};

managed::Image& RegistryImage()
{
    // The lambda initialises a function-local static, so the image is registered and filled once,
    // on the first call, and later calls return the same one.
    static managed::Image* image = [] {
        managed::Image& made = managed::Image::Register("RegistryTestImage");
        // The int form of Overloaded is registered before the one without parameters.
        // HandlesOfUncachedSearchesAreReleased expects a search without flags to give the int
        // form, so keep this order.
        managed::ClassBuilder<RegistryBase>(made, "Tests", "RegistryBase")
            .Method<&RegistryBase::Update>("Update")
            .Method<&RegistryBase::OnlyInBase>("OnlyInBase")
            .Method<static_cast<void (RegistryBase::*)(int)>(&RegistryBase::Overloaded)>("Overloaded")
            .Method<static_cast<void (RegistryBase::*)()>(&RegistryBase::Overloaded)>("Overloaded");
        // Built after its parent. OnlyInBase is not declared again here, so a search that starts
        // at this class reaches it only through the parent link.
        managed::ClassBuilder<RegistryDerived>(made, "Tests", "RegistryDerived")
            .Parent<RegistryBase>()
            .Method<&RegistryDerived::Update>("Update");
        return &made;
    }();
    return *image;
}

ScriptingClassPtr BaseClass() { return ToScriptingClass(RegistryImage().FindClass("Tests", "RegistryBase")); }
ScriptingClassPtr DerivedClass() { return ToScriptingClass(RegistryImage().FindClass("Tests", "RegistryDerived")); }

// Counts the lookups that get past the type registry's cache. The first argument is ignored, so
// the tests can pass a file name that stands for nothing.
class CountingProvider : public IScriptingTypeProvider
{
public:
    ScriptingClassPtr FindClassForType(const char*, const char* nameSpace, const char* name) override
    {
        ++finds;
        return ToScriptingClass(RegistryImage().FindClass(nameSpace, name));
    }
    ScriptingClassPtr TypeForClass(ScriptingClassPtr klass) override { return klass; }
    void ReleaseType(ScriptingClassPtr) override {}
    int finds = 0;
};

// Forwards to the real factory and counts on the way. The live count rises in FindMethodInClass
// and falls in ReleaseMethod, while CreateMethod passes its handles on uncounted, so live is
// meaningful where the handles came from searches by name.
class CountingFactory : public ScriptingMethodFactory
{
public:
    ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int flags) override
    {
        ++searches;
        ScriptingMethodPtr made = ScriptingMethodFactory::FindMethodInClass(klass, name, flags);
        // The comparison adds 1 for a handle and 0 for null, so failed searches leave the count
        // alone.
        live += made != nullptr;
        return made;
    }
    ScriptingMethodPtr CreateMethod(const managed::Method* method) override
    {
        ScriptingMethodPtr made = ScriptingMethodFactory::CreateMethod(method);
        return made;
    }
    void ReleaseMethod(ScriptingMethodPtr method) override
    {
        live -= method != nullptr;
        ScriptingMethodFactory::ReleaseMethod(method);
    }
    int searches = 0;
    int live = 0;
};
} // namespace

TEST(ScriptingTypeRegistry, MissingTypeIsAskedOnceUntilInvalidated)
{
    CountingProvider provider;
    ScriptingTypeRegistry types(&provider);
    EXPECT_EQ(types.GetType("x.dll", "Tests", "NoSuchClass"), nullptr);
    EXPECT_EQ(types.GetType("x.dll", "Tests", "NoSuchClass"), nullptr);
    // Two requests but one lookup: the null answer was cached like any other.
    EXPECT_EQ(provider.finds, 1);
    EXPECT_EQ(types.GetType("x.dll", "Tests", "RegistryBase"), BaseClass());
    EXPECT_EQ(types.GetType("x.dll", "Tests", "RegistryBase"), BaseClass());
    // One lookup for the missing class and one for RegistryBase; the repeats add none.
    EXPECT_EQ(provider.finds, 2);
    types.InvalidateCache();
    EXPECT_EQ(types.GetType("x.dll", "Tests", "NoSuchClass"), nullptr);
    EXPECT_EQ(provider.finds, 3);
}

TEST(ScriptingMethodRegistry, OverrideIsFoundOnTheScriptClassAndFlag8StopsAtIt)
{
    CountingFactory factory;
    ScriptingMethodRegistry methods(&factory, nullptr);
    ScriptingMethodPtr update = methods.GetMethod(DerivedClass(), "Update", 0);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->method->GetDeclaringClass(), ToManagedClass(DerivedClass()));
    EXPECT_TRUE(update->isInstance);
    EXPECT_EQ(methods.GetMethod(DerivedClass(), "OnlyInBase", kScriptingMethodThisClassOnly), nullptr);
    // Not "whatever flags" here: flag 8 cached null on the derived class for that name.
    EXPECT_EQ(methods.GetMethod(DerivedClass(), "OnlyInBase", 0), nullptr);
    // The base class has an entry of its own, which the search restricted to the derived class
    // never touched, so the method is still found here.
    ASSERT_NE(methods.GetMethod(BaseClass(), "OnlyInBase", 0), nullptr);
}

TEST(ScriptingMethodRegistry, RejectedFirstSearchCachesNullOnEveryClassSearched)
{
    CountingFactory factory;
    ScriptingMethodRegistry methods(&factory, nullptr);
    // OnlyInBase is an instance method, so the static-only search goes through both classes and
    // rejects it.
    EXPECT_EQ(methods.GetMethod(DerivedClass(), "OnlyInBase", kScriptingMethodStaticOnly), nullptr);
    // Taken after the first search. If the count is unchanged below, the two later nulls never
    // reached the factory.
    int searches = factory.searches;
    EXPECT_EQ(methods.GetMethod(DerivedClass(), "OnlyInBase", 0), nullptr);
    EXPECT_EQ(methods.GetMethod(BaseClass(), "OnlyInBase", 0), nullptr);
    EXPECT_EQ(factory.searches, searches); // answered from the cache
    methods.InvalidateCache();
    EXPECT_NE(methods.GetMethod(DerivedClass(), "OnlyInBase", 0), nullptr);
}

// A search whose answer is not entered under (class, name) still leaves its
// handle with the registry, which frees it on invalidation and destruction.
TEST(ScriptingMethodRegistry, HandlesOfUncachedSearchesAreReleased)
{
    // Declared outside the inner block because the registry releases its handles through the
    // factory when it is destroyed, and live is read after that.
    CountingFactory factory;
    {
        ScriptingMethodRegistry methods(&factory, nullptr);
        ScriptingMethodPtr withParameter = methods.GetMethod(BaseClass(), "Overloaded", 0);
        ASSERT_NE(withParameter, nullptr);
        EXPECT_EQ(withParameter->method->GetParameterCount(), 1);
        ScriptingMethodPtr withoutParameters = nullptr;
        for (int i = 0; i < 5; ++i)
            withoutParameters = methods.GetMethod(BaseClass(), "Overloaded", kScriptingMethodNoParameters);
        ASSERT_NE(withoutParameters, nullptr);
        EXPECT_EQ(withoutParameters->method->GetParameterCount(), 0);
        EXPECT_EQ(methods.GetOwnedMethodCount(), 2u); // repeated searches do not pile up handles
        EXPECT_EQ(factory.live, 2);
        methods.InvalidateCache();
        EXPECT_EQ(factory.live, 0);
        // Fills the registry again after the invalidation, so that its destructor has two handles
        // to release.
        methods.GetMethod(BaseClass(), "Overloaded", 0);
        methods.GetMethod(BaseClass(), "Overloaded", kScriptingMethodNoParameters);
        EXPECT_EQ(factory.live, 2);
    }
    EXPECT_EQ(factory.live, 0);
}

TEST(ScriptingMethodRegistry, RuntimeMethodFormAndAllMethodsShareHandles)
{
    CountingFactory factory;
    ScriptingMethodRegistry methods(&factory, nullptr);
    ScriptingMethodPtr update = methods.GetMethod(DerivedClass(), "Update", 0);
    // A lookup by managed method gives the same handle as the lookup by name, not a second one for
    // the same method.
    EXPECT_EQ(methods.GetMethod(update->method), update);
    std::vector<ScriptingMethodPtr> own, all;
    methods.AllMethodsIn(DerivedClass(), own, kScriptingMethodThisClassOnly);
    methods.AllMethodsIn(DerivedClass(), all, 0);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0], update);
    // The derived Update plus the four methods of the base: the overridden base Update is listed
    // as well, which makes 1 + 4 = 5.
    EXPECT_EQ(all.size(), 5u);
    std::vector<ScriptingMethodPtr> noParameters;
    methods.AllMethodsIn(BaseClass(), noParameters, kScriptingMethodNoParameters);
    // Update, OnlyInBase and the parameterless Overloaded remain; the int form is dropped.
    EXPECT_EQ(noParameters.size(), 3u);
}

TEST(ScriptingMethodRegistry, NullClassOrNameGivesNull)
{
    CountingFactory factory;
    ScriptingMethodRegistry methods(&factory, nullptr);
    EXPECT_EQ(methods.GetMethod(nullptr, "Update", 0), nullptr);
    EXPECT_EQ(methods.GetMethod(BaseClass(), nullptr, 0), nullptr);
    // The cast gives the null the pointer type that the one-argument form takes.
    EXPECT_EQ(methods.GetMethod(static_cast<const managed::Method*>(nullptr)), nullptr);
}
