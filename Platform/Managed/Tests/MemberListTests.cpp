/*
 * Registers small classes whose members are declared by lists inside the class body, then reads
 * the result back through reflection. Listed carries the lists, Members() on its ClassBuilder
 * applies them, and the returned Class is queried by name, position and flags. IListed and
 * ListedMark are registered before Listed, whose lists refer to both. The remaining classes cover
 * a derived class with its own list, a derived class without one, and a template.
 */
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace managed;

namespace {

struct IListed
{
    virtual ~IListed() = default;
    virtual int32_t Rank() const = 0;
};

struct ListedMark : Attribute
{
};

class Listed : public Object, public IListed
{
    // Row order is part of the expected result, because the test compares field and method names
    // as whole sequences. The field attribute row sits right after frameName; a field row put
    // between them would move the mark to another field.
    VELMO_MEMBERS(Listed)
    VELMO_INTERFACES(IListed)
    VELMO_FIELDS(kFieldPublic, health, target)
    VELMO_FIELD_AS(kFieldSerializeField, m_frame, "frameName")
    VELMO_FIELD_ATTRIBUTE(New<ListedMark>())
    VELMO_FIELDS(kFieldPublic | kFieldNotSerialized, cache)
    VELMO_STATIC_FIELDS(kFieldPublic, s_count)
    VELMO_METHODS(Heal, Rank)
    VELMO_GETTERS(isDead)
    VELMO_OVERLOADS(Move, void(float), void(float, float))
    VELMO_METHOD_AS(DoFire, "Fire")
    VELMO_PROPERTIES(speed)
    VELMO_SETTERS(secret)
    VELMO_PROPERTY_AS("name", &Listed::GetName, nullptr)
    VELMO_EVENTS(Died)
    VELMO_CLASS_ATTRIBUTE(New<ListedMark>())

public:
    int32_t Rank() const override { return 3; }
    void Heal(int32_t amount) { health += amount; }
    // The getter list names only isDead, and the get_ prefix links it to this method. The same
    // convention ties speed, secret and Died to their get_, set_, add_ and remove_ methods.
    bool get_isDead() const { return health <= 0; }
    // Two signatures share this name, so &Listed::Move alone would be ambiguous; the overload list
    // spells out each signature.
    void Move(float) {}
    void Move(float, float) {}
    void DoFire() {}
    // speed is also a data member here, but it is listed only as a property, so it does not appear
    // among the reflected fields.
    float get_speed() const { return speed; }
    void set_speed(float v) { speed = v; }
    void set_secret(int32_t) {}
    // Returns the text for the property "name". Its row passes this getter explicitly and nullptr
    // for the setter, and the method is reflected as get_name.
    Ref<String> GetName() const { return String::FromUtf8("listed"); }
    void add_Died(Ref<Delegate>) {}
    void remove_Died(Ref<Delegate>) {}

