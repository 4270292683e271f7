// Member references and handles on a probe component of every member kind, the frame clip, dfList.Convert.
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfFrameClip.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/MemberRefTestSupport.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Delegate.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace memberreftests {

using GuiKit::dfMemberHandle;
using GuiKit::dfMemberRef;
using managed::Ref;
using memberreftest::Raised;
using memberreftest::RaisedClass;
using VelmoEngine::Vector3;

// One member of each kind and visibility.
class MemberRefProbe : public VelmoEngine::MonoBehaviour
{
    // Every member below is public to C++; the visibility that lookups see comes from these lists
    // instead. hidden has flags 0, Locked a private setter, and Secret stands among the private
    // methods. A member added to the class must be listed here too before a test can reach it by
    // name.
    VELMO_SCRIPT("", MemberRefProbe, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Count, Label, Spot)
    VELMO_FIELDS(0, hidden)
    VELMO_STATIC_FIELDS(managed::kFieldPublic | managed::kFieldLiteral, Limit)
    VELMO_PROPERTIES(Speed)
    VELMO_PROPERTIES_PRIVATE_SET(Locked)
    VELMO_SETTERS(Sink)
    VELMO_METHODS(Fire)
    VELMO_PRIVATE_METHODS(Secret)
    VELMO_FIELDS(managed::kFieldNotSerialized, Ping)
    VELMO_EVENTS(Ping)

public:
    using PingHandler = managed::Func<void()>;

    int32_t Count = 0;
    Ref<managed::String> Label;
    Vector3 Spot;
    int32_t hidden = 0;
    // Shared by all probes and still writable from C++, although it is registered as a literal.
    // The ignored write in the table of writes relies on it being 9.
    static inline int32_t Limit = 9;
    // Backs Speed and is not registered itself, so tests can set it behind a handle's back while
    // lookups find only the property.
    float speed = 0.0f;
    // Starts at a value other than the 4 a test tries to write, so an ignored write shows as 1.
    int32_t locked = 1;
    managed::EventField<void()> Ping;

    float get_Speed() { return speed; }
    void set_Speed(float value) { speed = value; }
    int32_t get_Locked() { return locked; }
    // This setter really stores: if a handle called it despite its private registration, the
    // read-back would be 4 and the test would fail.
    void set_Locked(int32_t value) { locked = value; }
    // A property with a setter and no getter, for the case where a handle cannot read its member.
    void set_Sink(int32_t) {}
    int32_t Fire() { return 1; }
    void Secret() {}
    void add_Ping(Ref<PingHandler> handler) { Ping.Add(handler); }
    void remove_Ping(Ref<PingHandler> handler) { Ping.Remove(handler); }
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    // The delegate class is built only when it has none yet, and before the probe is declared,
    // because the probe's event uses it as its type.
    if (!managed::ClassOf<MemberRefProbe::PingHandler>())
        managed::ClassBuilder<MemberRefProbe::PingHandler>(image, "", "MemberRefProbe+PingHandler",
                                                           managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    managed::DeclareScriptClasses<MemberRefProbe>(image);
});

Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }

// A box's or string's text, for comparing read-back values in tables.
std::string Text(const Ref<managed::Object>& value)
{
    // Tested first, so a null member reads as null without quotes and differs from a string
    // holding that word.
    if (!value)
        return "null";
    // The quotes keep a converted string apart from a number: 7 written to Label must come back as
    // "7" in quotes, not as a bare 7.
    if (const managed::String* s = dynamic_cast<const managed::String*>(value.Get()))
        return "\"" + s->ToUtf8() + "\"";
    // The suffix f separates a float from an integer: 3 written to Speed reads back as 3.000000f,
    // while an int32 box falls through to the next test and prints 3.
    if (std::optional<float> f = managed::Unbox<float>(value))
        return std::to_string(*f) + "f";
    if (std::optional<int32_t> i = managed::Unbox<int32_t>(value))
        return std::to_string(*i);
    // Other types give only their class name, so a table cannot compare their values this way.
    return value->GetClass()->GetName();
}

