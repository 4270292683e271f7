// The kit's message send by exact parameter classes, and its reflection helpers.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfReflectionExtensions.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/GameObject.h"

#include <string>
#include <vector>

namespace reflectiontests {

using GuiKit::dfReflectionExtensions;
using managed::Ref;
using managed::String;
using managed::Value;

// The list lives in a function-local static, so it is made on first use and outlives each test.
// The fixture's TearDown empties it, and tests that check several calls also clear it between
// checks.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Has the same int32_t representation as a plain number but is registered as a class of its own,
// so a boxed On and a boxed 1 hold equal bits and still select different methods.
enum class SignalMode : int32_t
{
    Off,
    On,
};

// Each call is heard as "who.Method(argument)".
class ExactListener : public VelmoEngine::MonoBehaviour
{
    // The overloaded names are declared with their full signatures, because a name alone would not
    // tell the C++ compiler which OnBoth or OnBase is meant. The other methods have one form and
    // need only the name.
    VELMO_SCRIPT("", ExactListener, VelmoEngine::MonoBehaviour)
    VELMO_OVERLOADS(OnBoth, void(Ref<String>), void())
    VELMO_OVERLOADS(OnBase, void(Ref<VelmoEngine::Component>), void())
    VELMO_METHODS(OnPlain, OnAny, OnText, OnValue, OnMode, OnRoutine)

public:
    void Hear(const std::string& call) { Heard().push_back(who + "." + call); }
    void OnPlain() { Hear("OnPlain()"); }
    // Dereferences text without a null test, so it depends on Signal not matching a null argument
    // to a String parameter. The null case for OnBoth below expects the parameterless overload
    // instead.
    void OnBoth(Ref<String> text) { Hear("OnBoth(" + text->ToUtf8() + ")"); }
    void OnBoth() { Hear("OnBoth()"); }
    // Heard under a different text than the bare overload, so a test can see which one ran.
    // Sending a Transform must not produce this entry.
    void OnBase(Ref<VelmoEngine::Component>) { Hear("OnBase(Component)"); }
    void OnBase() { Hear("OnBase()"); }
    void OnAny(Ref<managed::Object> value) { Hear(value ? "OnAny(object)" : "OnAny(null)"); }
    void OnText(Ref<String>) { Hear("OnText(text)"); }
    // Returns a plain number so that a test can show a result that is no enumerator is ignored:
    // the call still counts as handled and no coroutine comes of it.
    int32_t OnValue(int32_t value)
    {
        Hear("OnValue(" + std::to_string(value) + ")");
        return value;
    }
    // Writes the underlying number, so SignalMode::On is heard as OnMode(1), the same digits a
    // plain Int32 of 1 would give.
    void OnMode(SignalMode mode) { Hear("OnMode(" + std::to_string(static_cast<int32_t>(mode)) + ")"); }
    // A coroutine: the body runs up to co_yield when first advanced, and the second entry is added
    // only when something advances it again. The two entries therefore show how far it has been
    // driven.
    Ref<managed::IEnumerator> OnRoutine()
    {
        Hear("OnRoutine started");
        co_yield nullptr;
        Hear("OnRoutine resumed");
    }

    // Set by AddListener after the component is added. It tells listeners on different objects, or
    // several on one object, apart in the shared list.
    std::string who;
};

// Another class on the same object: only OnPlain.
class PlainListener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", PlainListener, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnPlain)

public:
    void OnPlain() { Heard().push_back("plain.OnPlain()"); }
};

// GetAllFields: an own field, an inherited private one, and one marked each way.
struct FieldsBase : managed::Object
{
    // Registered below without any flag, so it stands for a non-public field of a base class that
    // GetAllFields must still return.
    int32_t inherited = 0;
    int32_t markedByAttribute = 0;
};
struct FieldsDerived : FieldsBase
{
    int32_t own = 0;
    int32_t markedByFlag = 0;
};

