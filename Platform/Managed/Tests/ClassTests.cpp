/*
 * Checks the run-time description of classes: declaring them, walking the hierarchy, creating
 * instances, and reading fields or calling methods by name. Declare builds one shared set of
 * classes from the C++ types here, and the ManagedClass fixture makes sure it has run before a
 * test body starts. From there a test looks up a Field or Method on a Class and passes data
 * through Value, which carries scalars, objects and records alike. Misuse returns false or null
 * and leaves a report in g_Errors, so the tests check the count of reports as well as the result.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace managed;

namespace {

using managedtest::CaptureError;
using managedtest::g_Errors;

struct Vec3
{
    float x, y, z;
};

enum class Mode : int32_t
{
    Idle,
    Run,
};

// The pure virtual method makes this class abstract, which CreateInstance must refuse.
struct Damageable : Object
{
    virtual int32_t Armor() const = 0;
};

// Does not derive from Object; it is declared as an interface and reaches Unit as a second base.
struct IHittable
{
    virtual ~IHittable() = default;
};

// Gathers one method for each shape of argument or result that Invoke must convert: scalars, a
// record by reference, a record written through a pointer, an object reference, an enum, a static
// call and a call that throws.
struct Unit : Object, IHittable
{
    int32_t health = 10;
    Vec3 position{1, 2, 3};
    Ref<Unit> target;
    Mode mode = Mode::Idle;
    // Records which Update ran and in what order, so that a call sent to the wrong overload is
    // seen.
    std::vector<std::string> calls;

    void Update() { calls.push_back("Update"); }
    // The product is cut to a whole number before it is taken off: damage 2 at scale 1.5 removes
    // 3.
    int32_t Hit(int32_t damage, float scale) { return health -= static_cast<int32_t>(damage * scale); }
    void Move(const Vec3& by) { position.x += by.x; position.y += by.y; position.z += by.z; }
    // Writes through the pointer, so the caller's own record must reach this method for the result
    // to be seen.
    void Read(Vec3* out) const { *out = position; }
    void SetTarget(Ref<Unit> t) { target = std::move(t); }
    Ref<Unit> GetTarget() const { return target; }
    void SetMode(Mode m) { mode = m; }
    static int64_t Twice(int64_t v) { return v * 2; }
    static int32_t Throws() { throw std::runtime_error("boom"); }
};

// Adds an Update with one parameter next to Unit's with none, so a lookup by name alone and one by
// parameter count give different methods.
struct Enemy : Unit
{
    // Differs from Unit's 10, which shows whether an instance was built by Enemy's constructor or
    // only by Unit's.
    Enemy() { health = 5; }
    bool Update(int32_t frame) { calls.push_back("Update(int)"); return frame > 0; }
    double Speed() const { return 2.5; }
};

// The only constructor needs an argument, so CreateInstance has no way to build one.
struct NoDefault : Object
{
    explicit NoDefault(int) {}
};

struct Declared
{
    Class* damageable;
    Class* unit;
    Class* enemy;
    Class* vec3;
    Class* mode;
    Class* iface;
    Class* noDefault;
};


// The static local runs the declarations once per process. Later calls return the same pointers,
// which matters because declaring the same C++ type again fails, as SecondDeclarationFails shows.
const Declared& Declare()
{
    static const Declared d = [] {
        Image& image = Image::Register("ClassTests");
        Declared r{};
        // Vec3 comes before Unit, which has a field of this type and methods that take it.
        r.vec3 = ClassBuilder<Vec3>(image, "Game", "Vec3")
                     .Field<&Vec3::x>("x", kFieldPublic)
                     .Field<&Vec3::y>("y", kFieldPublic)
                     .Field<&Vec3::z>("z", kFieldPublic)
                     .GetClass();
        r.mode = ClassBuilder<Mode>(image, "Game", "Mode").GetClass();
        r.iface = ClassBuilder<IHittable>(image, "Game", "IHittable").GetClass();
        r.damageable = ClassBuilder<Damageable>(image, "Game", "Damageable").GetClass();
        // Unit names Ref<Unit> before it is declared: resolved lazily.
        r.unit = ClassBuilder<Unit>(image, "Game", "Unit")
                     .Interface<IHittable>()
                     .Field<&Unit::health>("health", kFieldPublic)
                     .Field<&Unit::position>("position", kFieldPublic)
                     .Field<&Unit::target>("target", kFieldSerializeField)
                     .Field<&Unit::mode>("mode")
                     .Method<&Unit::Update>("Update")
                     .Method<&Unit::Hit>("Hit")
                     .Method<&Unit::Move>("Move")
                     .Method<&Unit::Read>("Read")
                     .Method<&Unit::SetTarget>("SetTarget")
                     .Method<&Unit::GetTarget>("GetTarget")
                     .Method<&Unit::SetMode>("SetMode")
                     .Method<&Unit::Twice>("Twice")
                     .Method<&Unit::Throws>("Throws")
                     .GetClass();
        // Only Enemy's own methods are listed; Hit, Twice and the fields are found through the
        // parent link.
        r.enemy = ClassBuilder<Enemy>(image, "Game", "Enemy", kClassSealed)
                      .Parent<Unit>()
                      .Method<&Enemy::Update>("Update")
                      .Method<&Enemy::Speed>("Speed")
                      .GetClass();
        // The empty namespace checks that the full name is then just the name, with no leading
        // dot.
        r.noDefault = ClassBuilder<NoDefault>(image, "", "NoDefault").GetClass();
        return r;
    }();
    return d;
}

// Tests that need the shared classes or count reports in g_Errors build on this fixture.
class ManagedClass : public managedtest::ErrorCaptureTest
{
protected:
    void SetUp() override
    {
        // The classes are declared before the base set-up, so they exist by the time a test body
        // runs.
        Declare();
        ErrorCaptureTest::SetUp();
    }
};

} // namespace

TEST_F(ManagedClass, MetadataAndHierarchy)
{
    const Declared& d = Declare();
    // Stops the test here if a declaration failed, since the lines below dereference these
    // pointers.
    ASSERT_TRUE(d.unit && d.enemy && d.vec3 && d.mode && d.iface && d.damageable);
    EXPECT_EQ(d.enemy->GetName(), "Enemy");
    EXPECT_EQ(d.enemy->GetNamespace(), "Game");
    EXPECT_EQ(d.enemy->GetFullName(), "Game.Enemy");
    EXPECT_EQ(d.noDefault->GetFullName(), "NoDefault");
    EXPECT_EQ(d.enemy->GetImage(), Image::Find("ClassTests"));
    EXPECT_EQ(d.enemy->GetParent(), d.unit);
    // No parent was named for these three, so the base follows from the kind of C++ type: object
    // for a class, value type for a struct outside Object, and the enum base for an enum.
    EXPECT_EQ(d.unit->GetParent(), GetCoreClasses().object);
    EXPECT_EQ(d.vec3->GetParent(), GetCoreClasses().valueType);
    EXPECT_EQ(d.mode->GetParent(), GetCoreClasses().enumBase);
    EXPECT_TRUE(d.vec3->IsValueType());
    EXPECT_EQ(d.vec3->GetRecordSize(), sizeof(Vec3));
    EXPECT_TRUE(d.mode->IsEnum() && d.mode->IsValueType());
    EXPECT_TRUE(d.iface->IsInterface());
    EXPECT_TRUE(d.damageable->IsAbstract());
    EXPECT_TRUE(d.enemy->IsSealed());
    EXPECT_FALSE(d.unit->IsSealed());
    // A Ref<T> and T itself lead to the same class.
    EXPECT_EQ(ClassOf<Ref<Enemy>>(), d.enemy);
    EXPECT_EQ(ClassOf<int32_t>(), GetCoreClasses().int32);
    EXPECT_EQ(ClassOf<float>()->GetFullName(), "System.Single");

    // A class counts as a subclass of itself here. The second argument decides whether interfaces
    // count too, so the same question about IHittable changes from false to true.
    EXPECT_TRUE(d.enemy->IsSubclassOf(d.enemy, false));
    EXPECT_TRUE(d.enemy->IsSubclassOf(d.unit, false));
    EXPECT_TRUE(d.enemy->IsSubclassOf(GetCoreClasses().object, false));
    EXPECT_FALSE(d.unit->IsSubclassOf(d.enemy, false));
    EXPECT_FALSE(d.enemy->IsSubclassOf(d.iface, false));
    EXPECT_TRUE(d.enemy->IsSubclassOf(d.iface, true)); // through the parent
    EXPECT_FALSE(d.enemy->IsSubclassOf(nullptr, true));
}

TEST_F(ManagedClass, CreateInstanceUsesTheDefaultConstructorAndSetsTheClass)
{
    const Declared& d = Declare();
    Ref<Object> enemy = d.enemy->CreateInstance();
    ASSERT_TRUE(enemy);
    EXPECT_EQ(enemy->GetClass(), d.enemy);
    EXPECT_EQ(static_cast<Enemy*>(enemy.Get())->health, 5);
    EXPECT_EQ(New<Unit>()->GetClass(), d.unit);

    // Each of these fails for its own reason: a record, an interface, an abstract class, a class
    // without a default constructor and an enum.
    for (Class* k : {d.vec3, d.iface, d.damageable, d.noDefault, d.mode})
    {
        // Cleared on each pass, so the count below belongs to this class alone and shows exactly
        // one report.
        g_Errors.clear();
        EXPECT_FALSE(k->CreateInstance()) << k->GetFullName();
        EXPECT_EQ(g_Errors.size(), 1u) << k->GetFullName();
    }
}

TEST_F(ManagedClass, FieldsReadAndWriteThroughTheirAccessors)
{
    const Declared& d = Declare();
    Ref<Unit> unit = New<Unit>();
    Ref<Enemy> enemy = New<Enemy>();
    const Field* health = d.enemy->FindField("health"); // found in the parent
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->GetDeclaringClass(), d.unit);
    EXPECT_EQ(health->GetTypeClass(), GetCoreClasses().int32);
    EXPECT_EQ(health->GetFlags(), kFieldPublic);
    EXPECT_EQ(health->GetValue(enemy.Get()).int32, 5);
    // A field declared by Unit accepts an Enemy, because the instance may be of a derived class.
    EXPECT_TRUE(health->SetValue(enemy.Get(), Value::Int32(7)));
    EXPECT_EQ(enemy->health, 7);
    // The address lies inside the object itself, so a write through it changes the live field.
    EXPECT_EQ(health->GetAddress(enemy.Get()), &enemy->health);

    const Field* target = d.unit->FindField("target");
    EXPECT_EQ(target->GetTypeClass(), d.unit);
    // The field's type is Unit, and an Enemy fits because it derives from it.
    EXPECT_TRUE(target->SetValue(unit.Get(), Value::FromObject(enemy)));
    EXPECT_TRUE(unit->target == enemy);
    EXPECT_EQ(target->GetValue(unit.Get()).object.Get(), enemy.Get());
    // An empty Value stands for null when written to an object field.
    EXPECT_TRUE(target->SetValue(unit.Get(), Value()));
    EXPECT_FALSE(unit->target);

    const Field* position = d.unit->FindField("position");
    EXPECT_EQ(position->GetTypeClass(), d.vec3);
    Value p = position->GetValue(unit.Get());
    ASSERT_EQ(p.kind, ValueKind::Record);
    EXPECT_EQ(p.recordClass, d.vec3);
    Vec3 moved{4, 5, 6};
    // The Value holds only the address of moved, so moved must stay alive during the call; the
    // three floats end up in the unit's own position.
    EXPECT_TRUE(position->SetValue(unit.Get(), Value::Record(&moved, d.vec3)));
    EXPECT_EQ(unit->position.y, 5);
    // Takes the address of a bare record, where GetAddress above takes an object.
    EXPECT_EQ(d.vec3->FindField("z")->GetAddressInRecord(&moved), &moved.z);

    const Field* mode = d.unit->FindField("mode");
    EXPECT_EQ(mode->GetTypeClass(), d.mode);
    // An enum field takes a plain Int32. Idle is 0, so 1 gives Run.
    EXPECT_TRUE(mode->SetValue(unit.Get(), Value::Int32(1)));
    EXPECT_EQ(unit->mode, Mode::Run);
    EXPECT_EQ(d.unit->FindField("missing"), nullptr);
    // The failed search for "missing" counts too: a name that is not found gives null and no
    // report.
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedClass, FieldMisuseFailsWithAnError)
{
    const Declared& d = Declare();
    Ref<Unit> unit = New<Unit>();
    Ref<Object> plain = New<Object>();
    const Field* health = d.unit->FindField("health");
    const Field* target = d.unit->FindField("target");
    const Field* position = d.unit->FindField("position");
    Vec3 v{};
    // The calls run while the table is being built, so the loop below only looks at results
    // already gathered.
    struct Case
    {
        bool ok;
    } cases[] = {
        {health->SetValue(unit.Get(), Value::Float(1.0f))},              // wrong kind
        {health->SetValue(nullptr, Value::Int32(1))},                    // no instance
        {health->SetValue(plain.Get(), Value::Int32(1))},                // not a Unit
        {target->SetValue(unit.Get(), Value::FromObject(plain))},        // not a Unit either
        {position->SetValue(unit.Get(), Value::Record(nullptr, d.vec3))}, // null record
        {position->SetValue(unit.Get(), Value::Record(&v, d.unit))},     // wrong record class
        {d.vec3->FindField("x")->GetAddress(unit.Get()) != nullptr},     // record field on an object
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.ok);
    // Seven misuses must leave seven reports, one each.
    EXPECT_EQ(g_Errors.size(), std::size(cases));
    // The refused writes must leave the field at its starting value.
    EXPECT_EQ(unit->health, 10);
    // Reading without an instance gives an empty Value. It comes after the count, so a report from
    // it would not upset the total.
    EXPECT_EQ(health->GetValue(nullptr).kind, ValueKind::None);
}

TEST_F(ManagedClass, FindMethodSearchesThisClassThenParentsWithFlags)
{
    const Declared& d = Declare();
    // Without a parameter count the nearest class wins, so this finds Enemy's Update and not
    // Unit's.
    const Method* any = d.enemy->FindMethod("Update");
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->GetDeclaringClass(), d.enemy);
    // Asking for no parameters skips Enemy's Update, which has one, and the search goes on to
    // Unit.
    const Method* none = d.enemy->FindMethod("Update", 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetDeclaringClass(), d.unit);
    // A count of -1 accepts any number, so the flag alone does the filtering and must find the
    // same method.
    EXPECT_EQ(d.enemy->FindMethod("Update", -1, kMethodNoParametersOnly), none);
    // Only Unit has an Update without parameters, and this flag keeps the search from reaching it.
    EXPECT_EQ(d.enemy->FindMethod("Update", 0, kMethodThisClassOnly), nullptr);
    EXPECT_EQ(d.enemy->FindMethod("Hit", 2, kMethodThisClassOnly), nullptr);
    EXPECT_NE(d.enemy->FindMethod("Hit", 2), nullptr);
    EXPECT_EQ(d.enemy->FindMethod("Hit", 1), nullptr);
    // Twice is static, so the instance filter hides it and the static filter below finds it.
    EXPECT_EQ(d.enemy->FindMethod("Twice", -1, kMethodInstanceOnly), nullptr);
    const Method* twice = d.enemy->FindMethod("Twice", -1, kMethodStaticOnly);
    ASSERT_NE(twice, nullptr);
    EXPECT_TRUE(twice->IsStatic());
    EXPECT_EQ(d.enemy->FindMethod("Update", -1, kMethodStaticOnly), nullptr);
    EXPECT_EQ(d.enemy->FindMethod("Nope"), nullptr);

    const Method* hit = d.unit->FindMethod("Hit");
    EXPECT_EQ(hit->GetParameterCount(), 2);
    EXPECT_EQ(hit->GetParameterClass(0), GetCoreClasses().int32);
    EXPECT_EQ(hit->GetParameterClass(1), GetCoreClasses().single);
    // An index past the last parameter gives null.
    EXPECT_EQ(hit->GetParameterClass(2), nullptr);
    EXPECT_EQ(hit->GetReturnClass(), GetCoreClasses().int32);
    EXPECT_EQ(d.unit->FindMethod("Update")->GetReturnClass(), GetCoreClasses().voidType);
    // The parameter is a Ref<Unit>, named while Unit was still being declared, so this shows that
    // the later lookup resolves it.
    EXPECT_EQ(d.unit->FindMethod("SetTarget")->GetParameterClass(0), d.unit);
    EXPECT_EQ(d.unit->FindMethod("Move")->GetParameterClass(0), d.vec3);
    EXPECT_EQ(d.unit->FindMethod("SetMode")->GetParameterClass(0), d.mode);
}

TEST_F(ManagedClass, InvokeConvertsArgumentsAndResults)
{
    const Declared& d = Declare();
    Ref<Enemy> enemy = New<Enemy>();
    // A raw pointer without ownership; enemy keeps the object alive for the whole test.
    Object* self = enemy.Get();
    Value result;

    // Update returns nothing, so result ends up as None.
    ASSERT_TRUE(d.enemy->FindMethod("Update", 0)->Invoke(self, {}, &result));
    EXPECT_EQ(result.kind, ValueKind::None);
    Value frame[] = {Value::Int32(3)};
    ASSERT_TRUE(d.enemy->FindMethod("Update", 1)->Invoke(self, frame, &result));
    EXPECT_EQ(result.kind, ValueKind::Boolean);
    EXPECT_TRUE(result.boolean);
    EXPECT_EQ(enemy->calls, (std::vector<std::string>{"Update", "Update(int)"}));

    Value hitArgs[] = {Value::Int32(2), Value::Float(1.5f)};
    ASSERT_TRUE(d.enemy->FindMethod("Hit")->Invoke(self, hitArgs, &result));
    // Health starts at 5 for an Enemy and 2 * 1.5 takes off 3, which leaves 2.
    EXPECT_EQ(result.int32, 2);

    Vec3 by{1, 1, 1};
    Value moveArgs[] = {Value::Record(&by, d.vec3)};
    ASSERT_TRUE(d.enemy->FindMethod("Move")->Invoke(self, moveArgs));
    // The position starts at (1, 2, 3) and moves by 1 on each axis, so z becomes 4 and the x read
    // below is 2.
    EXPECT_EQ(enemy->position.z, 4);
    Vec3 out{};
    Value readArgs[] = {Value::Record(&out, nullptr)}; // unknown record class is accepted
    ASSERT_TRUE(d.enemy->FindMethod("Read")->Invoke(self, readArgs));
    EXPECT_EQ(out.x, 2);

    Ref<Unit> other = New<Unit>();
    Value targetArgs[] = {Value::FromObject(other)};
    ASSERT_TRUE(d.enemy->FindMethod("SetTarget")->Invoke(self, targetArgs));
    ASSERT_TRUE(d.enemy->FindMethod("GetTarget")->Invoke(self, {}, &result));
    EXPECT_EQ(result.kind, ValueKind::Object);
    EXPECT_EQ(result.object.Get(), other.Get());
    // An empty Value passes null for an object parameter, and the null reference then comes back
    // as None, not as an Object holding null.
    Value nullArgs[] = {Value()};
    ASSERT_TRUE(d.enemy->FindMethod("SetTarget")->Invoke(self, nullArgs));
    ASSERT_TRUE(d.enemy->FindMethod("GetTarget")->Invoke(self, {}, &result));
    EXPECT_EQ(result.kind, ValueKind::None);

    Value modeArgs[] = {Value::Int32(1)};
    ASSERT_TRUE(d.enemy->FindMethod("SetMode")->Invoke(self, modeArgs));
    EXPECT_EQ(enemy->mode, Mode::Run);

    Value twiceArgs[] = {Value::Int64(int64_t(1) << 40)};
    // A static method needs no receiver, so null is right here. The value is too large for 32
    // bits, so a narrowed argument or result would fail.
    ASSERT_TRUE(d.enemy->FindMethod("Twice")->Invoke(nullptr, twiceArgs, &result));
    EXPECT_EQ(result.int64, int64_t(1) << 41);
    ASSERT_TRUE(d.enemy->FindMethod("Speed")->Invoke(self, {}, &result));
    EXPECT_EQ(result.float64, 2.5);
    EXPECT_TRUE(g_Errors.empty());
}

TEST_F(ManagedClass, InvokeMisuseFailsWithoutCalling)
{
    const Declared& d = Declare();
    Ref<Unit> unit = New<Unit>();
    Ref<Object> plain = New<Object>();
    const Method* hit = d.unit->FindMethod("Hit");
    // Valid arguments, so the two calls that use them can only fail on the receiver.
    Value good[] = {Value::Int32(1), Value::Float(1)};
    // Hit takes a float, and a Double is refused rather than converted.
    Value wrongKind[] = {Value::Int32(1), Value::Double(1)};
    Value one[] = {Value::Int32(1)};
    Value notUnit[] = {Value::FromObject(plain)};
    Value nullRecord[] = {Value::Record(nullptr, d.vec3)};
    // Null is valid for an object parameter, as in SetTarget, but Move needs a record to refer to.
    Value nullForRecord[] = {Value()};
    bool results[] = {
        hit->Invoke(unit.Get(), one),                     // too few arguments
        hit->Invoke(unit.Get(), wrongKind),               // wrong kind
        hit->Invoke(nullptr, good),                       // no receiver
        hit->Invoke(plain.Get(), good),                   // receiver of another class
        d.unit->FindMethod("Enemy") != nullptr,           // (not a method: counts no error)
        d.unit->FindMethod("SetTarget")->Invoke(unit.Get(), notUnit),
        d.unit->FindMethod("Move")->Invoke(unit.Get(), nullRecord),
        d.unit->FindMethod("Move")->Invoke(unit.Get(), nullForRecord),
    };
    for (bool ok : results)
        EXPECT_FALSE(ok);
    // One row is a lookup and not a call. It finds nothing and reports nothing, so one fewer
    // report than rows is due.
    EXPECT_EQ(g_Errors.size(), std::size(results) - 1);
    // Unchanged health and position show that the arguments were checked before a method body ran.
    EXPECT_EQ(unit->health, 10);
    EXPECT_EQ(unit->position.x, 1);
}

TEST_F(ManagedClass, SecondDeclarationFails)
{
    Image& image = Image::Register("ClassTests");
    // The name is free but the C++ type already has a class, so the type causes the clash.
    EXPECT_EQ(ClassBuilder<Unit>(image, "Game", "Unit2").GetClass(), nullptr); // same C++ type
    // A fresh C++ type, so the next declaration can only clash on the name Game.Unit.
    struct Other : Object
    {
    };
    // The chain goes on after the clash: Method must do nothing harmful on a failed builder, and
    // must add no report, as the total of two shows.
    EXPECT_EQ(ClassBuilder<Other>(image, "Game", "Unit").Method<&Unit::Twice>("Twice").GetClass(), nullptr);
    EXPECT_EQ(g_Errors.size(), 2u);
    EXPECT_EQ(Declare().unit->FindMethod("Twice"), Declare().unit->FindMethod("Twice", 1));
    // A refused declaration must not leave its name behind in the image.
    EXPECT_EQ(image.FindClass("Game", "Unit2"), nullptr);
}

TEST_F(ManagedClass, ExceptionDoesNotCrossTheInvokeBoundary)
{
    // Starts as 9 so that the reset to None on failure can be seen.
    Value result = Value::Int32(9);
    EXPECT_FALSE(Declare().unit->FindMethod("Throws")->Invoke(nullptr, {}, &result));
    EXPECT_EQ(result.kind, ValueKind::None);
    ASSERT_EQ(g_Errors.size(), 1u);
    // The report names the class and method and carries the text of the C++ exception.
    EXPECT_EQ(g_Errors[0], "Game.Unit::Throws: exception: boom");
}

namespace {

// Holds overloads that return different numbers, so a result tells which one was bound.
class Marked : public Object
{
public:
    int32_t Pick(int32_t value) { return value; }
    // Returns -1 whatever it is given, so it cannot be mistaken for the overload that echoes its
    // argument.
    int32_t Pick(float) { return -1; }
    static int32_t Choose(bool) { return 1; }
    static int32_t Choose(int32_t) { return 2; }
};
class MarkedChild : public Marked
{
};

TEST_F(ManagedClass, MarksAreInheritedAndOverloadsArePickedBySignature)
{
    // The static pointers keep the declarations to one run, even if the test is repeated in the
    // same process.
    static Class* const s_Parent = ClassBuilder<Marked>(Image::Register("ClassMarkTests"), "Game", "Marked")
                                       .Mark(4)
                                       .Method<int32_t(int32_t), &Marked::Pick>("Pick")
                                       .Method<int32_t(bool), &Marked::Choose>("Choose")
                                       .GetClass();
    // Looks up the image that the line above registered, so the order of the two declarations
    // matters, as it does for naming Marked as parent.
    static Class* const s_Child = ClassBuilder<MarkedChild>(*Image::Find("ClassMarkTests"), "Game", "MarkedChild")
                                      .Parent<Marked>()
                                      .Mark(1)
                                      .GetClass();
    ASSERT_TRUE(s_Parent && s_Child);
    EXPECT_EQ(s_Parent->GetMarks(), 4u);
    // The child's own mark 1 is combined with the inherited 4, which gives 5, while the parent
    // keeps 4.
    EXPECT_EQ(s_Child->GetMarks(), 5u);

    Ref<MarkedChild> self = New<MarkedChild>();
    Value result;
    const Value seven[] = {Value::Int32(7)};
    // The signature given to Method selects the int32_t overload, so 7 comes back and not -1. The
    // receiver is a MarkedChild, which the parent's method accepts.
    ASSERT_TRUE(s_Parent->FindMethod("Pick", 1)->Invoke(self.Get(), seven, &result));
    EXPECT_EQ(result.int32, 7);
    const Value yes[] = {Value::Boolean(true)};
    ASSERT_TRUE(s_Parent->FindMethod("Choose", 1)->Invoke(nullptr, yes, &result));
    EXPECT_EQ(result.int32, 1);
}

} // namespace

TEST_F(ManagedClass, TypeCodesAndAttributeWords)
{
    const Declared& d = Declare();
    const CoreClasses& c = GetCoreClasses();
    // Records and enums share the value type code, while an array and a List have codes of their
    // own, apart from ordinary classes.
    const std::pair<Class*, uint8_t> cases[] = {
        {c.boolean, kTypeCodeBoolean}, {c.byte, kTypeCodeByte},     {c.sbyte, kTypeCodeSByte},
        {c.char16, kTypeCodeChar},     {c.int16, kTypeCodeInt16},   {c.uint32, kTypeCodeUInt32},
        {c.int32, kTypeCodeInt32},     {c.int64, kTypeCodeInt64},   {c.single, kTypeCodeSingle},
        {c.doubleType, kTypeCodeDouble}, {c.string, kTypeCodeString}, {c.object, kTypeCodeObject},
        {d.vec3, kTypeCodeValueType},  {d.mode, kTypeCodeValueType}, {d.unit, kTypeCodeClass},
        {GetArrayClass(c.single), kTypeCodeSZArray}, {ClassOf<List<float>>(), kTypeCodeGenericInstance},
    };
    for (const auto& [klass, code] : cases)
    {
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(klass->GetTypeCode(), code) << klass->GetFullName();
    }
    EXPECT_EQ(d.mode->GetEnumUnderlyingClass(), c.int32);
    // Null for a class that is not an enum.
    EXPECT_EQ(d.unit->GetEnumUnderlyingClass(), nullptr);
    EXPECT_EQ(d.unit->FindField("position")->GetTypeCode(), kTypeCodeValueType);
    EXPECT_EQ(d.unit->FindField("target")->GetTypeCode(), kTypeCodeClass);
    // Compared as a whole word, so an extra attribute bit would fail the test, not only a missing
    // one.
    EXPECT_EQ(d.iface->GetTypeAttributes(), kTypeAttributeInterface | kTypeAttributeAbstract);
    EXPECT_EQ(d.enemy->GetTypeAttributes(), kTypeAttributeSealed);
    // Each element type gives a List class of its own, though the type code is that of a generic
    // instance.
    EXPECT_FALSE(ClassOf<List<float>>() == ClassOf<List<int32_t>>());
}