// Gives each test a live probe on its own game object. References and handles are made from it by
// member name, while the tests also change its fields directly.
class MemberRefTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Probe");
        m_Probe = managed::As<MemberRefProbe>(go->AddComponent(managed::TypeOf<MemberRefProbe>()));
        ASSERT_TRUE(m_Probe);
        // The field is static and outlives the probe, so it is put back for each test.
        MemberRefProbe::Limit = 9;
    }
    void TearDown() override
    {
        // The fixture lets go of the probe before the base class tears down.
        m_Probe.Reset();
        GuiKitTest::TearDown();
    }

    // A null name is passed on as a null string reference, because S needs real characters to
    // convert.
    Ref<dfMemberRef> RefTo(const char* name) { return managed::New<dfMemberRef>(m_Probe, name ? S(name) : nullptr); }

    Ref<MemberRefProbe> m_Probe;
};

TEST_F(MemberRefTest, PublicMembersOfEachKindResolveAndPrivateOnesOnlyAsMethods)
{
    const std::string missing = "MissingMemberException";
    // Raised for a member that is found but is neither a field nor a property, such as the method
    // Fire or the event Ping; a name that is not found raises the other class.
    const std::string notBindable = "InvalidCastException";
    struct Row
    {
        const char* name;
        bool valid;
        managed::Class* type;     // GetMemberClass, or null when it raises
        std::string typeRaises;   // what GetMemberType raises
        bool method;              // GetMethod finds one
        std::string handleRaises; // what GetHandle raises
    };
    const managed::CoreClasses& core = managed::GetCoreClasses();
    const std::vector<Row> rows = {
        {"Count", true, core.int32, "", false, ""},
        {"Label", true, core.string, "", false, ""},
        {"Spot", true, managed::ClassOf<Vector3>(), "", false, ""},
        {"Limit", true, core.int32, "", false, ""},  // a public static constant
        {"Speed", true, core.single, "", false, ""},
        {"Locked", true, core.int32, "", false, ""},
        {"Fire", true, core.int32, "", true, notBindable},
        {"Ping", true, managed::ClassOf<MemberRefProbe::PingHandler>(), "", false, notBindable},
        {"hidden", false, nullptr, missing, false, missing},
        {"Secret", false, nullptr, missing, true, missing},  // private: a method, but no public member
        {"count", false, nullptr, missing, false, missing},  // names match exactly
        {"enabled", true, core.boolean, "", false, ""},      // a base class's public property
        {"", false, nullptr, missing, false, missing},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<dfMemberRef> ref = RefTo(row.name);
        EXPECT_EQ(ref->get_IsValid(), row.valid);
        // Cleared for each row, so it stays null when the call raises, which is what the rows with
        // a null type expect.
        managed::Class* type = nullptr;
        EXPECT_EQ(RaisedClass([&] { type = ref->GetMemberClass(); }), row.typeRaises);
        EXPECT_EQ(type, row.type);
        // GetMemberType raises for a missing member, and nothing here would catch it, so only rows
        // with a type ask for it.
        if (row.type)
            EXPECT_EQ(managed::GetClassFromType(ref->GetMemberType().Get()), row.type);
        // Unlike the calls wrapped in RaisedClass, GetMethod answers null when it finds nothing.
        EXPECT_EQ(ref->GetMethod() != nullptr, row.method);
        EXPECT_EQ(RaisedClass([&] { ref->GetHandle(); }), row.handleRaises);
    }
    // Without a component nothing is valid.
    EXPECT_FALSE(managed::New<dfMemberRef>(nullptr, S("Count"))->get_IsValid());
}

