#include "GuiKit/Render/dfStringListComponent.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include <gtest/gtest.h>

namespace kitdatatypes_tests {

using managed::Ref;

class KitDataTypes : public guikittest::GuiKitTest
{
};

// The string-list component, added by the engine, starts with no target and an empty list of its own; both fields
// are scene data.
TEST_F(KitDataTypes, StringListComponent)
{
    Ref<VelmoEngine::GameObject> object = MakeGameObject("Strings");
    Ref<GuiKit::dfStringListComponent> first = managed::As<GuiKit::dfStringListComponent>(
        object->AddComponent(managed::TypeOf<GuiKit::dfStringListComponent>()));
    Ref<GuiKit::dfStringListComponent> second = managed::As<GuiKit::dfStringListComponent>(
        object->AddComponent(managed::TypeOf<GuiKit::dfStringListComponent>()));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->get_Target());
    ASSERT_TRUE(first->get_Strings());
    EXPECT_EQ(first->get_Strings()->GetCount(), 0);
    EXPECT_NE(first->get_Strings().Get(), second->get_Strings().Get());
    first->set_Target(object);
    EXPECT_EQ(first->get_Target().Get(), object.Get());

    const managed::Class* klass = first->GetClass();
    for (const char* name : {"target", "strings"})
    {
        const managed::Field* field = klass->FindField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_NE(field->GetFlags() & managed::kFieldSerializeField, 0u) << name;
    }
}

// The three annotations are attribute classes of the kit's image, each holding the one value it was made with.
TEST_F(KitDataTypes, Annotations)
{
    managed::Image* image = managed::Image::Find(GuiKit::kGuiKitImageName);
    ASSERT_NE(image, nullptr);
    for (const char* name : {"dfNoteAttribute", "dfTypeHintAttribute", "dfOrderAttribute"})
    {
        managed::Class* klass = image->FindClass("", name);
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_TRUE(klass->IsSubclassOf(managed::ClassOf<managed::Attribute>(), false)) << name;
    }
    EXPECT_EQ(managed::New<GuiKit::dfNoteAttribute>(managed::String::FromUtf8("n"))->get_Value()->ToUtf8(), "n");
    EXPECT_EQ(managed::New<GuiKit::dfOrderAttribute>(-3)->get_Value(), -3);
    Ref<managed::Type> type = managed::TypeOf<GuiKit::dfStringListComponent>();
    EXPECT_EQ(managed::New<GuiKit::dfTypeHintAttribute>(type)->get_Value().Get(), type.Get());
}

} // namespace kitdatatypes_tests