// Declares everything the tests look up by class. SignalMode must be known to the image for its
// boxes to carry a class, and FieldsBase is declared before FieldsDerived, which names it as its
// parent.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::ClassBuilder<SignalMode>(image, "", "SignalMode").EnumValue("Off", SignalMode::Off).EnumValue("On", SignalMode::On);
    managed::DeclareScriptClasses<ExactListener, PlainListener>(image);
    // FieldAttribute applies to the field declared just before it, so only markedByAttribute is
    // hidden and inherited stays visible to GetAllFields.
    managed::ClassBuilder<FieldsBase>(image, "", "FieldsBase")
        .Field<&FieldsBase::inherited>("inherited")
        .Field<&FieldsBase::markedByAttribute>("markedByAttribute")
        .FieldAttribute(managed::New<VelmoEngine::HideInInspector>());
    // The derived class hides its second field by a flag instead of an attribute object.
    // GetAllFields has to honour both ways, which is why neither marked field is in the expected
    // names.
    managed::ClassBuilder<FieldsDerived>(image, "", "FieldsDerived")
        .Parent<FieldsBase>()
        .Field<&FieldsDerived::own>("own", managed::kFieldPublic)
        .Field<&FieldsDerived::markedByFlag>("markedByFlag", managed::kFieldHideInInspector);
});

class ReflectionTest : public guikittest::GuiKitTest
{
protected:
    // Clears the shared list first, then lets the kit's fixture tear down, so that entries of one
    // test are not compared in the next.
    void TearDown() override
    {
        Heard().clear();
        guikittest::GuiKitTest::TearDown();
    }
    Ref<ExactListener> AddListener(const Ref<VelmoEngine::GameObject>& go, const char* who)
    {
        Ref<ExactListener> listener = go->AddComponent<ExactListener>();
        listener->who = who;
        return listener;
    }
};

// One object carries an enabled listener, a disabled one and a listener of another class. The
// cases check both the returned flag and the exact calls, so an extra call fails as surely as a
// missing one.
TEST_F(ReflectionTest, SignalCallsTheMethodOfExactlyTheArgumentsClasses)
{
    Ref<VelmoEngine::GameObject> go = MakeGameObject("listeners");
    AddListener(go, "a");
    // No expected list below holds an entry starting with "off.", so a disabled behaviour must be
    // skipped even though it has the methods.
    AddListener(go, "off")->set_enabled(false);
    go->AddComponent<PlainListener>();
    const Value text[] = {Value::FromObject(String::FromUtf8("x"))};
    // One argument whose value is null. This is not the same as an empty argument list, which the
    // last case passes as {}.
    const Value none[] = {Value()};
    // The transform's own class is Transform, which derives from Component. Signal compares
    // classes exactly, so OnBase(Component) is passed over and the bare OnBase() runs.
    const Value component[] = {Value::FromObject(go->get_transform())};
    const Value number[] = {Value::Int32(4)};
    struct Case
    {
        const char* what;
        const char* message;
        // A span does not own its values, so the arrays above must stay alive until the loop over
        // the cases is done.
        std::span<const Value> args;
        bool handled;
        std::vector<std::string> heard;
    };
    // The order of choice shows in OnBoth: a string picks the String overload, while a null does
    // not match it and falls back to the parameterless one. OnText has no parameterless form, so
    // with a null or with no arguments nothing runs and the result is false.
    const std::vector<Case> cases = {
        {"arguments to a parameterless method", "OnPlain", text, true, {"a.OnPlain()", "plain.OnPlain()"}},
        {"the matching one only", "OnBoth", text, true, {"a.OnBoth(x)"}},
        {"a derived class is not the parameter's", "OnBase", component, true, {"a.OnBase()"}},
        {"a string is not Object", "OnAny", text, false, {}},
        {"a null argument is Object", "OnAny", none, true, {"a.OnAny(null)"}},
        {"a null argument fits no string", "OnText", none, false, {}},
        {"a null argument and the fallback", "OnBoth", none, true, {"a.OnBoth()"}},
        {"a result that is no enumerator", "OnValue", number, true, {"a.OnValue(4)"}},
        {"no such method anywhere", "OnMissing", text, false, {}},
        {"no arguments, no fallback", "OnText", {}, false, {}},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        EXPECT_EQ(dfReflectionExtensions::Signal(go.Get(), c.message, c.args), c.handled) << c.what;
        EXPECT_EQ(Heard(), c.heard) << c.what;
    }
}

