/*
 * Checks the attribute lookups of AttributeHelperEngine against a small family of script classes
 * that carry attributes themselves or only through a base. The fixture declares these classes into
 * a managed image once per process, and each test then passes a class's type to a lookup. Returned
 * types are turned into class pointers so that they can be compared directly. The tests cover how
 * attributes are gathered along the base chain, in which order, and what a null type or a class
 * without the attribute gives.
 */
#include "ScriptApi/Core/AttributeHelperEngine.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/ClassBuilder.h"
#include "ScriptApi/ScriptClass.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

// Create takes only the first type, so the other two slots are filled through the fields. A slot
// left out stays null.
Ref<RequireComponent> Require(Ref<managed::Type> a, Ref<managed::Type> b = nullptr, Ref<managed::Type> c = nullptr)
{
    Ref<RequireComponent> attribute = RequireComponent::Create(std::move(a));
    attribute->m_Type1 = std::move(b);
    attribute->m_Type2 = std::move(c);
    return attribute;
}

class NoAttributes : public MonoBehaviour { VELMO_SCRIPT("Game", NoAttributes, MonoBehaviour) };
class OneRequire : public MonoBehaviour
{
    VELMO_SCRIPT("Game", OneRequire, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(Require(managed::TypeOf<Health>()))
};
// The first attribute leaves its middle slot null and the second repeats Armor, so the test can
// see that gaps are dropped and duplicates are kept.
class TwoRequires : public MonoBehaviour
{
    VELMO_SCRIPT("Game", TwoRequires, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(Require(managed::TypeOf<Health>(), nullptr, managed::TypeOf<Armor>()))
    VELMO_CLASS_ATTRIBUTE(Require(managed::TypeOf<Armor>()))
};
class Intermediate : public MonoBehaviour
{
    VELMO_SCRIPT("Game", Intermediate, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(Require(managed::TypeOf<Armor>()))
};
// Has its own attribute and a base with another one, which shows the order in which the two levels
// are gathered.
class TwoLevelsUp : public Intermediate
{
    VELMO_SCRIPT("Game", TwoLevelsUp, Intermediate)
    VELMO_CLASS_ATTRIBUTE(Require(managed::TypeOf<Health>()))
};
class DisallowRoot : public MonoBehaviour
{
    VELMO_SCRIPT("Game", DisallowRoot, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(managed::New<DisallowMultipleComponent>())
};
// Repeats its base's attribute, so that the root-most holder differs from the nearest one when the
// search starts at DisallowLeaf.
class DisallowChild : public DisallowRoot
{
    VELMO_SCRIPT("Game", DisallowChild, DisallowRoot)
    VELMO_CLASS_ATTRIBUTE(managed::New<DisallowMultipleComponent>())
};
class DisallowLeaf : public DisallowChild { VELMO_SCRIPT("Game", DisallowLeaf, DisallowChild) };
class EditorBase : public MonoBehaviour
{
    VELMO_SCRIPT("Game", EditorBase, MonoBehaviour)
    VELMO_CLASS_ATTRIBUTE(managed::New<ExecuteInEditMode>())
};
// Declares no attribute of its own, so a positive answer can only come from its base.
class EditorDerived : public EditorBase { VELMO_SCRIPT("Game", EditorDerived, EditorBase) };

void DeclareAttributedClasses()
{
    // SetUp runs for every test, but the classes are to be declared only once per process. In the
    // list below, each base comes before the classes derived from it.
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        RegisterTestScripts();
        managed::Image& image = managed::Image::Register("ScriptApiTestScripts");
        managed::DeclareScriptClasses<NoAttributes, OneRequire, TwoRequires, Intermediate, TwoLevelsUp, DisallowRoot,
                                      DisallowChild, DisallowLeaf, EditorBase, EditorDerived>(image);
    });
}

class AttributeHelperEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { DeclareAttributedClasses(); }

    // Maps each type to its class and keeps order and length. A null slot becomes a null class
    // pointer, which the first required-components check relies on.
    static std::vector<managed::Class*> Classes(const Ref<AttributeHelperEngine::TypeArray>& array)
    {
        std::vector<managed::Class*> out;
        for (const Ref<managed::Type>& type : *array)
            out.push_back(managed::GetClassFromType(type.Get()));
        return out;
    }
};

TEST_F(AttributeHelperEngineTest, RequiredComponents)
{
    managed::Class* health = managed::ClassOf<Health>();
    managed::Class* armor = managed::ClassOf<Armor>();

    // Without any attribute the answer is null, not an empty array.
    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<NoAttributes>()).Get(), nullptr);

    // One attribute directly below MonoBehaviour: its three slots as they are.
    auto one = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<OneRequire>());
    ASSERT_TRUE(one.Get());
    EXPECT_EQ(Classes(one), (std::vector<managed::Class*>{health, nullptr, nullptr}));
    // The result has to be a real managed array of Type, not merely something with the right
    // elements.
    EXPECT_EQ(one->GetClass(), managed::GetArrayClass(managed::GetCoreClasses().type));

    // Two attributes: the non-null slots of each.
    auto two = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<TwoRequires>());
    ASSERT_TRUE(two.Get());
    // Health, null, Armor gives health and armor, and the second attribute adds armor again: three
    // entries, with the duplicate kept.
    EXPECT_EQ(Classes(two), (std::vector<managed::Class*>{health, armor, armor}));

    // The attribute of a class two levels above MonoBehaviour, then its base's.
    auto up = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<TwoLevelsUp>());
    ASSERT_TRUE(up.Get());
    EXPECT_EQ(Classes(up), (std::vector<managed::Class*>{health, armor}));

    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(nullptr).Get(), nullptr);
}

TEST_F(AttributeHelperEngineTest, DisallowMultipleAnswersTheRootMostClass)
{
    // The search starts at a class without the attribute, passes DisallowChild, which has it, and
    // must still answer DisallowRoot.
    auto found = AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(managed::TypeOf<DisallowLeaf>());
    EXPECT_EQ(managed::GetClassFromType(found.Get()), managed::ClassOf<DisallowRoot>());
    EXPECT_EQ(AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(managed::TypeOf<OneRequire>()).Get(),
              nullptr);
}

TEST_F(AttributeHelperEngineTest, EditorScriptThroughABase)
{
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(managed::TypeOf<EditorDerived>()));
    EXPECT_TRUE(AttributeHelperEngine::CheckIsEditorScript(managed::TypeOf<EditorBase>()));
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(managed::TypeOf<OneRequire>()));
    // A null type is answered with false, not with an exception.
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));
}

} // namespace
