/*
 * Checks conversion of boxed values, text, enumerations and null to a requested class. The main
 * test is a table: a value and a target class go through a helper that reduces a result, a null or
 * a raised exception to one string, which is compared with the expected text. Since text can hide
 * differences in precision and identity, a second test compares unboxed values and object pointers
 * directly. The last test makes the same conversion through the method that the core library
 * declares.
 */
#include "Platform/Managed/Convert.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Reflection.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace managed;
using managed::testsupport::RaisedName;

namespace {

// The values leave gaps on purpose for the table: 2 has a name, while 7 has none and must convert
// to the enumeration all the same and print as its number.
enum class Colour : int32_t
{
    Red = 0,
    Green = 2,
};

const Class* ColourClass()
{
    // The static initialiser registers the class on the first call only; later calls return the
    // same pointer and do not declare Colour again.
    static const Class* klass = [] {
        Image& image = Image::Register("ConvertTests");
        return ClassBuilder<Colour>(image, "Tests", "Colour")
            .EnumValue("Red", Colour::Red)
            .EnumValue("Green", Colour::Green)
            .GetClass();
    }();
    return klass;
}

// Returns the base type so that text can stand beside boxed values in the table.
Ref<Object> Text(const char* s)
{
    return String::FromUtf8(s);
}

// "Class text" of a converted value ("null" for null), the text as the conversion to string itself writes it;
// or the exception's class.
std::string Outcome(const Ref<Object>& value, const Class* to)
{
    std::string described;
    // RaisedName gives an empty string when nothing was raised. The description is written from
    // inside the lambda because the result does not outlive it.
    const std::string raised = RaisedName([&] {
        Ref<Object> result = Convert::ChangeType(value, to);
        // Null has no class to name, so it is described before anything is dereferenced.
        if (!result.Get())
        {
            described = "null";
            return;
        }
        // A second conversion writes the value out, so expected texts depend on the conversion to
        // string as well. If this one raises, its exception becomes the outcome.
        Ref<Object> text = Convert::ChangeType(result, GetCoreClasses().string);
        described = result->GetClass()->GetFullName() + " " + static_cast<String*>(text.Get())->ToUtf8();
    });
    return raised.empty() ? described : raised;
}

TEST(ConvertTest, ChangeTypeBetweenBooleansNumbersEnumerationsAndText)
{
    const CoreClasses& c = GetCoreClasses();
    // Runs before the table is built, so the enumeration is already declared when Colour::Green is
    // boxed there.
    const Class* colour = ColourClass();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Ref<Object> value;
        const Class* to;
        const char* expected;
    };
    // Rounding comes before the range check: 2147483647.4 rounds to the largest Int32 and fits,
    // while 2147483647.5 rounds to the even 2147483648 and overflows. Ties go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4. Text is stricter than numbers: a boxed 2.5
    // rounds, but "1.5" as an Int32 is a format error. Well-formed digits that are too large
    // overflow instead, however long they are. Enumeration names match by case, so "green" fails
    // where "Green" succeeds.
    const Case cases[] = {
        {Box(3), c.single, "System.Single 3"},
        {Box(3), c.doubleType, "System.Double 3"},
        {Text("5"), c.int32, "System.Int32 5"},
        {Box(1.5f), c.string, "System.String 1.5"},
        {Box(0.1f), c.string, "System.String 0.1"},  // a Single's 7 digits, not its double's
        {Text("x"), c.int32, "System.FormatException"},
        {New<Object>(), c.int32, "System.InvalidCastException"},
        {New<Object>(), c.string, "System.InvalidCastException"},
        {nullptr, c.int32, "System.InvalidCastException"},
        {nullptr, c.string, "null"},
        // Numbers to integers: half to even, range checked after rounding.
        {Box(2.5f), c.int32, "System.Int32 2"},
        {Box(3.5), c.int32, "System.Int32 4"},
        {Box(-0.5f), c.int32, "System.Int32 0"},
        {Box(2147483647.4), c.int32, "System.Int32 2147483647"},
        {Box(2147483647.5), c.int32, "System.OverflowException"},
        {Box(1e10), c.int32, "System.OverflowException"},
        {Box(nan), c.int32, "System.OverflowException"},
        {Box(300), c.byte, "System.OverflowException"},
        {Box(-1), c.uint32, "System.OverflowException"},
        {Box(255), c.byte, "System.Byte 255"},
        // Text to numbers: white space around, a sign, nothing else.
        {Text(" 42 "), c.int64, "System.Int64 42"},
        {Text("-128"), c.sbyte, "System.SByte -128"},
        {Text("300"), c.byte, "System.OverflowException"},
        {Text("18446744073709551615"), c.uint64, "System.UInt64 18446744073709551615"},
        {Text("18446744073709551616"), c.uint64, "System.OverflowException"},
        {Text("4294967295"), c.uint32, "System.UInt32 4294967295"},
        {Text("99999999999999999999999999999999999999999"), c.int32, "System.OverflowException"},
        {Text("1.5"), c.int32, "System.FormatException"},
        {Text(""), c.int32, "System.FormatException"},
        {Text("-"), c.int32, "System.FormatException"},
        {Text("1.5"), c.single, "System.Single 1.5"},
        {Text("1e3"), c.doubleType, "System.Double 1000"},
        {Text("one"), c.doubleType, "System.FormatException"},
        // Booleans.
        {Box(true), c.int32, "System.Int32 1"},
        {Box(0), c.boolean, "System.Boolean False"},
        {Box(0.25f), c.boolean, "System.Boolean True"},
        {Text(" true "), c.boolean, "System.Boolean True"},
        {Text("yes"), c.boolean, "System.FormatException"},
        {Box(false), c.string, "System.String False"},
        // Enumerations: to and from their integers and names.
        {Box(2), colour, "Tests.Colour Green"},
        {Box(7), colour, "Tests.Colour 7"},
        {Box(Colour::Green), c.int32, "System.Int32 2"},
        {Box(Colour::Green), c.string, "System.String Green"},
        {Box(Colour::Green), c.single, "System.Single 2"},
        {Text("Green"), colour, "Tests.Colour Green"},
        {Text("2"), colour, "Tests.Colour Green"},
        {Text("green"), colour, "System.FormatException"},
        {Box(1.5f), colour, "System.InvalidCastException"},
        {Box(true), colour, "System.InvalidCastException"},
        // Characters: numbers only to and from the integers.
        {Box(u'A'), c.int32, "System.Int32 65"},
        {Box(66), c.char16, "System.Char B"},
        {Text("C"), c.char16, "System.Char C"},
        {Text("CD"), c.char16, "System.FormatException"},
        {Box(u'A'), c.single, "System.InvalidCastException"},
        {Box(1.0f), c.char16, "System.InvalidCastException"},
        {Box(-1), c.char16, "System.OverflowException"},
        // Anything to Object is itself.
        {Box(3), c.object, "System.Int32 3"},
    };
    for (const Case& k : cases)
    {
        // Names the source and target classes in a failure message, since the cases share one
        // assertion. A null value has no class to ask.
        SCOPED_TRACE(std::string(k.value.Get() ? k.value->GetClass()->GetFullName() : "null") + " to " +
                     k.to->GetFullName());
        EXPECT_EQ(Outcome(k.value, k.to), k.expected);
    }
}

