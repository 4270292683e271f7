/*
 * Exercises the smaller engine API classes: resource loading, the type rule attribute, the GUI
 * exit exception, string formatting and the generic stack. Most tests call the C++ side directly
 * and some go through the class description as well, so both views of a class are compared.
 * Resource loading runs against a fake engine call that records its arguments in globals and
 * returns a prepared object. A test that uses the fake sets the answer before loading and clears
 * it afterwards.
 */
#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/SmallClasses.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;
using managed::Value;

namespace {

// A null string becomes visible text, so a comparison fails with a readable message instead of
// dereferencing null.
std::string Utf8(const Ref<managed::String>& text)
{
    return text.Get() ? text->ToUtf8() : "<null>";
}

// What the fake Load saw, and what it answers.
std::string g_LoadPath;
// FakeLoad is a plain function with no object to keep state in, so it shares these globals with
// the test.
managed::Class* g_LoadClass = nullptr;
Ref<VelmoEngine::Object> g_LoadAnswer;

Ref<managed::Object> FakeLoad(const managed::String* path, managed::Object* type)
{
    g_LoadPath = path ? path->ToUtf8() : "<null>";
    // The type arrives as a general object; the cast gives null when it is something other than a
    // Type.
    g_LoadClass = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
    return g_LoadAnswer;
}

TEST(SmallApi, ResourcesLoadWithOnlyAPathAsksForObjectsType)
{
    FakeEngine engine;
    // From here on Resources::Load ends up in FakeLoad, which is how the path and type it passes
    // on become visible.
    EngineCall::RegisterEngineCall(EngineCall::Resources_Load, &FakeLoad);
    g_LoadAnswer = managed::New<GameObject>();
    Ref<VelmoEngine::Object> loaded = Resources::Load(managed::String::FromUtf8("Towers/Cannon"));
    EXPECT_EQ(loaded.Get(), g_LoadAnswer.Get());
    EXPECT_EQ(g_LoadPath, "Towers/Cannon");
    EXPECT_EQ(g_LoadClass, managed::ClassOf<VelmoEngine::Object>());

    // The typed form passes its own type and casts: a game object is no transform.
    EXPECT_THROW(Resources::Load<Transform>(managed::String::FromUtf8("x")), managed::ThrownException);
    // The class was recorded although the call threw, because the load runs first and the cast is
    // applied to its answer.
    EXPECT_EQ(g_LoadClass, managed::ClassOf<Transform>());
    // Drops the reference, which the global would otherwise hold beyond the end of the test.
    g_LoadAnswer = nullptr;
}

TEST(SmallApi, TypeRuleAttributeNamesItsRule)
{
    RegisterEngineApiImage();
    // The enumeration form stores the value's name as text; the string form below keeps whatever
    // text it is given.
    EXPECT_EQ(Utf8(TypeRuleAttribute(TypeRule::AllowSubclasses).ToString()), "AllowSubclasses");
    EXPECT_EQ(Utf8(TypeRuleAttribute(TypeRule::None).ToString()), "None");
    EXPECT_EQ(Utf8(TypeRuleAttribute(managed::String::FromUtf8("Custom")).ToString()), "Custom");
    // Through the managed constructor taking the enumeration value.
    const managed::Class* klass = managed::ClassOf<TypeRuleAttribute>();
    ASSERT_NE(klass, nullptr);
    Ref<TypeRuleAttribute> attribute = managed::New<TypeRuleAttribute>();
    const managed::Method* ctor = klass->FindMethod(".ctor", 1);
    ASSERT_NE(ctor, nullptr);
    Value result;
    Ref<managed::Exception> exception;
    // An enumeration argument is passed to the managed constructor as its underlying 32-bit
    // integer.
    const Value args[] = {Value::Int32(static_cast<int32_t>(TypeRule::AllowSubclasses))};
    // A managed exception would be handed back through the last argument, so the next line can
    // print its message.
    EXPECT_TRUE(ctor->Invoke(attribute.Get(), args, &result, &exception));
    EXPECT_EQ(exception.Get(), nullptr) << (exception.Get() ? exception->GetMessageUtf8() : "");
    EXPECT_EQ(Utf8(attribute->m_Rule), "AllowSubclasses");
}

TEST(SmallApi, ExitGUIExceptionHasTheExceptionResultCode)
{
    RegisterEngineApiImage();
    Ref<ExitGUIException> exit = managed::New<ExitGUIException>();
    // The literal is above the int32_t maximum and so is unsigned; the cast gives the negative
    // number -2146233088 that a signed result code holds.
    EXPECT_EQ(exit->GetHResult(), static_cast<int32_t>(0x80131500u));
    const managed::Class* klass = managed::ClassOf<ExitGUIException>();
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(klass->IsSubclassOf(managed::ClassOf<managed::Exception>(), false));
}

TEST(SmallApi, VelmoStringFormatIsTheRuntimesCompositeFormatting)
{
    RegisterEngineApiImage();
    // args only refers to its elements. Initialising the cases array directly with braces keeps
    // those elements alive as long as the array, so Case should stay an aggregate without a
    // constructor.
    struct Case
    {
        const char* format;
        std::initializer_list<Value> args;
        const char* expected;
    };
    // F1 keeps one decimal: 1.25 rounds away from zero to 1.3, negative zero loses its sign, and a
    // million gets no group separators. Arguments are chosen by index, so "{1}-{0}" swaps them.
    // Doubled braces stand for one literal brace, so "{{{0}}}" gives a brace, the value and a
    // brace.
    const Case cases[] = {
        {"({0:F1}, {1:F1}, {2:F1})", {Value::Float(1.25f), Value::Float(-0.0f), Value::Float(1e6f)},
         "(1.3, 0.0, 1000000.0)"},
        {"{0:F1}", {Value::Float(std::numeric_limits<float>::quiet_NaN())}, "NaN"},
        {"{1}-{0}", {Value::Int32(7), Value::FromObject(managed::String::FromUtf8("a"))}, "a-7"},
        {"{{{0}}}", {Value::Boolean(true)}, "{True}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(VelmoString::Format(c.format, c.args)), c.expected) << c.format;

    // The managed form reads an object array (boxed numbers format as numbers).
    Ref<managed::Array<Ref<managed::Object>>> args =
        managed::Array<Ref<managed::Object>>::Create({managed::Box(2.5f), managed::Box(3)});
    EXPECT_EQ(Utf8(VelmoString::Format(managed::String::FromUtf8("{0:F2}/{1}"), args)), "2.50/3");
    // A null argument array throws, and so does an index past the end: with one argument only {0}
    // is valid.
    EXPECT_THROW(VelmoString::Format(managed::String::FromUtf8("{0}"), nullptr), managed::ThrownException);
    EXPECT_THROW(VelmoString::Format("{1}", {Value::Int32(1)}), managed::ThrownException);
}

TEST(SmallApi, GenericStackIsLastInFirstOut)
{
    RegisterEngineApiImage();
    Ref<GenericStack> stack = managed::New<GenericStack>();
    EXPECT_EQ(stack->GetClass(), managed::ClassOf<GenericStack>());
    // Boxes are compared by pointer below, so the test shows that the same objects come back, not
    // merely equal numbers.
    Ref<managed::Object> a = managed::Box(1), b = managed::Box(2);
    stack->Push(a);
    stack->Push(b);
    EXPECT_EQ(stack->GetCount(), 2);
    EXPECT_EQ(stack->Peek().Get(), b.Get());
    EXPECT_EQ(stack->Pop().Get(), b.Get());
    EXPECT_EQ(stack->Pop().Get(), a.Get());
    // Both elements are gone by now; popping an empty stack throws a managed exception and does
    // not return null.
    EXPECT_THROW(stack->Pop(), managed::ThrownException);
}

TEST(SmallApi, ClassesAndLayoutsAreDeclared)
{
    RegisterEngineApiImage();
    managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* stack = image->FindClass("VelmoEngine", "GenericStack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetParent(), managed::ClassOf<managed::Stack>());
    for (const char* name : {"Resources", "TypeRuleAttribute", "ExitGUIException", "VelmoString",
                             "NotificationServices", "ControllerColliderHit"})
        EXPECT_NE(image->FindClass("VelmoEngine", name), nullptr) << name;
    EXPECT_EQ(image->FindClass("VelmoEngine", "CombineInstance")->GetRecordSize(), 72u);
    // Ties the declared record to the C++ struct, so a field added to only one of them is noticed.
    EXPECT_EQ(image->FindClass("VelmoEngine", "ContactPoint")->GetRecordSize(), sizeof(ContactPoint));
    // The form with only a path and the form with two parameters must both be declared.
    EXPECT_NE(image->FindClass("VelmoEngine", "Resources")->FindMethod("Load", 1), nullptr);
    EXPECT_NE(image->FindClass("VelmoEngine", "Resources")->FindMethod("Load", 2), nullptr);
}

} // namespace
