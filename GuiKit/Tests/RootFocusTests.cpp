// The root's focus: which controls hear of a move, in which order, with one argument object, and what is refused;
// HasFocus and ContainsFocus.
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Render/dfEventArgs.h"

#include <string>
#include <vector>

namespace rootfocustests {

using GuiKit::dfControl;
using GuiKit::dfFocusEventArgs;
using GuiKit::dfGUIManager;
using managed::Ref;

// Checks which controls are told of a focus move, in what order and with what argument.
// FocusProbe's overrides append to the shared list s_Heard, and Calls joins that list into one
// string to compare with a table. A test sets the starting focus, clears the list and then makes
// the move under test, so the calls from the starting move do not count.
struct Heard
{
    // The last of these is the control that holds the focus while the call runs.
    std::string control, notification, focused;
    // Holding the reference lets a test compare the objects' identity after the calls have
    // returned.
    Ref<dfFocusEventArgs> args;
};
std::vector<Heard> s_Heard;

std::string NameOf(const Ref<dfControl>& control)
{
    // Null becomes "-", the tables' sign for no focus.
    return control ? control->get_gameObject()->get_name()->ToUtf8() : std::string("-");
}

// Records the root's calls and nothing else: the base's bubbling would make every ancestor record too.
class FocusProbe : public dfControl
{
    VELMO_SCRIPT("", FocusProbe, GuiKit::dfControl)

    void OnEnterFocus(Ref<dfFocusEventArgs> args) override { Note("Enter", args); }
    void OnLeaveFocus(Ref<dfFocusEventArgs> args) override { Note("Leave", args); }
    void OnGotFocus(Ref<dfFocusEventArgs> args) override { Note("Got", args); }
    void OnLostFocus(Ref<dfFocusEventArgs> args) override { Note("Lost", args); }
    void Note(const char* notification, const Ref<dfFocusEventArgs>& args)
    {
        // Reads the focus during the call. The tables expect the new control even in Leave and
        // Lost, so the focus must change before the first notification.
        s_Heard.push_back({NameOf(Ref<dfControl>(this)), notification, NameOf(dfGUIManager::get_FocusedControl()),
                           args});
    }
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    // Comes first because FocusProbe derives from GuiKit's dfControl.
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<FocusProbe>(image);
});

// P (top level) holds A and B, B holds C; Q is another top-level control; R cannot take the focus.
class RootFocusTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        GuiKitTest::SetUp();
        P = AddControl<FocusProbe>(nullptr, "P");
        A = AddControl<FocusProbe>(P, "A");
        B = AddControl<FocusProbe>(P, "B");
        C = AddControl<FocusProbe>(B, "C");
        Q = AddControl<FocusProbe>(nullptr, "Q");
        R = AddControl<FocusProbe>(nullptr, "R");
        // R is left out, which is what makes it refuse the focus.
        for (const Ref<FocusProbe>& control : {P, A, B, C, Q})
            control->set_CanFocus(true);
        Step();
        // Drops anything recorded while the controls were set up and ran their first frame.
        s_Heard.clear();
    }
    void TearDown() override
    {
        s_Heard.clear();
        GuiKitTest::TearDown();
    }
    // Answers null for "-", as no control has that name, so the tables can also ask for no focus.
    Ref<dfControl> Named(const std::string& name)
    {
        for (const Ref<FocusProbe>& control : {P, A, B, C, Q, R})
            if (NameOf(control) == name)
                return control;
        return nullptr;
    }

    Ref<FocusProbe> P, A, B, C, Q, R;
};

// "control.notification(focused while it runs)" in call order.
std::string Calls()
{
    std::string text;
    for (const Heard& heard : s_Heard)
        text += (text.empty() ? "" : " ") + heard.control + "." + heard.notification + "(" + heard.focused + ")";
    return text;
}

// Leave and Enter go to the controls whose branch loses or gains the focus, Lost and Got to the
// two ends. From A to B the shared parent P hears nothing; from B to C, B still contains the focus
// and gets Lost without Leave. Leave runs from the control up to its ancestors.
TEST_F(RootFocusTest, AMoveNotifiesTheChainsThatChangeInOrder)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* calls;
        const char* focusedAfter;
    };
    const Case cases[] = {
        {"-", "A", "A.Enter(A) P.Enter(A) A.Got(A)", "A"},
        {"A", "B", "A.Leave(B) A.Lost(B) B.Enter(B) B.Got(B)", "B"},
        {"B", "C", "B.Lost(C) C.Enter(C) C.Got(C)", "C"},
        {"C", "B", "C.Leave(B) C.Lost(B) B.Got(B)", "B"},
        {"C", "-", "C.Leave(-) B.Leave(-) P.Leave(-) C.Lost(-)", "-"},
        {"A", "Q", "A.Leave(Q) P.Leave(Q) A.Lost(Q) Q.Enter(Q) Q.Got(Q)", "Q"},
        {"A", "A", "", "A"},
        {"-", "-", "", "-"},
        {"A", "R", "", "A"},  // R cannot take the focus: nothing changes, nothing is sent
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // The cases share one set of controls, so this also replaces the focus left by the case
        // before.
        dfGUIManager::SetFocus(Named(c.from));
        s_Heard.clear();
        dfGUIManager::SetFocus(Named(c.to));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(NameOf(dfGUIManager::get_FocusedControl()), c.focusedAfter);
    }
}

TEST_F(RootFocusTest, OneArgumentObjectNamesTheGainingAndTheLosingControl)
{
    dfGUIManager::SetFocus(A);
    s_Heard.clear();
    dfGUIManager::SetFocus(Q);
    // A.Leave, P.Leave, A.Lost, Q.Enter and Q.Got; the assert also guards the front() below.
    ASSERT_EQ(s_Heard.size(), 5u);
    const Ref<dfFocusEventArgs> args = s_Heard.front().args;
    for (const Heard& heard : s_Heard)
        EXPECT_EQ(heard.args.Get(), args.Get()) << heard.control << "." << heard.notification;
    EXPECT_EQ(NameOf(args->get_GotFocus()), "Q");
    EXPECT_EQ(NameOf(args->get_LostFocus()), "A");
}

// HasFocus is true for the focused control alone, ContainsFocus also for its ancestors: with C
// focused, B and P contain it, while B's sibling A does not.
TEST_F(RootFocusTest, HasAndContainsFocus)
{
    dfGUIManager::SetFocus(C);
    struct Case
    {
        const char* control;
        bool has, contains;
    };
    const Case cases[] = {
        {"C", true, true}, {"B", false, true}, {"P", false, true}, {"A", false, false}, {"Q", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(dfGUIManager::HasFocus(Named(c.control)), c.has);
        EXPECT_EQ(dfGUIManager::ContainsFocus(Named(c.control)), c.contains);
    }
    EXPECT_FALSE(dfGUIManager::HasFocus(nullptr));
    EXPECT_FALSE(dfGUIManager::ContainsFocus(nullptr));
    dfGUIManager::SetFocus(nullptr);
    // With the focus cleared, P no longer contains it, although C is still its descendant.
    EXPECT_FALSE(dfGUIManager::ContainsFocus(P));
}

} // namespace rootfocustests
