/*
 * Checks how values are boxed into managed objects and taken out again, then how boxes behave as
 * keys, list items and format arguments. Point brings its own Equals, GetHashCode and ToString,
 * while Span brings none and falls back on its declared fields, so running both through the same
 * calls covers both paths. DeclareLane must run before a Lane, Point or Span is boxed, because
 * boxing looks up the declared class. Unbox answers a mismatch with an empty optional, whereas
 * UnboxChecked raises, and Raised turns that exception into text for comparison.
 */
#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include "Platform/Managed/Tests/ErrorCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

using namespace managed;

namespace {
// The underlying type is fixed as int32_t, which is what lets a boxed Lane unbox as int32_t and a
// boxed 1 unbox as Lane::Left.
enum class Lane : int32_t
{
    Left = 1,
    Right = 2,
};

// A record declaring its own Equals (exact, NaN equal to NaN), hash (the bit patterns) and text.
struct Point
{
    float x = 0, y = 0;
    bool Equals(const Point& o) const { return Same(x, o.x) && Same(y, o.y); }
    // Shifting y before the xor makes the order of the coordinates count. With 1.0f as 0x3F800000
    // and 2.0f as 0x40000000, (1, 2) hashes to 0x3F800000, since the shift pushes y's only set bit
    // out, and (2, 1) hashes to 0xBE000000.
    int32_t GetHashCode() const { return Bits(x) ^ (Bits(y) << 2); }
    Ref<String> ToString() const
    {
        // The F1 in the text fixes one decimal, so (1, 2) always reads "(1.0, 2.0)" whatever
        // format the caller asked for.
        const Value args[] = {Value::Float(x), Value::Float(y)};
        return Format(String::FromUtf8("({0:F1}, {1:F1})").Get(), args);
    }
    // NaN never equals itself under ==, so the second test is needed for two NaN coordinates to
    // match. The == also makes 0 and -0 equal.
    static bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    static int32_t Bits(float f)
    {
        int32_t b;
        // Copying the bytes reads the bit pattern without converting the number or breaking the
        // aliasing rules.
        std::memcpy(&b, &f, 4);
        return b;
    }
};
// A record declaring none of them: compared and hashed field by field, its text its class's name.
struct Span
{
    int32_t from = 0;
    float length = 0;
    // An object field lets the tests see that field by field equality compares objects by content:
    // two separate strings "t" match, a string and a boxed 1 do not.
    Ref<Object> tag;
};
// Never given to a ClassBuilder, so that boxing it takes the error path.
struct Undeclared
{
    int32_t v = 0;
};

// Declares Point and Span as well as Lane. The function-local static makes the declarations happen
// once, however many tests call this.
void DeclareLane()
{
    static const bool declared = [] {
        Image& image = Image::Register("BoxTests");
        ClassBuilder<Lane>(image, "Game", "Lane").EnumValue("Left", Lane::Left);
        ClassBuilder<Point>(image, "Game", "Point").Field<&Point::x>("x").Field<&Point::y>("y");
        ClassBuilder<Span>(image, "Game", "Span")
            .Field<&Span::from>("from")
            .Field<&Span::length>("length")
            .Field<&Span::tag>("tag");
        return true;
    }();
    (void)declared;
}

// A null string becomes "<null>", so a failed Format shows up as a plain mismatch instead of a
// null dereference.
std::string Text(const Ref<String>& s)
{
    return s.Get() ? s->ToUtf8() : "<null>";
}

std::string FormatOne(const char* format, Value arg)
{
    const Value args[] = {arg};
    return Text(Format(String::FromUtf8(format).Get(), args));
}

// The exception f raises, as "Class: message" ("" when none).
template <class F>
std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const ThrownException& e)
    {
        return e.GetException()->GetClass()->GetFullName() + ": " + e.GetException()->GetMessageUtf8();
    }
    return "";
}
} // namespace