TEST_F(ReflectionTest, TheScriptFormTakesBoxesOfTheirOwnClass)
{
    Ref<VelmoEngine::GameObject> go = MakeGameObject("listener");
    AddListener(go, "a");
    // Wraps one object in an array of length 1. Passing nullptr gives an array with one null
    // element, whereas the OnPlain case passes no array at all.
    auto one = [](Ref<managed::Object> value) {
        Ref<dfReflectionExtensions::ObjectArray> args = dfReflectionExtensions::ObjectArray::Create(1);
        (*args)[0] = std::move(value);
        return args;
    };
    struct Case
    {
        const char* message;
        Ref<dfReflectionExtensions::ObjectArray> args;
        bool handled;
        std::vector<std::string> heard;
    };
    // The class of the box decides, not its contents. Box(On) reaches OnMode and is heard as 1,
    // but Box(int32_t(1)) does not, and Box(On) is not taken as the int32_t of OnValue either.
    const std::vector<Case> cases = {
        {"OnValue", one(managed::Box(int32_t(3))), true, {"a.OnValue(3)"}},
        {"OnMode", one(managed::Box(SignalMode::On)), true, {"a.OnMode(1)"}},
        {"OnMode", one(managed::Box(int32_t(1))), false, {}},  // an Int32 is not the enumeration
        {"OnValue", one(managed::Box(SignalMode::On)), false, {}},
        {"OnAny", one(nullptr), true, {"a.OnAny(null)"}},
        {"OnPlain", nullptr, true, {"a.OnPlain()"}},
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        EXPECT_EQ(dfReflectionExtensions::Signal(go, String::FromUtf8(c.message), c.args), c.handled) << c.message;
        EXPECT_EQ(Heard(), c.heard) << c.message;
    }
}

TEST_F(ReflectionTest, AnEnumeratorResultRunsAsACoroutineOfItsComponent)
{
    Ref<VelmoEngine::GameObject> go = MakeGameObject("listener");
    Ref<ExactListener> listener = AddListener(go, "a");
    // The first part of the routine has to run within Signal itself: its entry is expected before
    // any Step.
    EXPECT_TRUE(dfReflectionExtensions::Signal(go.Get(), "OnRoutine", {}));
    EXPECT_EQ(Heard(), std::vector<std::string>{"a.OnRoutine started"});
    Step(2);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a.OnRoutine started", "a.OnRoutine resumed"}));

    // Stopped with its component's coroutines: it never resumes.
    Heard().clear();
    EXPECT_TRUE(dfReflectionExtensions::Signal(go.Get(), "OnRoutine", {}));
    // Stopping goes through the listener rather than the sender, because the coroutine belongs to
    // the component whose method returned it. The same two steps that resumed it above now add
    // nothing.
    listener->StopAllCoroutines();
    Step(2);
    EXPECT_EQ(Heard(), std::vector<std::string>{"a.OnRoutine started"});
}

// The leaf has no listener, so the search moves up to middle, which handles the message. The
// listener on top could handle it too, but must not be heard.
TEST_F(ReflectionTest, SignalHierarchyStopsAtTheFirstObjectThatHandlesIt)
{
    Ref<VelmoEngine::GameObject> top = MakeGameObject("top");
    Ref<VelmoEngine::GameObject> middle = MakeGameObject("middle");
    Ref<VelmoEngine::GameObject> leaf = MakeGameObject("leaf");
    middle->get_transform()->set_parent(top->get_transform());
    leaf->get_transform()->set_parent(middle->get_transform());
    AddListener(top, "top");
    AddListener(middle, "middle");
    Ref<dfReflectionExtensions::ObjectArray> args = dfReflectionExtensions::ObjectArray::Create(1);
    (*args)[0] = String::FromUtf8("x");
    EXPECT_TRUE(dfReflectionExtensions::SignalHierarchy(leaf, String::FromUtf8("OnBoth"), args));
    EXPECT_EQ(Heard(), std::vector<std::string>{"middle.OnBoth(x)"});
    Heard().clear();
    // With no object up the chain having the method, the walk passes top, runs out of parents and
    // returns false without a call.
    EXPECT_FALSE(dfReflectionExtensions::SignalHierarchy(leaf, String::FromUtf8("OnMissing"), args));
    EXPECT_TRUE(Heard().empty());
}

