#include "ScriptApi/AttributeHelperEngine.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/ClassBuilder.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;

namespace {

class NoAttributes : public MonoBehaviour {};
class OneRequire : public MonoBehaviour {};
class TwoRequires : public MonoBehaviour {};
class Intermediate : public MonoBehaviour {};
class TwoLevelsUp : public Intermediate {};
class DisallowRoot : public MonoBehaviour {};
class DisallowChild : public DisallowRoot {};
class DisallowLeaf : public DisallowChild {};
class EditorBase : public MonoBehaviour {};
class EditorDerived : public EditorBase {};

Ref<RequireComponent> Require(Ref<managed::Type> a, Ref<managed::Type> b = nullptr, Ref<managed::Type> c = nullptr)
{
    Ref<RequireComponent> attribute = RequireComponent::Create(std::move(a));
    attribute->m_Type1 = std::move(b);
    attribute->m_Type2 = std::move(c);
    return attribute;
}

void DeclareAttributedClasses()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        RegisterTestScripts();
        managed::Image& image = managed::Image::Register("ScriptApiTestScripts");
        const char* ns = "Game";
        auto health = managed::TypeOf<Health>();
        auto armor = managed::TypeOf<Armor>();
        managed::ClassBuilder<NoAttributes>(image, ns, "NoAttributes").Parent<MonoBehaviour>();
        managed::ClassBuilder<OneRequire>(image, ns, "OneRequire").Parent<MonoBehaviour>().Attribute(Require(health));
        managed::ClassBuilder<TwoRequires>(image, ns, "TwoRequires")
            .Parent<MonoBehaviour>()
            .Attribute(Require(health, nullptr, armor))
            .Attribute(Require(armor));
        managed::ClassBuilder<Intermediate>(image, ns, "Intermediate").Parent<MonoBehaviour>().Attribute(Require(armor));
        managed::ClassBuilder<TwoLevelsUp>(image, ns, "TwoLevelsUp").Parent<Intermediate>().Attribute(Require(health));
        managed::ClassBuilder<DisallowRoot>(image, ns, "DisallowRoot")
            .Parent<MonoBehaviour>()
            .Attribute(managed::New<DisallowMultipleComponent>());
        managed::ClassBuilder<DisallowChild>(image, ns, "DisallowChild")
            .Parent<DisallowRoot>()
            .Attribute(managed::New<DisallowMultipleComponent>());
        managed::ClassBuilder<DisallowLeaf>(image, ns, "DisallowLeaf").Parent<DisallowChild>();
        managed::ClassBuilder<EditorBase>(image, ns, "EditorBase")
            .Parent<MonoBehaviour>()
            .Attribute(managed::New<ExecuteInEditMode>());
        managed::ClassBuilder<EditorDerived>(image, ns, "EditorDerived").Parent<EditorBase>();
    });
}

class AttributeHelperEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { DeclareAttributedClasses(); }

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

    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<NoAttributes>()).Get(), nullptr);

    // One attribute directly below MonoBehaviour: its three slots as they are.
    auto one = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<OneRequire>());
    ASSERT_TRUE(one.Get());
    EXPECT_EQ(Classes(one), (std::vector<managed::Class*>{health, nullptr, nullptr}));
    EXPECT_EQ(one->GetClass(), managed::GetArrayClass(managed::GetCoreClasses().type));

    // Two attributes: the non-null slots of each.
    auto two = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<TwoRequires>());
    ASSERT_TRUE(two.Get());
    EXPECT_EQ(Classes(two), (std::vector<managed::Class*>{health, armor, armor}));

    // The attribute of a class two levels above MonoBehaviour, then its base's.
    auto up = AttributeHelperEngine::GetRequiredComponents(managed::TypeOf<TwoLevelsUp>());
    ASSERT_TRUE(up.Get());
    EXPECT_EQ(Classes(up), (std::vector<managed::Class*>{health, armor}));

    EXPECT_EQ(AttributeHelperEngine::GetRequiredComponents(nullptr).Get(), nullptr);
}

TEST_F(AttributeHelperEngineTest, DisallowMultipleAnswersTheRootMostClass)
{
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
    EXPECT_FALSE(AttributeHelperEngine::CheckIsEditorScript(nullptr));
}

} // namespace
