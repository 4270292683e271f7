/*
 * Checks the managed string builder from two sides: by direct C++ calls, and through the methods
 * its class declares for scripts. The direct tests follow the contents through chains of edits,
 * then run a table of bad arguments that must raise and leave the text alone. The last test finds
 * the Append overloads by parameter class and invokes them with Value arguments, where a failure
 * arrives in an exception slot instead.
 */
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/StringBuilder.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"
#include "Platform/Managed/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace managed;

namespace {

using testsupport::RaisedName;

// The overloads share one name, so they are told apart by comparing parameter classes by pointer.
// Gives null when none fits.
const Method* FindAppend(const Class* klass, std::initializer_list<const Class*> parameters)
{
    for (const Method& m : klass->GetMethods())
    {
        // The count is compared first, which keeps the index passed to GetParameterClass below
        // within the method's parameters.
        if (m.GetName() != "Append" || m.GetParameterCount() != static_cast<int>(parameters.size()))
            continue;
        int i = 0;
        bool fits = true;
        for (const Class* p : parameters)
            fits = fits && m.GetParameterClass(i++) == p;
        if (fits)
            return &m;
    }
    return nullptr;
}

} // namespace

TEST(ManagedStringBuilder, AppendsTextCharactersAndNumbers)
{
    Ref<StringBuilder> builder = New<StringBuilder>();
    Ref<String> word = String::FromUtf16(u"hello world");
    EXPECT_EQ(builder->Append(word).Get(), builder.Get()); // appends answer the builder
    // A null string appends nothing, and a null with start 0 and count 0 is accepted as well; only
    // a non-zero count on null raises.
    builder->Append(u'|')->Append(word, 6, 5)->Append(Ref<String>())->Append(nullptr, 0, 0);
    // Three repeated dashes plus the minus sign of INT32_MIN give the four dashes in the expected
    // text. A repeat count of 0 adds nothing.
    builder->Append(u'-', 3)->Append(u'x', 0)->Append(INT32_MIN)->Append(u' ')->Append(0)->Append(u' ');
    builder->Append(0.1f)->Append(u' ')->Append(-2.5f)->Append(u' ')->Append(1e-5f)->Append(u"\u00E9\U0001F600");
    EXPECT_EQ(builder->GetChars(), u"hello world|world----2147483648 0 0.1 -2.5 1E-05\u00E9\U0001F600");
    // Length counts UTF-16 units, so the last character, written as a surrogate pair, counts as
    // two.
    EXPECT_EQ(builder->get_Length(), static_cast<int32_t>(builder->GetChars().size()));
    Ref<String> text = builder->ToString();
    builder->Append(u'!');
    EXPECT_EQ(text->GetLength(), builder->GetChars().size() - 1); // the string is a copy
    EXPECT_EQ(builder->ToString(6, 5)->GetChars(), u"world");
    EXPECT_EQ(New<StringBuilder>(u"seed")->Append(u'!')->ToString()->GetChars(), u"seed!");
}

TEST(ManagedStringBuilder, LengthIndexerRemoveAndClearEditInPlace)
{
    Ref<StringBuilder> builder = New<StringBuilder>(u"one two ");
    // The last space of a line becomes its break.
    builder->set_Chars(builder->get_Length() - 1, u'\n');
    EXPECT_EQ(builder->get_Chars(3), u' ');
    EXPECT_EQ(builder->GetChars(), u"one two\n");
    // Takes four units from index 3, the space and "two", and leaves the line break in place.
    builder->Remove(3, 4);
    EXPECT_EQ(builder->GetChars(), u"one\n");
    builder->set_Length(2);
    EXPECT_EQ(builder->GetChars(), u"on");
    builder->set_Length(4);
    // Growing pads with zero characters. The explicit length 4 is needed because a string made
    // from the literal alone would end at the first zero.
    EXPECT_EQ(builder->GetChars(), std::u16string(u"on\0\0", 4));
    builder->Clear()->Append(u"again");
    EXPECT_EQ(builder->ToString()->GetChars(), u"again");
    // An index equal to the length, here 5, is valid as long as the count is 0.
    EXPECT_EQ(builder->Remove(5, 0)->ToString(5, 0)->GetChars(), u"");
}

