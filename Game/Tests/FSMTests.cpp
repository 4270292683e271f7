// The state machine base: its refusals (one error each, the machine unchanged) and the order in which handlers,
// callbacks and state changes happen, scripted against a recording of every handler call.
#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Core/FSM.h"
#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/DebugCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Game::FSM;
using Game::FSMState;
using Game::FSMStateHandler;
using Game::FSMTransition;
using Game::FSMTransitionHandler;
using managed::Ref;
using managed::String;
namespace GS = Game::GameStrings;

// One call of the engine's debug log, kept with its level so that errors can be told from other
// messages.
struct FsmLogLine
{
    int32_t level;
    std::string text;
};

// The log callback set in SetUp captures nothing, so it reaches its lines through this static
// list. The list outlives a test, which is why it is cleared in SetUp and again before each table
// row.
std::vector<FsmLogLine>& FsmLog()
{
    static std::vector<FsmLogLine> s_Log;
    return s_Log;
}

Ref<String> S(const std::string& text)
{
    return String::FromUtf8(text);
}

// Joins the parts in order, with nothing between them. The expected errors are built this way from
// the message constants and the state names.
std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

// A machine whose handlers write "enter A", "update A", "exit A" and "A>B" into calls; each may run extra code.
struct Rig
{
    // Created directly and not placed on a game object, so no frame loop drives it: Update runs
    // only when a test calls it.
    Ref<FSM> fsm = managed::New<FSM>();
    // The one record for state handlers and transition callbacks alike, so their order relative to
    // each other can be compared.
    std::vector<std::string> calls;
    std::function<void(const std::string&)> hook;  // called after each recorded call with its text

    Ref<FSMStateHandler> Handler(const std::string& text)
    {
        // The handler keeps a pointer to this rig. A rig therefore has to stay where it was built
        // while its machine is in use, and the helpers take it by reference.
        return FSMStateHandler::FromCallable([this, text] { Note(text); });
    }
    void Note(const std::string& text)
    {
        // Recorded before the hook runs. A hook that throws still leaves its call in the list, and
        // one that changes the state has the nested calls listed after it.
        calls.push_back(text);
        if (hook)
            hook(text);
    }
    void State(const std::string& name)
    {
        // The argument order of AddState is enter, update, exit.
        fsm->AddState(S(name), Handler("enter " + name), Handler("update " + name), Handler("exit " + name));
    }
    void Transition(const std::string& from, const std::string& to)
    {
        // If the machine refuses the transition, the handler is simply dropped and its text never
        // appears in calls.
        fsm->AddTransition(S(from), S(to), Handler(from + ">" + to));
    }
    std::string Current() const
    {
        const Ref<FSMState>& state = fsm->GetCurrentState();
        // There is no current state until an initial one is set, and the reference is null until
        // then.
        return state ? state->name->ToUtf8() : std::string("(none)");
    }
    // Every state with its handlers and transitions and the current state, to see that a refusal changed nothing.
    std::string Describe() const
    {
        // Includes the addresses of states and handler chains, so replacing a handler by another
        // with the same behaviour also changes the text. Addresses make it comparable only with
        // another description of the same rig.
        std::ostringstream text;
        text << "current " << Current();
        for (const auto& [name, state] : *fsm->GetStates())
        {
            text << "; " << name->ToUtf8() << ' ' << state.Get() << ' ' << state->OnEnter.GetHandlers().Get() << " ->";
            for (const auto& [target, transition] : *state->transitions)
                text << ' ' << target->ToUtf8() << '=' << transition->target->name->ToUtf8() << '/'
                     << transition->OnTransition.GetHandlers().Get();
        }
        return text.str();
    }
};

class FSMTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        FsmLog().clear();
        namespace ec = VelmoEngine::EngineCall;
        // Replaces the engine's log call, so messages land in the list. A null message is stored
        // as empty text, and the context object is ignored.
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* message, managed::Object*) {
            FsmLog().push_back({level, message ? message->ToUtf8() : std::string()});
        });
    }

    // Keeps the error lines only, in the order logged. It is static so that RunFlows can receive
    // it as a plain function.
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const FsmLogLine& line : FsmLog())
            if (line.level == VelmoEngine::Debug::kLevelError)
                errors.push_back(line.text);
        return errors;
    }
};