TEST(ManagedBox, EachKindHasItsCorlibClassAndUnboxesOnlyAsItself)
{
    DeclareLane();
    const CoreClasses& core = GetCoreClasses();
    EXPECT_EQ(Box(true)->GetClass(), core.boolean);
    EXPECT_EQ(Box(uint8_t(7))->GetClass(), core.byte);
    EXPECT_EQ(Box(7)->GetClass(), core.int32);
    // 1 << 40 does not fit in 32 bits, so a box that narrowed its value would fail the round trip
    // below.
    EXPECT_EQ(Box(int64_t(1) << 40)->GetClass(), core.int64);
    EXPECT_EQ(Box(2.5f)->GetClass(), core.single);
    EXPECT_EQ(Box(2.7)->GetClass(), core.doubleType);
    EXPECT_EQ(Box(Lane::Right)->GetClass()->GetFullName(), "Game.Lane");

    EXPECT_EQ(Unbox<int32_t>(Box(7)), 7);
    EXPECT_EQ(Unbox<int64_t>(Box(int64_t(1) << 40)), int64_t(1) << 40);
    // 200 is above the signed byte range, so it would come back negative if the byte were treated
    // as signed.
    EXPECT_EQ(Unbox<uint8_t>(Box(uint8_t(200))), 200);
    EXPECT_EQ(Unbox<double>(Box(2.7)), 2.7);
    EXPECT_EQ(Unbox<bool>(Box(true)), true);
    EXPECT_EQ(Unbox<Lane>(Box(Lane::Right)), Lane::Right);
    // An enum and its underlying type unbox as each other, as the class library allows.
    EXPECT_EQ(Unbox<int32_t>(Box(Lane::Right)), 2);
    EXPECT_EQ(Unbox<Lane>(Box(1)), Lane::Left);
    // Another kind, a non-box and null give nothing.
    EXPECT_FALSE(Unbox<int32_t>(Box(2.7)).has_value());
    // Unboxing does not convert between numbers, not even from double to float.
    EXPECT_FALSE(Unbox<float>(Box(2.7)).has_value());
    EXPECT_FALSE(Unbox<int32_t>(String::FromUtf8("7")).has_value());
    EXPECT_FALSE(Unbox<int32_t>(static_cast<const Object*>(nullptr)).has_value());
}

TEST(ManagedBox, HashtableHoldsNumbersAndStringsAndFindsBoxedKeysByValue)
{
    Ref<Hashtable> table = New<Hashtable>();
    table->Set(String::FromUtf8("name"), String::FromUtf8("Tower"));
    table->Set(String::FromUtf8("range"), Box(4.5));
    table->Set(String::FromUtf8("cost"), Box(120));
    table->Set(Box(3), String::FromUtf8("third"));
    EXPECT_EQ(table->GetCount(), 4);
    EXPECT_EQ(Unbox<double>(table->Get(String::FromUtf8("range"))), 4.5);
    EXPECT_EQ(Unbox<int32_t>(table->Get(String::FromUtf8("cost"))), 120);
    Ref<Object> name = table->Get(String::FromUtf8("name"));
    // The static_cast below relies on this check: the table hands back a plain Object, and the
    // test stops here if it is not a String.
    ASSERT_NE(dynamic_cast<String*>(name.Get()), nullptr);
    EXPECT_EQ(static_cast<String*>(name.Get())->ToUtf8(), "Tower");
    // Boxed keys compare by value and class: another box of 3 finds it, a boxed 3.0 or 3L does not.
    EXPECT_TRUE(table->ContainsKey(Box(3)));
    EXPECT_FALSE(table->ContainsKey(Box(3.0)));
    EXPECT_FALSE(table->ContainsKey(Box(int64_t(3))));

    // Contains and IndexOf are given fresh boxes, so they can only succeed by comparing value and
    // class, not addresses.
    Ref<ArrayList> list = New<ArrayList>();
    list->Add(Box(1));
    list->Add(String::FromUtf8("two"));
    list->Add(Box(3.0f));
    EXPECT_TRUE(list->Contains(Box(3.0f)));
    EXPECT_EQ(list->IndexOf(Box(1)), 0);
    EXPECT_EQ(Unbox<float>(list->GetItem(2)), 3.0f);
}

TEST(ManagedBox, RecordsAndCharactersBoxAsCopiesOfTheirOwnClass)
{
    DeclareLane();
    Point p{1.5f, 2.0f};
    Ref<Object> box = Box(p);
    ASSERT_NE(box.Get(), nullptr);
    EXPECT_EQ(box->GetClass(), ClassOf<Point>());
    p.x = 9.0f;  // the box holds a copy
    EXPECT_EQ(Unbox<Point>(box)->x, 1.5f);
    // In place, a change reaches the box and not the unboxed copies.
    GetBoxedRecord<Point>(box.Get())->y = 5.0f;
    EXPECT_EQ(Unbox<Point>(box)->y, 5.0f);
    // Asking for another record class gives null rather than a pointer to bytes of the wrong
    // layout.
    EXPECT_EQ(GetBoxedRecord<Span>(box.Get()), nullptr);
    EXPECT_FALSE(Unbox<Span>(box).has_value());
    EXPECT_FALSE(Unbox<float>(box).has_value());

    Ref<Object> c = Box(u'x');
    EXPECT_EQ(c->GetClass(), GetCoreClasses().char16);
    EXPECT_EQ(Unbox<char16_t>(c), u'x');
    // The code of 'x' is 120, yet a boxed character and a boxed integer do not unbox as each other
    // in either direction, unlike an enum and its underlying type.
    EXPECT_FALSE(Unbox<int32_t>(c).has_value());
    EXPECT_FALSE(Unbox<char16_t>(Box(120)).has_value());

    // A record of an undeclared type is reported and gives null.
    managedtest::g_Errors.clear();
    SetErrorHandler(&managedtest::CaptureError);
    EXPECT_EQ(Box(Undeclared{3}).Get(), nullptr);
    // Calls BoxRecord directly with a class that exists but is a scalar, which reaches the second
    // report: the class is known but is not a record.
    EXPECT_EQ(BoxRecord(ClassOf<int32_t>(), &p).Get(), nullptr);
    SetErrorHandler(nullptr);
    EXPECT_EQ(managedtest::g_Errors,
              (std::vector<std::string>{"Box: the record's type is not declared", "Box: System.Int32 is not a record class"}));
}

