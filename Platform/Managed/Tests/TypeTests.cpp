/*
 * Registers a handful of small classes through ClassBuilder and then checks what the runtime
 * reports about them: type objects, attributes, fields, properties, events, enum values and
 * overrides. Declare does the registration once and hands out the resulting Class pointers, which
 * the tests use as keys for their lookups. The fixture makes sure this has happened before a test
 * body runs. Refused operations do not throw here; they are counted through g_Errors.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

// Attribute classes as the engine API declares them.
struct RequireThing : Attribute
{
    // Registered below as reflected fields through member pointers. Either may be null: the
    // instance put on Part fills the first and leaves the second empty.
    Ref<Type> m_Type0, m_Type1;
    RequireThing() = default;
    RequireThing(Ref<Type> a, Ref<Type> b) : m_Type0(std::move(a)), m_Type1(std::move(b)) {}
};
struct DisallowMany : Attribute
{
};
struct KeepField : Attribute
{
};
// The C++ base must match the Parent<KeepField>() given at registration. A lookup for KeepField is
// expected to find an instance of this class too.
struct KeepFieldStrongly : KeepField
{
};
struct HideField : Attribute
{
};
struct NotAnAttribute : Object
{
};

enum class Speed : int32_t
{
    // The values differ from the positions 0 and 1, so a lookup that returned an index instead of
    // the value would be noticed.
    Slow = 1,
    Fast = 5,
};

// Storage behind the static fields of Part. A write through the reflected field lands in these
// variables and stays there for the rest of the process.
int32_t g_Counter = 3;
float g_Scale = 1.5f;

struct Part : Object
{
    // The three fields differ in what is attached to them at registration: a HideField, a
    // KeepFieldStrongly and nothing.
    int32_t hidden = 0;
    int32_t kept = 0;
    int32_t plain = 0;
    int32_t size = 2;
    int32_t GetSize() const { return size; }
    void SetSize(int32_t v) { size = v; }
    Ref<Type> GetKind() const { return TypeOf<Part>(); }
    // Net number of handlers added. The accessors ignore the object they are given, so the count
    // is the only trace a call leaves.
    int32_t handlers = 0;
    void AddChanged(Ref<Object>) { ++handlers; }
    void RemoveChanged(Ref<Object>) { --handlers; }
    void Update() {}
    virtual void Hit(int32_t) {}
};

struct Wheel : Part
{
    void Hit(int32_t) override {}
};

struct Declared
{
    Class* require;
    Class* disallow;
    Class* keep;
    Class* keepStrongly;
    Class* hide;
    Class* notAttribute;
    Class* speed;
    Class* part;
    Class* wheel;
};

// The function-local static runs the lambda on the first call only, so the classes are registered
// once and later calls return the same pointers.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("TypeTests");
        Declared r{};
        // Order matters here: attribute classes come before Part, which carries instances of them,
        // and a parent comes before the class that names it.
        r.require = ClassBuilder<RequireThing>(image, "Tests", "RequireThing")
                        .Parent<Attribute>()
                        .Field<&RequireThing::m_Type0>("m_Type0", kFieldPublic)
                        .Field<&RequireThing::m_Type1>("m_Type1", kFieldPublic)
                        .GetClass();
        r.disallow = ClassBuilder<DisallowMany>(image, "Tests", "DisallowMany").Parent<Attribute>().GetClass();
        r.keep = ClassBuilder<KeepField>(image, "Tests", "KeepField").Parent<Attribute>().GetClass();
        r.keepStrongly =
            ClassBuilder<KeepFieldStrongly>(image, "Tests", "KeepFieldStrongly").Parent<KeepField>().GetClass();
        r.hide = ClassBuilder<HideField>(image, "Tests", "HideField").Parent<Attribute>().GetClass();
        r.notAttribute = ClassBuilder<NotAnAttribute>(image, "Tests", "NotAnAttribute").GetClass();
        r.speed = ClassBuilder<Speed>(image, "Tests", "Speed").EnumValue("Slow", Speed::Slow).EnumValue("Fast", Speed::Fast).GetClass();
        // Attribute goes to the class, while FieldAttribute and MethodAttribute go to the field or
        // method named just before them. Moving a line in this chain therefore moves its
        // attribute: the KeepField belongs to Update, not to Hit.
        r.part = ClassBuilder<Part>(image, "Tests", "Part")
                     .Attribute(New<RequireThing>(TypeOf<RequireThing>(), nullptr))
                     .Attribute(New<DisallowMany>())
                     .Field<&Part::hidden>("hidden", kFieldPublic)
                     .FieldAttribute(New<HideField>())
                     .Field<&Part::kept>("kept")
                     .FieldAttribute(New<KeepFieldStrongly>())
                     .Field<&Part::plain>("plain")
                     .StaticField<&g_Counter>("s_Counter", kFieldPublic)
                     .FieldAttribute(New<HideField>())
                     .StaticField<&g_Scale>("s_Scale")
                     .Property<&Part::GetSize, &Part::SetSize>("Size")
                     .Property<&Part::GetKind>("Kind")
                     .Event<&Part::AddChanged, &Part::RemoveChanged>("Changed")
                     .Method<&Part::Update>("Update")
                     .MethodAttribute(New<KeepField>())
                     .Method<&Part::Hit>("Hit")
                     .GetClass();
        // Wheel registers nothing but its own Hit, so whatever else the tests find through it
        // comes from Part.
        r.wheel = ClassBuilder<Wheel>(image, "Tests", "Wheel").Parent<Part>().Method<&Wheel::Hit>("Hit").GetClass();
        return r;
    }();
    return d;
}

class ManagedType : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        // Registration runs ahead of the base set-up, whichever test happens to be first. Some
        // tests compare the exact size of g_Errors.
        Declare();
        ErrorCaptureTest::SetUp();
    }
};

} // namespace

TEST_F(ManagedType, EveryClassHasOneTypeObjectThatLeadsBack)
{
    const Declared& d = Declare();
    Ref<Type> type = TypeOf<Part>();
    ASSERT_TRUE(type);
    // The raw pointers are compared because the type object must be the same one by each route,
    // not merely an equal one.
    EXPECT_EQ(type.Get(), d.part->GetTypeObject().Get());
    EXPECT_EQ(type.Get(), GetTypeObject(d.part).Get());
    EXPECT_EQ(type->GetManagedClass(), d.part);
    EXPECT_EQ(GetClassFromType(type.Get()), d.part);
    EXPECT_EQ(type->GetClass(), GetCoreClasses().type);
    EXPECT_EQ(GetCoreClasses().type->GetFullName(), "System.Type");
    EXPECT_NE(TypeOf<Wheel>().Get(), type.Get());
    EXPECT_EQ(TypeOf<int32_t>()->GetManagedClass(), GetCoreClasses().int32);
    // Null goes through in both directions: no class gives an empty reference, and no type object
    // gives a null class.
    EXPECT_FALSE(GetTypeObject(nullptr));
    EXPECT_EQ(GetClassFromType(nullptr), nullptr);
}

TEST_F(ManagedType, ClassAttributesAreObjectsWithTheirFields)
{
    const Declared& d = Declare();
    EXPECT_TRUE(d.part->HasAttribute(d.require));
    EXPECT_TRUE(d.part->HasAttribute(d.disallow));
    EXPECT_TRUE(d.part->HasAttribute(GetCoreClasses().attribute)); // any attribute
    EXPECT_FALSE(d.part->HasAttribute(d.keep));
    EXPECT_FALSE(d.part->HasAttribute(nullptr));
    EXPECT_FALSE(d.wheel->HasAttribute(d.disallow)); // a parent's attributes are the parent's
    auto* require = static_cast<RequireThing*>(d.part->FindAttribute(d.require));
    // The cast passes a null straight through, so this check still catches a failed lookup before
    // the fields are read.
    ASSERT_NE(require, nullptr);
    EXPECT_EQ(GetClassFromType(require->m_Type0.Get()), d.require);
    EXPECT_FALSE(require->m_Type1);
    EXPECT_EQ(d.require->FindField("m_Type0")->GetTypeClass(), GetCoreClasses().type);
    EXPECT_EQ(d.part->FindAttribute(d.keep), nullptr);
    // RequireThing and DisallowMany. Attributes on fields and methods do not appear in the list of
    // the class.
    EXPECT_EQ(d.part->GetAttributes().size(), 2u);
}

TEST_F(ManagedType, FieldAndMethodAttributes)
{
    const Declared& d = Declare();
    const Field* hidden = d.part->FindField("hidden");
    const Field* kept = d.part->FindField("kept");
    const Field* plain = d.part->FindField("plain");
    EXPECT_TRUE(hidden->HasAttribute(d.hide));
    EXPECT_FALSE(hidden->HasAttribute(d.keep));
    EXPECT_TRUE(kept->HasAttribute(d.keep)); // through the derived attribute class
    EXPECT_TRUE(kept->HasAttribute(d.keepStrongly));
    EXPECT_FALSE(plain->HasAttribute(d.keep));
    EXPECT_TRUE(d.part->FindStaticField("s_Counter")->HasAttribute(d.hide));
    EXPECT_TRUE(d.part->FindMethod("Update")->HasAttribute(d.keep));
    EXPECT_FALSE(d.part->FindMethod("Hit")->HasAttribute(d.keep));
    EXPECT_EQ(hidden->GetFieldAttributes() & 0xF, uint32_t(kFieldAccessPublic));
    // kept was registered without an access flag, which makes it private; hidden asked for
    // kFieldPublic.
    EXPECT_EQ(kept->GetFieldAttributes() & kFieldAccessMask, uint32_t(kFieldAccessPrivate));
}

TEST_F(ManagedType, MisplacedAttributesAreRefused)
{
    struct Lone : Object
    {
    };
    Image& image = Image::Register("TypeTests");
    Class* lone = ClassBuilder<Lone>(image, "Tests", "Lone")
                      .FieldAttribute(New<HideField>())   // no field yet
                      .MethodAttribute(New<HideField>())  // no method yet
                      .Attribute(Ref<Attribute>(new Attribute())) // an object without its class
                      .Attribute(Ref<Attribute>())        // null
                      .GetClass();
    ASSERT_NE(lone, nullptr);
    // One error for each of the four refused calls. A refusal does not break the chain, so
    // GetClass still returns a class, only without attributes.
    EXPECT_EQ(g_Errors.size(), 4u);
    EXPECT_TRUE(lone->GetAttributes().empty());
}

TEST_F(ManagedType, PropertiesAndEventsAreTheirAccessorMethods)
{
    const Declared& d = Declare();
    Ref<Wheel> wheel = New<Wheel>();
    const Property* size = d.wheel->FindProperty("Size"); // declared by the parent
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->GetDeclaringClass(), d.part);
    ASSERT_NE(size->GetGetter(), nullptr);
    // The accessors are registered as ordinary methods with the prefixes get_ and set_, and the
    // property points to those same Method objects.
    EXPECT_EQ(size->GetGetter(), d.part->FindMethod("get_Size"));
    EXPECT_EQ(size->GetSetter(), d.part->FindMethod("set_Size"));
    Value v[] = {Value::Int32(9)};
    // The setter was declared by Part but is invoked on a Wheel; the getter then has to read the 9
    // back from the same object.
    ASSERT_TRUE(size->GetSetter()->Invoke(wheel.Get(), v));
    Value result;
    ASSERT_TRUE(size->GetGetter()->Invoke(wheel.Get(), {}, &result));
    EXPECT_EQ(result.int32, 9);
    const Property* kind = d.part->FindProperty("Kind");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->GetSetter(), nullptr);
    EXPECT_EQ(kind->GetGetter()->GetReturnClass(), GetCoreClasses().type);
    EXPECT_EQ(d.part->FindProperty("Nope"), nullptr);

    const Event* changed = d.wheel->FindEvent("Changed");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->GetAdder()->GetName(), "add_Changed");
    EXPECT_EQ(changed->GetRemover()->GetName(), "remove_Changed");
    // A plain Object will do as the handler, because AddChanged only counts.
    Value handler[] = {Value::FromObject(New<Object>())};
    ASSERT_TRUE(changed->GetAdder()->Invoke(wheel.Get(), handler));
    EXPECT_EQ(wheel->handlers, 1);
    EXPECT_EQ(d.part->FindEvent("Nope"), nullptr);
}

TEST_F(ManagedType, EnumValuesAndStaticFields)
{
    const Declared& d = Declare();
    int64_t value = 0;
    EXPECT_TRUE(d.speed->FindEnumValue("Fast", &value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(d.speed->FindEnumValue("Medium", &value));
    ASSERT_EQ(d.speed->GetEnumValues().size(), 2u);
    EXPECT_EQ(d.speed->GetEnumValues()[0].name, "Slow");

    // Static fields are found through the child, yet the child's own list stays empty, as the size
    // check further down shows.
    const Field* counter = d.wheel->FindStaticField("s_Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(counter->IsStatic());
    EXPECT_EQ(counter->GetFieldAttributes(), uint32_t(kFieldAccessPublic | kFieldAttributeStatic));
    EXPECT_EQ(counter->GetTypeClass(), GetCoreClasses().int32);
    // A static field belongs to no object, so null is passed as the instance.
    EXPECT_EQ(counter->GetValue(nullptr).int32, 3);
    EXPECT_TRUE(counter->SetValue(nullptr, Value::Int32(8)));
    EXPECT_EQ(g_Counter, 8);
    EXPECT_FALSE(d.part->FindStaticField("s_Scale")->SetValue(nullptr, Value::Int32(1))); // wrong kind
    EXPECT_EQ(g_Scale, 1.5f);
    EXPECT_EQ(d.part->FindField("s_Counter"), nullptr); // not among the instance fields
    EXPECT_EQ(d.wheel->GetStaticFields().size(), 0u);
    // The refused int32 write to the float field is the one error. The failed lookups of Medium
    // and of s_Counter among the instance fields add none.
    EXPECT_EQ(g_Errors.size(), 1u);
}

TEST_F(ManagedType, FindOverrideGivesTheMethodOfTheObjectsClass)
{
    const Declared& d = Declare();
    // Restricting the lookup to one class makes sure these are two separate declarations and not
    // one inherited method found twice.
    const Method* baseHit = d.part->FindMethod("Hit", -1, kMethodThisClassOnly);
    const Method* wheelHit = d.wheel->FindMethod("Hit", -1, kMethodThisClassOnly);
    ASSERT_TRUE(baseHit && wheelHit && baseHit != wheelHit);
    EXPECT_EQ(d.wheel->FindOverride(*baseHit), wheelHit);
    EXPECT_EQ(d.part->FindOverride(*baseHit), baseHit);
    const Method* update = d.part->FindMethod("Update");
    // Update has no override in Wheel, so the method passed in comes back rather than null.
    EXPECT_EQ(d.wheel->FindOverride(*update), update);
}