TEST_F(FSMTest, TheSpritesImageDeclaresTheMachineClasses)
{
    // Looks the classes up by the names other code would use and compares them with the C++ types,
    // so a renamed or unregistered class fails here.
    const managed::Image* image = managed::Image::Find(Game::kSpritesImageName);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->FindClass("Game", "FSM"), managed::ClassOf<FSM>());
    EXPECT_EQ(image->FindClass("Game", "FSMState"), managed::ClassOf<FSMState>());
    EXPECT_EQ(image->FindClass("Game", "FSMTransition"), managed::ClassOf<FSMTransition>());
    const managed::Class* fsm = managed::ClassOf<FSM>();
    EXPECT_TRUE(fsm->IsSubclassOf(managed::ClassOf<VelmoEngine::MonoBehaviour>(), false));
    // These methods take different numbers of parameters, yet -1 finds them all. Where a test
    // needs a certain overload it passes the count instead.
    for (const char* method : {"Update", "Start", "AddState", "AddTransition", "SetInitialState", "ChangeState",
                               "IsInState"})
        EXPECT_NE(fsm->FindMethod(method, -1), nullptr) << method;
    for (const char* field : {"states", "currentState"})
        EXPECT_NE(fsm->FindField(field), nullptr) << field;
    for (const char* field : {"transitions", "name", "OnEnter", "OnUpdate", "OnExit"})
        EXPECT_NE(managed::ClassOf<FSMState>()->FindField(field), nullptr) << field;
    for (const char* method : {"add_OnEnter", "remove_OnExit", "Enter", "Update", "Exit", "AddTransition"})
        EXPECT_NE(managed::ClassOf<FSMState>()->FindMethod(method, -1), nullptr) << method;
    for (const char* member : {"target", "OnTransition"})
        EXPECT_NE(managed::ClassOf<FSMTransition>()->FindField(member), nullptr) << member;
    EXPECT_NE(managed::ClassOf<FSMTransition>()->FindMethod("Trigger", 0), nullptr);
}

// What managed code calls by name: the operations, the handler events' accessors (a delegate of another type is
// refused by the call and changes nothing), and a handler's exception coming out of the call.
TEST_F(FSMTest, ManagedCallersReachTheMachineAndItsEventsByName)
{
    Rig rig;
    rig.State("A");
    rig.State("B");
    const managed::Class* fsmClass = managed::ClassOf<FSM>();
    // Finds a method by name and argument count and invokes it on the rig's machine. It returns
    // false both when the method is missing and when the call fails; the expectation inside tells
    // the first case apart.
    const auto call = [&](const char* method, std::vector<managed::Value> args, managed::Value* result = nullptr,
                          Ref<managed::Exception>* thrown = nullptr) {
        const managed::Method* found = fsmClass->FindMethod(method, static_cast<int>(args.size()));
        EXPECT_NE(found, nullptr) << method;
        return found && found->Invoke(rig.fsm.Get(), args, result, thrown);
    };
    const auto text = [](const char* name) { return managed::Value::FromObject(Ref<managed::Object>(S(name))); };
    // The null handler makes this a transition without a callback, which is why no A>B appears in
    // the calls compared below.
    EXPECT_TRUE(call("AddTransition", {text("A"), text("B"), managed::Value::FromObject(nullptr)}));
    EXPECT_TRUE(call("SetInitialState", {text("A")}));

    // Fetched from the machine itself, so the handler added below joins the chain that ChangeState
    // will run.
    const Ref<FSMState> b = rig.fsm->GetStates()->Get(S("B"));
    const managed::Method* addEnter = managed::ClassOf<FSMState>()->FindMethod("add_OnEnter", 1);
    ASSERT_NE(addEnter, nullptr);
    const Ref<FSMStateHandler> later = rig.Handler("enter B later");
    const managed::Value laterArg[] = {managed::Value::FromObject(Ref<managed::Object>(later))};
    EXPECT_TRUE(addEnter->Invoke(b.Get(), laterArg));
    using OtherHandler = managed::Func<void(int32_t)>;
    const Ref<OtherHandler> other = OtherHandler::FromCallable([&](int32_t) { rig.Note("other"); });
    const managed::Value otherArg[] = {managed::Value::FromObject(Ref<managed::Object>(other))};
    // This delegate takes an int, so the accessor has to refuse it. The list of calls below
    // confirms it: entering B leaves no entry reading other.
    EXPECT_FALSE(addEnter->Invoke(b.Get(), otherArg));

    managed::Value result;
    EXPECT_TRUE(call("ChangeState", {text("B")}));
    EXPECT_TRUE(call("IsInState", {text("B")}, &result));
    // The kind is checked before the value, because a result of another kind would make the
    // boolean field meaningless.
    EXPECT_EQ(result.kind, managed::ValueKind::Boolean);
    EXPECT_TRUE(result.boolean);
    // The handler added through the accessor runs after the one given to AddState.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"enter A", "exit A", "enter B", "enter B later"}));

    // Installed after the comparison above, so the earlier requests run without interference.
    rig.hook = [](const std::string& at) {
        if (at == "update B")
            managed::Throw(managed::New<managed::Exception>("handler failed"));
    };
    Ref<managed::Exception> thrown;
    // The exception doesn't leave Invoke as a C++ exception here: the call returns false and hands
    // the exception over through the last argument.
    EXPECT_FALSE(call("Update", {}, nullptr, &thrown));
    ASSERT_NE(thrown.Get(), nullptr);
    EXPECT_EQ(thrown->GetMessageUtf8(), "handler failed");
}

