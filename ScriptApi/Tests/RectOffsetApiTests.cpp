// RectOffset's sides and sums and GUIUtility's copy buffer: the managed members hand their receiver and values to
// the engine's rows and are declared as properties.
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Testing/CallByName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;
using managed::Value;

namespace rect_offset_api_tests {

namespace ec = EngineCall;

// The fake engine: four sides per receiver, the calls in order.
std::vector<std::string> s_Calls;
// One array serves all receivers, indexed as the registrations below number the sides: 0 left, 1
// right, 2 top, 3 bottom. SetUp does not clear it, so a test must set a side before it reads it.
int32_t s_Sides[4];
// The object that came with the last call that records one; the two sums do not touch it.
const managed::Object* s_Receiver = nullptr;
std::u16string s_Buffer;

// The side is a template parameter so that each instance is a plain function with its own number,
// which can be registered without a capture.
template <int Side>
void Set(managed::Object* self, int32_t value)
{
    s_Receiver = self;
    s_Calls.push_back("set " + std::to_string(Side) + " " + std::to_string(value));
    s_Sides[Side] = value;
}
template <int Side>
int32_t Get(managed::Object* self)
{
    s_Receiver = self;
    s_Calls.push_back("get " + std::to_string(Side));
    return s_Sides[Side];
}

class RectOffsetApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        // The log is shared by the tests and compared as a whole at their end, so it must start
        // empty.
        s_Calls.clear();
        s_Receiver = nullptr;
        // The unary + turns a lambda without captures into a plain function pointer, the form in
        // which the named fakes are registered as well.
        ec::RegisterEngineCall(ec::RectOffset_Init, +[](managed::Object* self) {
            s_Receiver = self;
            s_Calls.push_back("init");
        });
        ec::RegisterEngineCall(ec::RectOffset_set_left, &Set<0>);
        ec::RegisterEngineCall(ec::RectOffset_set_right, &Set<1>);
        ec::RegisterEngineCall(ec::RectOffset_set_top, &Set<2>);
        ec::RegisterEngineCall(ec::RectOffset_set_bottom, &Set<3>);
        ec::RegisterEngineCall(ec::RectOffset_get_left, &Get<0>);
        ec::RegisterEngineCall(ec::RectOffset_get_right, &Get<1>);
        ec::RegisterEngineCall(ec::RectOffset_get_top, &Get<2>);
        ec::RegisterEngineCall(ec::RectOffset_get_bottom, &Get<3>);
        ec::RegisterEngineCall(ec::RectOffset_get_horizontal, +[](managed::Object*) {
            s_Calls.push_back("horizontal");
            return s_Sides[0] + s_Sides[1];
        });
        ec::RegisterEngineCall(ec::RectOffset_get_vertical, +[](managed::Object*) {
            s_Calls.push_back("vertical");
            return s_Sides[2] + s_Sides[3];
        });
        ec::RegisterEngineCall(ec::GUIUtility_get_systemCopyBuffer, +[]() {
            s_Calls.push_back("get buffer");
            // Builds a new managed string from the stored characters on each read, so the buffer
            // itself holds no managed object.
            return managed::String::FromUtf16(s_Buffer);
        });
        ec::RegisterEngineCall(ec::GUIUtility_set_systemCopyBuffer, +[](const managed::String* value) {
            // Null leaves an empty buffer just as an empty string would; only the log entry tells
            // the two apart.
            s_Calls.push_back(value ? "set buffer" : "set buffer null");
            s_Buffer = value ? std::u16string(value->GetChars()) : std::u16string();
        });
    }
};

// Through the declared properties, as scripts reach them.
TEST_F(RectOffsetApiTest, SidesAndSumsGoThroughTheEngineAsDeclaredProperties)
{
    Ref<RectOffset> offset = RectOffset::Create();  // constructed as `new RectOffset()`
    // Creating the object must already have called the engine's init with the new object as
    // receiver.
    EXPECT_EQ(s_Receiver, offset.Get());
    const managed::Class* klass = offset->GetClass();
    const Value self = Value::FromObject(offset);
    const struct
    {
        const char* side;
        // The negative value shows that the number passes through unchanged in both directions.
        int32_t value;
    } sides[] = {{"left", 3}, {"right", 4}, {"top", -5}, {"bottom", 7}};
    for (const auto& s : sides)
    {
        const managed::Property* property = klass->FindProperty(s.side);
        ASSERT_NE(property, nullptr) << s.side;
        ASSERT_NE(property->GetSetter(), nullptr) << s.side;
        const Value value[] = {Value::Int32(s.value)};
        // The setter gets the receiver as an object pointer, while the getter below is called by
        // its name with the receiver in a Value, so both ways are used.
        EXPECT_TRUE(property->GetSetter()->Invoke(offset.Get(), value));
        const Value got = managed::testing::CallOn(klass, self, property->GetGetter()->GetName(), {});
        EXPECT_EQ(got.int32, s.value) << s.side;
        EXPECT_EQ(s_Receiver, offset.Get());
    }
    for (const char* sum : {"horizontal", "vertical"})
    {
        const managed::Property* property = klass->FindProperty(sum);
        ASSERT_NE(property, nullptr) << sum;
        // The sums are derived from the sides and can only be read, so a setter must not be
        // declared.
        EXPECT_EQ(property->GetSetter(), nullptr) << sum;
    }
    // 3 + 4 = 7 across and -5 + 7 = 2 down, added up by the fake engine from the sides set above.
    EXPECT_EQ(offset->get_horizontal(), 7);
    EXPECT_EQ(offset->get_vertical(), 2);
    // Comparing the whole log shows that each access reaches the engine exactly once and in order;
    // a cached side or a sum formed from the getters would change the list.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"init", "set 0 3", "get 0", "set 1 4", "get 1", "set 2 -5", "get 2", "set 3 7",
                                                 "get 3", "horizontal", "vertical"}));
}

TEST_F(RectOffsetApiTest, CopyBufferIsAStaticPropertyOfGUIUtility)
{
    const managed::Class* utility = managed::Image::Find(kEngineApiImageName)->FindClass("VelmoEngine", "GUIUtility");
    ASSERT_NE(utility, nullptr);
    const managed::Property* buffer = utility->FindProperty("systemCopyBuffer");
    ASSERT_NE(buffer, nullptr);
    // Both accessors are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(buffer->GetGetter() && buffer->GetSetter());
    EXPECT_TRUE(buffer->GetGetter()->IsStatic());
    EXPECT_EQ(buffer->GetGetter()->GetReturnClass(), managed::GetCoreClasses().string);

    const Value text[] = {Value::FromObject(managed::String::FromUtf8("copied \xE2\x82\xAC"))};
    // The property is static, so it is invoked with a null receiver.
    EXPECT_TRUE(buffer->GetSetter()->Invoke(nullptr, text));
    // The three UTF-8 bytes at the end become one UTF-16 unit in the buffer and must come back as
    // the same three bytes.
    EXPECT_EQ(GUIUtility::get_systemCopyBuffer()->ToUtf8(), "copied \xE2\x82\xAC");
    // Null has to reach the engine as null and not as an empty string, which the last log entry
    // confirms.
    GUIUtility::set_systemCopyBuffer(nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"set buffer", "get buffer", "set buffer null"}));
}

} // namespace rect_offset_api_tests