TEST(ManagedBox, UnboxingToAnotherClassOrNullRaises)
{
    DeclareLane();
    struct Case
    {
        const char* name;
        // Each row carries its own action because the target type is a template argument and
        // cannot be plain data.
        std::function<void()> unbox;
        // The class and message expected from Raised; empty means the action must finish without
        // raising.
        std::string raised;
    };
    const Case cases[] = {
        {"record as another record", [] { UnboxChecked<Span>(Box(Point{1, 2})); },
         "System.InvalidCastException: Specified cast is not valid: Game.Point is not a Game.Span"},
        {"record as a scalar", [] { UnboxChecked<float>(Box(Point{1, 2})); },
         "System.InvalidCastException: Specified cast is not valid: Game.Point is not a System.Single"},
        {"character as an integer", [] { UnboxChecked<int32_t>(Box(u'a')); },
         "System.InvalidCastException: Specified cast is not valid: System.Char is not a System.Int32"},
        {"string as a record", [] { UnboxChecked<Point>(String::FromUtf8("p")); },
         "System.InvalidCastException: Specified cast is not valid: System.String is not a Game.Point"},
        {"null", [] { UnboxChecked<Point>(Ref<Object>()); },
         "System.NullReferenceException: Object reference not set to an instance of an object"},
        {"the same class", [] { EXPECT_EQ(UnboxChecked<char16_t>(Box(u'a')), u'a'); }, ""},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to a failure, since the rows share the same check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(c.unbox), c.raised);
    }
}

TEST(ManagedBox, BoxesCompareAndHashThroughTheRecordsEquals)
{
    DeclareLane();
    const float nan = std::nanf("");
    Ref<Object> tag = String::FromUtf8("t");
    struct Case
    {
        const char* name;
        Ref<Object> a, b;
        bool equal;
        // Kept apart from equal because neither follows from the other in this table: a boxed 'a'
        // and a boxed 97 hash alike but differ in class.
        bool sameHash;
    };
    // The rows with 0 and -0 show the two paths. Point hashes bit patterns, and -0.0f has the sign
    // bit set, so its hashes differ; Span's field by field hash gives both zeros the same result.
    const Case cases[] = {
        {"equal points", Box(Point{1, 2}), Box(Point{1, 2}), true, true},
        {"NaN equals NaN", Box(Point{nan, 0}), Box(Point{nan, 0}), true, true},
        {"0 and -0: equal, hashes differ", Box(Point{0, 0}), Box(Point{-0.0f, 0}), true, false},
        {"another value", Box(Point{1, 2}), Box(Point{2, 1}), false, false},
        {"another record class", Box(Point{1, 2}), Box(Span{1, 2}), false, false},
        {"null", Box(Point{1, 2}), nullptr, false, false},
        {"field by field", Box(Span{1, 2.5f, tag}), Box(Span{1, 2.5f, String::FromUtf8("t")}), true, true},
        {"field by field, 0 and -0", Box(Span{1, 0.0f}), Box(Span{1, -0.0f}), true, true},
        {"field by field, NaN", Box(Span{1, nan}), Box(Span{1, nan}), true, true},
        {"field by field, another object", Box(Span{1, 2, tag}), Box(Span{1, 2, Box(1)}), false, false},
        {"characters", Box(u'a'), Box(u'a'), true, true},
        {"character and its code", Box(u'a'), Box(97), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectsEqual(c.a.Get(), c.b.Get()), c.equal);
        // The row with a null second operand checks equality only, as there is no box to hash.
        if (c.b.Get())
            EXPECT_EQ(BoxHash(c.a.Get()) == BoxHash(c.b.Get()), c.sameHash);
    }
    // A box passes on the record's own hash unchanged, only reinterpreted from signed to unsigned.
    EXPECT_EQ(BoxHash(Box(Point{0, 1}).Get()), static_cast<uint32_t>(Point{0, 1}.GetHashCode()));
}