// States that lead to each other (and to themselves) form cycles: dropped, the machine is collected whole.
TEST_F(FSMTest, ADroppedMachineOfCyclicStatesIsCollected)
{
    // Clears what earlier tests left behind before the counts are taken. Otherwise such leftovers
    // could be freed by the later collection and bring the counts below the starting values.
    managed::CollectGarbage();
    const managed::Class* stateClass = managed::ClassOf<FSMState>();
    const managed::Class* transitionClass = managed::ClassOf<FSMTransition>();
    const int32_t states = stateClass->GetLiveCount();
    const int32_t transitions = transitionClass->GetLiveCount();
    {
        // The inner block ends the life of this reference, leaving nothing in the test that holds
        // the machine when the second collection runs.
        Ref<FSM> fsm = managed::New<FSM>();
        for (const char* name : {"A", "B"})
            fsm->AddState(S(name), nullptr, nullptr, nullptr);
        fsm->AddTransition(S("A"), S("B"), nullptr);
        fsm->AddTransition(S("B"), S("A"), nullptr);
        fsm->AddTransition(S("A"), S("A"), nullptr);
        fsm->SetInitialState(S("A"));
        // Checked while the machine lives, to show that the objects really existed: two states,
        // and the three transitions A>B, B>A and A>A.
        EXPECT_EQ(stateClass->GetLiveCount(), states + 2);
        EXPECT_EQ(transitionClass->GetLiveCount(), transitions + 3);
    }
    managed::CollectGarbage();
    // Back at the starting counts. A single reference left on the current state would keep A
    // alive, and B with it through the transition.
    EXPECT_EQ(stateClass->GetLiveCount(), states);
    EXPECT_EQ(transitionClass->GetLiveCount(), transitions);
}