    int32_t health = 10;
    Ref<Object> target;
    Ref<Object> cache;
    float speed = 1;
    static int32_t s_count;

private:
    int32_t m_frame = 0;  // lists reach private members
};
int32_t Listed::s_count = 0;

// Lists of its own, in a private section, after the base's.
class ListedChild : public Listed
{
    // A class body starts out private, so these lists and extra are all private members.
    VELMO_MEMBERS(ListedChild)
    VELMO_FIELDS(0, extra)
    int32_t extra = 0;
};

// No lists of its own: the base's are not applied again.
class Unlisted : public Listed
{
};

// The lists name Holder without its argument, which inside the template means the current
// instantiation. The type of value therefore follows V, and the test checks it with float.
template <class V>
class Holder : public Object
{
    VELMO_MEMBERS(Holder)
    VELMO_FIELDS(kFieldPublic, value)
    VELMO_METHODS(Get)

public:
    V Get() const { return value; }
    V value{};
};

// Copies the names in declaration order, so one comparison catches a missing, extra or misplaced
// field.
std::vector<std::string> FieldNames(const Class* k)
{
    std::vector<std::string> names;
    for (const Field& f : k->GetFields())
        names.push_back(f.GetName());
    return names;
}

// Overloads yield one entry each, so Move occurs twice in the result for Listed.
std::vector<std::string> MethodNames(const Class* k)
{
    std::vector<std::string> names;
    for (const Method& m : k->GetMethods())
        names.push_back(m.GetName());
    return names;
}

TEST(MemberListTests, ListsDeclareWhatTheBuilderRowsWouldInTheirOrder)
{
    Image& image = Image::Register("MemberListTests");
    ClassBuilder<IListed>(image, "Tests", "IListed");
    // The class is kept because the HasAttribute checks below look marks up by it.
    const Class* mark = ClassBuilder<ListedMark>(image, "Tests", "ListedMark").Parent<Attribute>().GetClass();
    Class* k = ClassBuilder<Listed>(image, "Tests", "Listed").Members().GetClass();
    ASSERT_NE(k, nullptr);
    // The private m_frame shows up under its given name frameName. s_count is absent because
    // static fields are held in a separate list.
    EXPECT_EQ(FieldNames(k), (std::vector<std::string>{"health", "target", "frameName", "cache"}));
    EXPECT_EQ(k->FindField("health")->GetFlags(), kFieldPublic);
    EXPECT_EQ(k->FindField("frameName")->GetFlags(), kFieldSerializeField);
    EXPECT_EQ(k->FindField("cache")->GetFlags(), kFieldPublic | kFieldNotSerialized);
    ASSERT_EQ(k->GetStaticFields().size(), 1u);
    EXPECT_EQ(k->GetStaticFields()[0].GetName(), "s_count");
    // Property and event accessors count as methods too, each at the place of its row: get_isDead
    // comes before Move, and the event adds its two methods last.
    EXPECT_EQ(MethodNames(k), (std::vector<std::string>{"Heal", "Rank", "get_isDead", "Move", "Move", "Fire",
                                                        "get_speed", "set_speed", "set_secret", "get_name",
                                                        "add_Died", "remove_Died"}));
    EXPECT_NE(k->FindMethod("Move", 2), nullptr);
    // The four are isDead, speed, secret and name. The lines below check which accessors they
    // have: isDead has no setter and secret no getter.
    ASSERT_EQ(k->GetProperties().size(), 4u);
    EXPECT_EQ(k->FindProperty("isDead")->GetSetter(), nullptr);
    EXPECT_NE(k->FindProperty("speed")->GetSetter(), nullptr);
    EXPECT_EQ(k->FindProperty("secret")->GetGetter(), nullptr);
    EXPECT_NE(k->FindProperty("name")->GetGetter(), nullptr);
    EXPECT_NE(k->FindEvent("Died"), nullptr);
    ASSERT_EQ(k->GetInterfaces().size(), 1u);
    EXPECT_EQ(k->GetInterfaces()[0], ClassOf<IListed>());
    // An attribute list marks the class, or the field listed just before it.
    EXPECT_TRUE(k->HasAttribute(mark));
    EXPECT_TRUE(k->FindField("frameName")->HasAttribute(mark));
    EXPECT_FALSE(k->FindField("target")->HasAttribute(mark));
    EXPECT_FALSE(k->FindField("cache")->HasAttribute(mark));

    // Private members are reached, read and written through the class.
    Ref<Listed> listed = New<Listed>();
    const Field* frame = k->FindField("frameName");
    EXPECT_TRUE(frame->SetValue(listed.Get(), Value::Int32(7)));
    EXPECT_EQ(frame->GetValue(listed.Get()).int32, 7);
    // Heal adds the boxed 5 to the initial health of 10, which gives the 15 expected below.
    Value args[] = {Value::Int32(5)};
    k->FindMethod("Heal")->Invoke(listed.Get(), args);
    EXPECT_EQ(listed->health, 15);

    Class* child = ClassBuilder<ListedChild>(image, "Tests", "ListedChild").Parent<Listed>().Members().GetClass();
    // Only the child's own list is reflected on it; the inherited health or Heal would show up
    // here if the base's lists were applied again.
    EXPECT_EQ(FieldNames(child), (std::vector<std::string>{"extra"}));
    EXPECT_TRUE(child->GetMethods().empty());

    // Unlisted inherits the list members of Listed, so finding them by name is not enough. This
    // check, done at compile time, requires telling inherited lists from own ones.
    static_assert(!detail::MemberListAccess::HasOwnLists<Unlisted>());
    Class* unlisted = ClassBuilder<Unlisted>(image, "Tests", "Unlisted").Parent<Listed>().GetClass();
    EXPECT_TRUE(unlisted->GetFields().empty());

    Class* holder = ClassBuilder<Holder<float>>(image, "Tests", "HolderOfFloat").Members().GetClass();
    EXPECT_EQ(FieldNames(holder), (std::vector<std::string>{"value"}));
    EXPECT_EQ(holder->FindField("value")->GetTypeClass(), ClassOf<float>());
    EXPECT_EQ(MethodNames(holder), (std::vector<std::string>{"Get"}));
}

} // namespace