TEST(ConvertTest, ResultsKeepTheirBitsAndAValueOfTheClassStaysItself)
{
    const CoreClasses& c = GetCoreClasses();
    EXPECT_EQ(Unbox<float>(Convert::ChangeType(Box(3), c.single)), 3.0f);
    // Parsing must give the same Single as the literal 0.1f, which a comparison of printed digits
    // could not prove.
    EXPECT_EQ(Unbox<float>(Convert::ChangeType(Text("0.1"), c.single)), 0.1f);
    // Widening keeps the Single's exact value, about 0.10000000149, and does not go through its
    // text, which would give the double nearest to 0.1.
    EXPECT_EQ(Unbox<double>(Convert::ChangeType(Box(0.1f), c.doubleType)), static_cast<double>(0.1f));
    EXPECT_EQ(Unbox<int32_t>(Convert::ChangeType(Text("5"), c.int32)), 5);
    Ref<Object> five = Box(5);
    // Equal pointers show that no new box is made when the value already has the target class.
    // Callers can therefore receive the object they passed in.
    EXPECT_EQ(Convert::ChangeType(five, c.int32).Get(), five.Get());
    Ref<Object> text = Text("x");
    EXPECT_EQ(Convert::ChangeType(text, c.string).Get(), text.Get());
    // A missing target class is an argument error, unlike a null value, whose outcome depends on
    // the target: null for String, an invalid cast for Int32.
    EXPECT_EQ(RaisedName([&] { Convert::ChangeType(five, nullptr); }), "System.ArgumentNullException");
}

TEST(ConvertTest, TheCoreLibraryDeclaresConvertForManagedCallers)
{
    Class* convert = FindClassBySimpleName(*GetCoreClasses().object->GetImage(), "Convert");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->GetFullName(), "System.Convert");
    // Found by name, by its two parameters and as a static method, which is why the call below
    // passes no instance.
    const Method* changeType = convert->FindMethod("ChangeType", 2, kMethodStaticOnly);
    ASSERT_NE(changeType, nullptr);
    // The order is value, then type. The target is passed as a managed type object here, not as
    // the Class pointer the C++ function takes.
    const Value args[] = {Value::FromObject(Box(3)), Value::FromObject(TypeOf<float>())};
    // Raises on failure, so no success flag or exception output has to be checked; the converted
    // value comes back boxed in the result's object.
    const Value result = changeType->InvokeOrRaise(nullptr, args);
    EXPECT_EQ(Unbox<float>(result.object), 3.0f);
}

} // namespace