// Each refused request: one error, its parts in order, no handler run and the machine as it was.
TEST_F(FSMTest, EachRefusalLogsOneErrorAndChangesNothing)
{
    // A row brings the machine to a starting point along path, then makes one request that must be
    // refused with exactly the given error text.
    struct RefusalCase
    {
        const char* name;
        std::vector<std::string> path;  // the initial state, then the changes made before the refused request
        std::function<void(Rig&)> request;
        std::string error;
    };
    // The usual starting point: A is the initial state and no change follows.
    const std::vector<std::string> atA{"A"};
    const RefusalCase cases[] = {
        {"a state declared twice keeps its handlers", atA,
         [](Rig& rig) { rig.fsm->AddState(S("A"), rig.Handler("second enter"), nullptr, nullptr); },
         Cat({GS::kFsmStateTwiceHead, "A", GS::kFsmStateTwiceTail})},
        {"a transition from an undeclared state", atA, [](Rig& rig) { rig.Transition("X", "A"); },
         std::string(GS::kFsmTransitionUnknownState)},
        {"a transition declared before its target state", atA, [](Rig& rig) { rig.Transition("A", "X"); },
         std::string(GS::kFsmTransitionUnknownState)},
        {"a transition declared twice keeps the first", atA, [](Rig& rig) { rig.Transition("A", "B"); },
         Cat({GS::kFsmTransitionTwice, "B"})},
        {"an undeclared initial state", atA, [](Rig& rig) { rig.fsm->SetInitialState(S("X")); },
         Cat({GS::kFsmInitialUnknown, "X"})},
        {"a change to an undeclared state", atA, [](Rig& rig) { rig.fsm->ChangeState(S("X")); },
         Cat({GS::kFsmChangeUnknown, "X"})},
        {"a change without a declared transition", atA, [](Rig& rig) { rig.fsm->ChangeState(S("C")); },
         Cat({GS::kFsmChangeUndeclaredHead, "A", GS::kFsmChangeUndeclaredMiddle, "C"})},
        {"a change back along a one-way transition", {"A", "B"}, [](Rig& rig) { rig.fsm->ChangeState(S("A")); },
         Cat({GS::kFsmChangeUndeclaredHead, "B", GS::kFsmChangeUndeclaredMiddle, "A"})},
        {"a self-change without a declared self-transition", atA, [](Rig& rig) { rig.fsm->ChangeState(S("A")); },
         Cat({GS::kFsmChangeUndeclaredHead, "A", GS::kFsmChangeUndeclaredMiddle, "A"})},
        {"a change before any initial state", {}, [](Rig& rig) { rig.fsm->ChangeState(S("B")); },
         Cat({GS::kFsmChangeNoCurrent, "B"})},
        {"a state without a name", atA, [](Rig& rig) { rig.fsm->AddState(nullptr, nullptr, nullptr, nullptr); },
         std::string(GS::kFsmStateNoName)},
        {"a null name to change to", atA, [](Rig& rig) { rig.fsm->ChangeState(nullptr); },
         std::string(GS::kFsmChangeUnknown)},
    };
    // A fresh machine for each row, so a state or handler added by one request can't influence the
    // next.
    for (const RefusalCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Rig rig;
        for (const char* name : {"A", "B", "C"})
            rig.State(name);
        // The only declared transition. A to C, B to A and A to A are therefore undeclared, and
        // declaring A>B again is the duplicate.
        rig.Transition("A", "B");
        // The first name is set as the initial state and later ones are changed to: A, B gives
        // SetInitialState(A), then ChangeState(B). An empty path leaves the machine without a
        // current state.
        for (size_t i = 0; i < row.path.size(); ++i)
        {
            if (i == 0)
                rig.fsm->SetInitialState(S(row.path[i]));
            else
                rig.fsm->ChangeState(S(row.path[i]));
        }
        // Getting to the starting point has already run handlers such as enter A. Clearing here
        // leaves only what the refused request causes.
        rig.calls.clear();
        FsmLog().clear();
        // Taken after the path and just before the request, so a difference can come only from the
        // request.
        const std::string before = rig.Describe();
        row.request(rig);
        EXPECT_EQ(Errors(), std::vector<std::string>{row.error});
        // Counts lines of every level, so an additional warning or plain message would fail too.
        EXPECT_EQ(FsmLog().size(), 1u);
        EXPECT_EQ(rig.calls, std::vector<std::string>{});
        EXPECT_EQ(rig.Describe(), before);
    }
}

// A rig with the states A, B, C and the transitions A>B, B>C; each case adds its own and runs its requests.
Rig& BaseRig(Rig& rig)
{
    // Fills the caller's rig in place, because the handlers made by State keep its address. States
    // come before transitions, since a transition naming an undeclared state is refused.
    for (const char* name : {"A", "B", "C"})
        rig.State(name);
    rig.Transition("A", "B");
    rig.Transition("B", "C");
    return rig;
}

// The expected calls are the complete record of the run, including those of the steps leading up
// to the interesting one.
struct FlowCase
{
    const char* name;
    std::function<void(Rig&)> run;
    std::vector<std::string> calls;
    std::string current;
};

// A free function outside the fixture, so the log access comes in as two functions: one empties
// the log before a row, the other returns its errors afterwards.
void RunFlows(const std::vector<FlowCase>& cases, const std::function<void()>& clearLog,
              const std::function<std::vector<std::string>()>& errors)
{
    for (const FlowCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        clearLog();
        Rig rig;
        BaseRig(rig);
        row.run(rig);
        EXPECT_EQ(rig.calls, row.calls);
        EXPECT_EQ(rig.Current(), row.current);
        // No request in a flow may be refused. This catches a refusal that happens to leave the
        // calls and the final state as expected.
        EXPECT_EQ(errors(), std::vector<std::string>{});
    }
}