TEST_F(MemberRefTest, MessagesAndTextFormNameTheComponentTypeAndMember)
{
    EXPECT_EQ(Raised([&] { RefTo("Nope")->GetMemberType(); }), "MissingMemberException: Missing MemberRefProbe.Nope.");
    EXPECT_EQ(Raised([&] { RefTo("Fire")->GetHandle(); }),
              "InvalidCastException: Member Fire is neither a field nor a property here");
    // A handle made directly on an object reports a missing member as an ArgumentException, not as
    // the MissingMemberException that a reference raises.
    EXPECT_EQ(Raised([&] { managed::New<dfMemberHandle>(Ref<managed::Object>(m_Probe), S("Nope")); }),
              "ArgumentException: The object has no public field or property Nope");

    struct Row
    {
        bool owner;
        const char* name;
        const char* text;
    };
    for (const Row& row : std::vector<Row>{{true, "Count", "MemberRefProbe.Count"},
                                           {false, "Count", "[Missing ComponentType].Count"},
                                           {true, "", "MemberRefProbe.[Missing MemberName]"},
                                           {true, nullptr, "MemberRefProbe.[Missing MemberName]"}})
    {
        Ref<dfMemberRef> ref = managed::New<dfMemberRef>(row.owner ? Ref<VelmoEngine::Component>(m_Probe) : nullptr,
                                                         row.name ? S(row.name) : nullptr);
        // Each half has its own placeholder, and an empty name reads the same as a null one.
        EXPECT_EQ(ref->ToString()->ToUtf8(), row.text);
    }
    // A destroyed component reads as none.
    Ref<dfMemberRef> ref = RefTo("Count");
    // The reference was made while the component lived, so this fails if validity is settled at
    // construction.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(m_Probe));
    EXPECT_FALSE(ref->get_IsValid());
    EXPECT_EQ(ref->ToString()->ToUtf8(), "[Missing ComponentType].Count");
}

TEST_F(MemberRefTest, WritesConvertToTheMemberTypeAndSkipWhatCannotBeWritten)
{
    struct Row
    {
        const char* member;
        // A function rather than a value, so each row makes its box or string only when it is
        // written.
        std::function<Ref<managed::Object>()> value;
        std::string raises;
        std::string after;  // the member read back
    };
    const std::vector<Row> rows = {
        {"Speed", [] { return managed::Box<int32_t>(3); }, "", "3.000000f"},
        {"Count", [] { return Ref<managed::Object>(S("5")); }, "", "5"},
        {"Label", [] { return managed::Box<int32_t>(7); }, "", "\"7\""},
        {"Label", [] { return Ref<managed::Object>(); }, "", "null"},
        {"Locked", [] { return managed::Box<int32_t>(4); }, "", "1"},  // setter not public: ignored
        {"Limit", [] { return managed::Box<int32_t>(4); }, "", "9"},   // a constant: ignored
        {"Count", [] { return Ref<managed::Object>(S("x")); }, "FormatException", "0"},
        {"Speed", [] { return managed::Box<bool>(true); }, "", "1.000000f"},
        {"Count", [] { return Ref<managed::Object>(managed::New<dfMemberRef>()); }, "InvalidCastException", "0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.member);
        // Reset before each row: Count holds 5 after the second row, and the later failing writes
        // must be seen to leave 0.
        m_Probe->Count = 0;
        m_Probe->Label = S("old");
        m_Probe->speed = 0.0f;
        Ref<dfMemberHandle> handle = RefTo(row.member)->GetHandle();
        EXPECT_EQ(RaisedClass([&] { handle->SetValue(row.value()); }), row.raises);
        // Read back after failed writes too, which shows that a conversion error leaves the member
        // as it was.
        EXPECT_EQ(Text(handle->GetValue()), row.after);
    }
}

TEST_F(MemberRefTest, AChangeStaysSeenUntilAcceptedOrWritten)
{
    // The handle takes the value present at its making as already seen.
    Ref<dfMemberHandle> handle = RefTo("Count")->GetHandle();
    handle->SetValue(managed::Box<int32_t>(1));
    EXPECT_EQ(m_Probe->Count, 1);
    EXPECT_FALSE(handle->HasChanged());
    m_Probe->Count = 2;
    EXPECT_TRUE(handle->HasChanged());
    m_Probe->Count = 1;  // changed back: still a change
    // Count equals the last written 1 again, so a plain comparison with that value would answer
    // false here.
    EXPECT_TRUE(handle->HasChanged());
    handle->AcceptCurrent();
    EXPECT_FALSE(handle->HasChanged());
    m_Probe->Count = 3;
    EXPECT_TRUE(handle->HasChanged());
    // Writing 4 also drops the pending change to 3, with no call to AcceptCurrent.
    handle->SetValue(managed::Box<int32_t>(4));
    EXPECT_FALSE(handle->HasChanged());
}

TEST_F(MemberRefTest, EqualBoxesAreNoChange)
{
    struct Row
    {
        const char* member;
        std::function<void()> set;
    };
    // NaN compares unequal to itself in C++, so a plain float comparison would report a change on
    // every check.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Row& row : std::vector<Row>{
             {"Spot", [&] { m_Probe->Spot = Vector3(1, 2, 3); }},  // two readings of one record
             {"Speed", [&] { m_Probe->speed = nan; }},             // NaN equals NaN
             {"Label", [&] { m_Probe->Label = S("same"); }}})      // strings by their characters
    {
        SCOPED_TRACE(row.member);
        // Set before the handle is made, so that HasChanged compares a second reading with an
        // equal first one.
        row.set();
        Ref<dfMemberHandle> handle = RefTo(row.member)->GetHandle();
        if (std::string(row.member) == "Label")
            m_Probe->Label = S("same");  // another string of the same text
        EXPECT_FALSE(handle->HasChanged());
    }
    // The counterpart: one differing component, 3 against 4, is enough to count as a change.
    Ref<dfMemberHandle> spot = RefTo("Spot")->GetHandle();
    m_Probe->Spot = Vector3(1, 2, 4);
    EXPECT_TRUE(spot->HasChanged());
}