TEST_F(ReflectionTest, MethodLookUpParameterMatchAndFields)
{
    const managed::Class* listener = managed::ClassOf<ExactListener>();
    const managed::Class* text = managed::ClassOf<String>();
    const managed::Class* object = managed::ClassOf<managed::Object>();
    const managed::Class* component = managed::ClassOf<VelmoEngine::Component>();
    const managed::Class* transform = managed::ClassOf<VelmoEngine::Transform>();
    const managed::Class* int32 = managed::ClassOf<int32_t>();

    const managed::Class* textOnly[] = {text};
    // The type list selects among the overloads: String gives the one with 1 parameter, and the
    // empty list gives the one with 0.
    const managed::Method* withText = dfReflectionExtensions::GetMethod(listener, "OnBoth", textOnly);
    ASSERT_NE(withText, nullptr);
    EXPECT_EQ(withText->GetParameterCount(), 1);
    const managed::Method* bare = dfReflectionExtensions::GetMethod(listener, "OnBoth", dfReflectionExtensions::EmptyTypes());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetParameterCount(), 0);
    const managed::Class* objectOnly[] = {object};
    // Neither overload takes an Object, so the look-up gives null rather than the nearest one. A
    // null class likewise gives null.
    EXPECT_EQ(dfReflectionExtensions::GetMethod(listener, "OnBoth", objectOnly), nullptr);
    EXPECT_EQ(dfReflectionExtensions::GetMethod(nullptr, "OnBoth", textOnly), nullptr);

    const managed::Class* transformOnly[] = {transform};
    const managed::Class* int32Only[] = {int32};
    const managed::Class* two[] = {transform, transform};
    const managed::Class* int64Only[] = {managed::ClassOf<int64_t>()};
    const managed::Class* componentOnly[] = {component};
    const managed::Method* onBase = dfReflectionExtensions::GetMethod(listener, "OnBase", componentOnly);
    const managed::Method* onAny = dfReflectionExtensions::GetMethod(listener, "OnAny", objectOnly);
    const managed::Method* onValue = dfReflectionExtensions::GetMethod(listener, "OnValue", int32Only);
    // Stops here if a look-up failed. ParametersMatch answers false for a null method, so the
    // cases that expect false would otherwise pass without testing anything.
    ASSERT_TRUE(onBase && onAny && onValue);
    struct Case
    {
        const char* what;
        const managed::Method* method;
        dfReflectionExtensions::TypeList types;
        bool match;
    };
    // This check is looser than the choice Signal makes: a Transform is accepted for a Component
    // parameter and an Int32 for an Object. It still does not go from base to derived or from
    // Int64 to Int32, and the number of types must agree.
    const Case cases[] = {
        {"a derived class", onBase, transformOnly, true},
        {"a base class", onBase, objectOnly, false},
        {"another count", onBase, two, false},
        {"a value type into Object", onAny, int32Only, true},
        {"another scalar", onValue, int64Only, false},
        {"the scalar itself", onValue, int32Only, true},
        {"no method", nullptr, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfReflectionExtensions::ParametersMatch(c.method, c.types), c.match) << c.what;

    // The order matters to the comparison: the class's own fields come first, then those of its
    // base.
    std::vector<std::string> names;
    for (const managed::Field* field : dfReflectionExtensions::GetAllFields(managed::ClassOf<FieldsDerived>()))
        names.push_back(field->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"own", "inherited"}));
    EXPECT_TRUE(dfReflectionExtensions::GetAllFields(nullptr).empty());

    EXPECT_EQ(dfReflectionExtensions::GetBaseType(managed::ClassOf<FieldsDerived>()), managed::ClassOf<FieldsBase>());
    EXPECT_EQ(dfReflectionExtensions::GetBaseType(nullptr), nullptr);
    EXPECT_EQ(dfReflectionExtensions::GetMemberType(*withText), dfReflectionExtensions::MemberTypes::Method);
    EXPECT_EQ(dfReflectionExtensions::GetMemberType(*managed::ClassOf<FieldsBase>()->FindField("inherited")),
              dfReflectionExtensions::MemberTypes::Field);
    managed::Assembly* kit = dfReflectionExtensions::GetAssembly(managed::ClassOf<dfReflectionExtensions>());
    ASSERT_NE(kit, nullptr);  // the kit's image is loaded as an assembly when scripting starts
    EXPECT_EQ(kit->GetImage(), managed::ClassOf<dfReflectionExtensions>()->GetImage());
    EXPECT_EQ(kit->GetName(), "GuiKit");
    EXPECT_EQ(dfReflectionExtensions::GetAssembly(nullptr), nullptr);
}

} // namespace reflectiontests