TEST_F(FSMTest, HandlersRunInTheirOrderAlongDeclaredTransitions)
{
    // Inside a handler the rig notes which of A and B the machine reports as current.
    const auto noteCurrent = [](Rig& rig) {
        // Appends to calls directly. Going through Note would call this hook again for its own
        // entry, without end.
        rig.hook = [&rig](const std::string&) {
            std::string at = "at";
            // The entry lists each name the machine confirms: at A in state A, a bare at in
            // neither, and at A B if both were reported at once.
            for (const char* name : {"A", "B"})
                at += rig.fsm->IsInState(S(name)) ? std::string(" ") + name : "";
            rig.calls.push_back(at);
        };
    };
    const std::vector<FlowCase> cases = {
        {"a fresh machine is in no state and its update does nothing",
         [](Rig& rig) {
             rig.fsm->Update();
             EXPECT_FALSE(rig.fsm->IsInState(S("A")));
             // Asking about an undeclared state or a null name simply answers false. It isn't a
             // refused request, and RunFlows would notice an error logged for it.
             EXPECT_FALSE(rig.fsm->IsInState(S("X")));
             EXPECT_FALSE(rig.fsm->IsInState(nullptr));
             // Asks the same of a machine that has no states declared.
             EXPECT_FALSE(managed::New<FSM>()->IsInState(S("A")));
         },
         {}, "(none)"},
        {"the initial state is entered and reported",
         [](Rig& rig) {
             rig.fsm->SetInitialState(S("A"));
             EXPECT_TRUE(rig.fsm->IsInState(S("A")));
             EXPECT_FALSE(rig.fsm->IsInState(S("B")));
         },
         {"enter A"}, "A"},
        {"a change exits, calls back, then enters",
         [](Rig& rig) {
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("B"));
             rig.fsm->ChangeState(S("C"));
         },
         {"enter A", "exit A", "A>B", "enter B", "exit B", "B>C", "enter C"}, "C"},
        {"update runs the current state's handler",
         [](Rig& rig) {
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->Update();
             rig.fsm->ChangeState(S("B"));
             rig.fsm->Update();
         },
         {"enter A", "update A", "exit A", "A>B", "enter B", "update B"}, "B"},
        {"a declared self-transition runs exit, callback and enter again",
         [](Rig& rig) {
             // The self-transition has to be declared like others: without this line the change
             // from A to A would be refused.
             rig.Transition("A", "A");
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("A"));
         },
         {"enter A", "exit A", "A>A", "enter A"}, "A"},
        {"a second initial state re-enters without an exit",
         [](Rig& rig) {
             rig.fsm->SetInitialState(S("A"));
             // SetInitialState needs no transition and runs no exit handler, so A is left
             // silently. Calling it with the state that is already current enters that state once
             // more.
             rig.fsm->SetInitialState(S("B"));
             rig.fsm->SetInitialState(S("B"));
         },
         {"enter A", "enter B", "enter B"}, "B"},
        {"enter sees the new state, exit and callback the old one",
         [&](Rig& rig) {
             // Set before the first request, so that enter A is noted as well. The current state
             // switches between the callback and the enter handler: A>B still reports A, enter B
             // reports B.
             noteCurrent(rig);
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("B"));
         },
         {"enter A", "at A", "exit A", "at A", "A>B", "at A", "enter B", "at B"}, "B"},
        {"a change made while entering starts from the new state",
         [](Rig& rig) {
             // The inner change runs inside the outer one's enter step. It is accepted because B
             // is already current and B>C is declared. The outer call then has nothing left to do
             // that would undo it, so the machine ends in C.
             rig.hook = [&rig](const std::string& call) {
                 if (call == "enter B")
                     rig.fsm->ChangeState(S("C"));
             };
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("B"));
         },
         {"enter A", "exit A", "A>B", "enter B", "exit B", "B>C", "enter C"}, "C"},
        {"a state and transitions without handlers are entered, updated and left quietly",
         [](Rig& rig) {
             // N has no handlers and neither transition has a callback, so of the whole round trip
             // only the handlers of A leave entries.
             rig.fsm->AddState(S("N"), nullptr, nullptr, nullptr);
             rig.fsm->AddTransition(S("A"), S("N"), nullptr);
             rig.fsm->AddTransition(S("N"), S("A"), nullptr);
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("N"));
             rig.fsm->Update();
             rig.fsm->ChangeState(S("A"));
         },
         {"enter A", "exit A", "enter A"}, "A"},
        {"chained handlers run in the order they were added",
         [](Rig& rig) {
             rig.fsm->AddState(S("D"), FSMStateHandler::Combine(rig.Handler("enter D 1"), rig.Handler("enter D 2")),
                               nullptr, nullptr);
             // Handlers can also be added after the state is declared; this one goes behind the
             // two combined above.
             rig.fsm->GetStates()->Get(S("D"))->add_OnEnter(rig.Handler("enter D 3"));
             rig.fsm->AddTransition(S("A"), S("D"),
                                    FSMTransitionHandler::Combine(rig.Handler("A>D 1"), rig.Handler("A>D 2")));
             rig.fsm->SetInitialState(S("A"));
             rig.fsm->ChangeState(S("D"));
         },
         {"enter A", "exit A", "A>D 1", "A>D 2", "enter D 1", "enter D 2", "enter D 3"}, "D"},
        {"a removed handler no longer runs",
         [](Rig& rig) {
             // Kept in a variable because removal needs the same delegate that was combined. A
             // second one made from the same text would be another object.
             const Ref<FSMStateHandler> second = rig.Handler("enter D 2");
             rig.fsm->AddState(S("D"), FSMStateHandler::Combine(rig.Handler("enter D 1"), second), nullptr, nullptr);
             rig.fsm->GetStates()->Get(S("D"))->remove_OnEnter(second);
             rig.fsm->SetInitialState(S("D"));
         },
         {"enter D 1"}, "D"},
    };
    RunFlows(cases, [] { FsmLog().clear(); }, &FSMTest::Errors);
}