TEST_F(MemberRefTest, AHandleOnAPropertyWithoutGetterFailsWhenMade)
{
    // The failure comes from GetHandle itself, before any value is asked for.
    EXPECT_EQ(RaisedClass([&] { RefTo("Sink")->GetHandle(); }), "ArgumentException");
    Ref<dfMemberHandle> locked = RefTo("Locked")->GetHandle();
    // A setter that is not public does not prevent a handle; it only clears writable, and the
    // value can still be read.
    EXPECT_FALSE(locked->writable);
    EXPECT_EQ(locked->GetValueClass(), managed::GetCoreClasses().int32);
}

TEST_F(MemberRefTest, TheFrameClipIsMadeWithAnEmptyFrameList)
{
    Ref<GuiKit::dfFrameClip> clip = managed::As<GuiKit::dfFrameClip>(
        MakeGameObject("Clip")->AddComponent(managed::TypeOf<GuiKit::dfFrameClip>()));
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->get_Frames());
    EXPECT_EQ(clip->get_Frames()->GetCount(), 0);
    // Frames are texts a handle converts on writing.
    clip->get_Frames()->Add(S("12"));
    Ref<dfMemberHandle> count = RefTo("Count")->GetHandle();
    // The string "12" goes through the same conversion as any written value and arrives in the
    // int32 field as 12.
    count->SetValue(Ref<managed::Object>((*clip->get_Frames())[0]));
    EXPECT_EQ(m_Probe->Count, 12);
}

TEST_F(MemberRefTest, ListConvertUsesTheGeneralConversion)
{
    Ref<GuiKit::dfList<int32_t>> numbers = GuiKit::dfList<int32_t>::Obtain();
    numbers->Add(1);
    numbers->Add(-20);
    // Converts element by element in order into a new list: 1 and -20 become "1" and "-20", and
    // the next step turns those into floats.
    Ref<GuiKit::dfList<Ref<managed::String>>> texts = numbers->Convert<Ref<managed::String>>();
    ASSERT_EQ(texts->get_Count(), 2);
    EXPECT_EQ(texts->get_Item(0)->ToUtf8(), "1");
    EXPECT_EQ(texts->get_Item(1)->ToUtf8(), "-20");

    Ref<GuiKit::dfList<float>> floats = texts->Convert<float>();
    ASSERT_EQ(floats->get_Count(), 2);
    EXPECT_EQ(floats->get_Item(1), -20.0f);

    texts->Add(S("x"));
    // The first two texts would convert, but a single unreadable element makes the whole call
    // raise.
    EXPECT_EQ(RaisedClass([&] { texts->Convert<int32_t>(); }), "FormatException");
}

} // namespace memberreftests