TEST(ManagedStringBuilder, BadIndicesAndRangesRaiseAndChangeNothing)
{
    Ref<StringBuilder> builder = New<StringBuilder>(u"abcd");
    Ref<String> word = String::FromUtf16(u"xyz");
    const char* outOfRange = "System.ArgumentOutOfRangeException";
    struct Case { const char* what; std::function<void()> call; const char* raised; };
    // The huge counts guard the range check itself: 1 + INT32_MAX does not fit in 32 bits, so a
    // check that added start and count could wrap and let them through. A bad read raises a
    // different exception from a bad write at the same index.
    const Case cases[] = {
        {"null with a count", [&] { builder->Append(nullptr, 0, 1); }, "System.ArgumentNullException"},
        {"negative start", [&] { builder->Append(word, -1, 1); }, outOfRange},
        {"negative count", [&] { builder->Append(word, 0, -1); }, outOfRange},
        {"past the string", [&] { builder->Append(word, 2, 2); }, outOfRange},
        {"huge count", [&] { builder->Append(word, 1, INT32_MAX); }, outOfRange},
        {"negative repeat", [&] { builder->Append(u'x', -1); }, outOfRange},
        {"negative length", [&] { builder->set_Length(-1); }, outOfRange},
        {"read before", [&] { builder->get_Chars(-1); }, "System.IndexOutOfRangeException"},
        {"read past", [&] { builder->get_Chars(4); }, "System.IndexOutOfRangeException"},
        {"write past", [&] { builder->set_Chars(4, u'x'); }, outOfRange},
        {"write before", [&] { builder->set_Chars(-1, u'x'); }, outOfRange},
        {"remove past", [&] { builder->Remove(2, 3); }, outOfRange},
        {"remove negative", [&] { builder->Remove(-1, 1); }, outOfRange},
        {"remove huge", [&] { builder->Remove(1, INT32_MAX); }, outOfRange},
        {"text past", [&] { builder->ToString(3, 2); }, outOfRange},
        {"text negative", [&] { builder->ToString(0, -1); }, outOfRange},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RaisedName(c.call), c.raised) << c.what;
        // All rows share one builder, so its text is compared after each call and a change is
        // pinned to the row that made it.
        EXPECT_EQ(builder->GetChars(), u"abcd") << c.what;
    }
}

TEST(ManagedStringBuilder, IsDeclaredForScripts)
{
    Class* klass = Image::Find("mscorlib")->FindClass("System.Text", "StringBuilder");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, ClassOf<StringBuilder>());
    Ref<Object> created = klass->CreateInstance();
    ASSERT_TRUE(created);
    const CoreClasses& core = GetCoreClasses();
    const Method* appendText = FindAppend(klass, {core.string});
    const Method* appendChar = FindAppend(klass, {core.char16});
    const Method* appendInt = FindAppend(klass, {core.int32});
    const Method* appendRange = FindAppend(klass, {core.string, core.int32, core.int32});
    ASSERT_TRUE(appendText && appendChar && appendInt && appendRange);
    const Value text[] = {Value::FromObject(String::FromUtf16(u"ab"))};
    Value result;
    ASSERT_TRUE(appendText->Invoke(created.Get(), text, &result));
    EXPECT_EQ(result.object.Get(), created.Get());
    // The same Int32 value goes to two overloads: the character one appends 65 as "A", the integer
    // one as the digits "65". After "ab" this makes "abA65".
    const Value number[] = {Value::Int32(65)};
    ASSERT_TRUE(appendChar->Invoke(created.Get(), number));
    ASSERT_TRUE(appendInt->Invoke(created.Get(), number));
    EXPECT_EQ(static_cast<StringBuilder*>(created.Get())->GetChars(), u"abA65");

    // A bad range is the caller's exception, not a crash or a report.
    const Value range[] = {Value(), Value::Int32(0), Value::Int32(1)};
    Ref<Exception> raised;
    EXPECT_FALSE(appendRange->Invoke(created.Get(), range, nullptr, &raised));
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->GetClass()->GetFullName(), "System.ArgumentNullException");

    const Method* length = klass->FindMethod("get_Length", 0, 1);
    ASSERT_NE(length, nullptr);
    ASSERT_TRUE(length->Invoke(created.Get(), {}, &result));
    // Still the 5 units of "abA65", so the failed range append added nothing.
    EXPECT_EQ(result.int32, 5);
}