// A handler's exception reaches the caller of the request; the steps after it do not run.
TEST_F(FSMTest, AThrowingHandlerStopsTheLaterSteps)
{
    // The name is passed and captured by value, since the hook is called after this helper has
    // returned. Note records before it calls the hook, so the throwing step is the last entry in
    // the list.
    const auto throwAt = [](Rig& rig, std::string at) {
        rig.hook = [at](const std::string& call) {
            if (call == at)
                managed::Throw(managed::New<managed::Exception>("handler failed"));
        };
    };
    const auto change = [](Rig& rig) {
        // Outside the expectation: only the change to B may throw. The rows using this helper
        // therefore pick a step other than enter A.
        rig.fsm->SetInitialState(S("A"));
        EXPECT_THROW(rig.fsm->ChangeState(S("B")), managed::ThrownException);
    };
    // The final state shows where the switch happens: a throw in exit or in the callback leaves A
    // current, while one in enter B finds B already set. The machine isn't rolled back.
    const std::vector<FlowCase> cases = {
        {"in exit: no callback, no enter, still in the old state",
         [&](Rig& rig) { throwAt(rig, "exit A"); change(rig); }, {"enter A", "exit A"}, "A"},
        {"in the callback: no enter, still in the old state",
         [&](Rig& rig) { throwAt(rig, "A>B"); change(rig); }, {"enter A", "exit A", "A>B"}, "A"},
        {"in enter: already in the new state",
         [&](Rig& rig) { throwAt(rig, "enter B"); change(rig); }, {"enter A", "exit A", "A>B", "enter B"}, "B"},
        {"in the initial enter: already current",
         [&](Rig& rig) {
             // The state becomes current before its enter handler runs, in SetInitialState as well
             // as in ChangeState.
             throwAt(rig, "enter A");
             EXPECT_THROW(rig.fsm->SetInitialState(S("A")), managed::ThrownException);
         },
         {"enter A"}, "A"},
        {"in a chained handler: the later ones do not run",
         [&](Rig& rig) {
             throwAt(rig, "enter D 1");
             // One chain with two handlers: the throw in the first ends the chain, so enter D 2 is
             // missing from the calls although D is current.
             rig.fsm->AddState(S("D"), FSMStateHandler::Combine(rig.Handler("enter D 1"), rig.Handler("enter D 2")),
                               nullptr, nullptr);
             EXPECT_THROW(rig.fsm->SetInitialState(S("D")), managed::ThrownException);
         },
         {"enter D 1"}, "D"},
        {"in update: the machine stays",
         [&](Rig& rig) {
             throwAt(rig, "update A");
             // The hook ignores enter A, so the machine starts normally and only the update
             // throws.
             rig.fsm->SetInitialState(S("A"));
             EXPECT_THROW(rig.fsm->Update(), managed::ThrownException);
         },
         {"enter A", "update A"}, "A"},
    };
    // The check for an empty error list also holds here: the exception goes to the caller, and the
    // machine logs no error of its own for it.
    RunFlows(cases, [] { FsmLog().clear(); }, &FSMTest::Errors);
}

} // namespace