TEST(ManagedBox, FormattingUsesTheRecordsToString)
{
    DeclareLane();
    Point p{1, 2};
    EXPECT_EQ(FormatOne("{0}", Value::FromObject(Box(p))), "(1.0, 2.0)");
    // The F3 has no effect, because the record's ToString takes no format and writes one decimal.
    EXPECT_EQ(FormatOne("at {0:F3}", Value::FromObject(Box(p))), "at (1.0, 2.0)");
    // A record passed by address, without a box, must give the same text as the boxed one.
    EXPECT_EQ(FormatOne("{0}", Value::Record(&p, ClassOf<Point>())), "(1.0, 2.0)");
    EXPECT_EQ(FormatOne("{0}", Value::FromObject(Box(Span{}))), "Game.Span");
    EXPECT_EQ(FormatOne("[{0}]", Value::FromObject(Box(u'x'))), "[x]");
    // A width of 3 aligns to the right, so the single character gets two spaces before it.
    EXPECT_EQ(FormatOne("[{0,3}]", Value::FromObject(Box(u'x'))), "[  x]");
}

TEST(ManagedBox, CollectionsCompareAndHashRecordsByTheirEquality)
{
    DeclareLane();
    // A list finds a record equal by Equals though its bytes differ.
    Ref<List<Point>> list = New<List<Point>>();
    list->Add(Point{0, 1});
    EXPECT_EQ(list->IndexOf(Point{-0.0f, 1}), 0);
    EXPECT_TRUE(list->Contains(Point{0, 1}));
    EXPECT_FALSE(list->Contains(Point{1, 0}));

    using Points = EqualityComparer<Point>;
    using Spans = EqualityComparer<Span>;
    EXPECT_TRUE(Points::Equals(Point{0, 1}, Point{-0.0f, 1}));
    EXPECT_EQ(Points::GetHashCode(Point{0, 1}), (Point{0, 1}.GetHashCode()));
    EXPECT_TRUE(Spans::Equals(Span{2, 0.0f}, Span{2, -0.0f}));
    EXPECT_EQ(Spans::GetHashCode(Span{2, 0.0f}), Spans::GetHashCode(Span{2, -0.0f}));
    // With Ref<Object> as the type, two separate boxes are compared by the records inside them,
    // not by address.
    EXPECT_TRUE(EqualityComparer<Ref<Object>>::Equals(Box(Point{1, 2}), Box(Point{1, 2})));

    Ref<Dictionary<Point, int32_t>> byPoint = New<Dictionary<Point, int32_t>>();
    byPoint->Add(Point{1, 2}, 12);
    // Set adds a key that is missing, whereas Add refuses one that is present, as the repeated (1,
    // 2) below shows.
    byPoint->Set(Point{3, 4}, 34);
    EXPECT_EQ(byPoint->Get(Point{1, 2}), 12);
    EXPECT_TRUE(byPoint->ContainsKey(Point{3, 4}));
    EXPECT_FALSE(byPoint->ContainsKey(Point{2, 1}));
    EXPECT_EQ(Raised([&] { byPoint->Add(Point{1, 2}, 0); }),
              "System.ArgumentException: An element with the same key already exists.");

    Ref<Dictionary<Span, int32_t>> bySpan = New<Dictionary<Span, int32_t>>();
    bySpan->Add(Span{1, 0.0f}, 1);
    // Finding the key needs both halves to agree: -0.0f must hash like 0.0f to be looked for in
    // the right place, and then compare equal.
    EXPECT_TRUE(bySpan->ContainsKey(Span{1, -0.0f}));

    Ref<Hashtable> table = New<Hashtable>();
    table->Set(Box(Point{1, 2}), String::FromUtf8("a"));
    table->Set(Box(u'k'), Box(7));
    // Get answers a plain Object, so the cast gives null for a value of another class, and Text
    // would then show "<null>".
    EXPECT_EQ(Text(Ref<String>(dynamic_cast<String*>(table->Get(Box(Point{1, 2})).Get()))), "a");
    EXPECT_EQ(table->Get(Box(Point{2, 1})).Get(), nullptr);
    EXPECT_EQ(Unbox<int32_t>(table->Get(Box(u'k'))), 7);
    // The integer has the same numeric value as the character key, but its class differs, so it is
    // not found.
    EXPECT_FALSE(table->ContainsKey(Box(int32_t(u'k'))));
}
