// The plug-in message queue: posting from anywhere, delivery to scripts by
// object name once per frame.
#include <thread>
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Mono/Tests/TwinsTestSupport.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace
{
// Used by the registration and by both class lookups, which would find nothing under another name.
constexpr const char* kImage = "ShellInputScripts";

using twinstest::Calls;
using twinstest::JoinedCalls;

// A script component that writes each call into the shared list as "label:text", so a test can
// read from one string who was called, with what and in which order.
class PluginReceiver : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", PluginReceiver, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, m_Label)
    VELMO_METHODS(OnText, Repost, Explode)
    void OnText(managed::Ref<managed::Object> value)
    {
        // The cast also gives null for a null argument, so "<not text>" covers both a wrong type
        // and no object at all.
        const auto* text = dynamic_cast<const managed::String*>(value.Get());
        Calls().push_back(std::to_string(m_Label) + ":" +
                             (text != nullptr ? ScriptingStringToStdString(text) : std::string("<not text>")));
    }
    // A script calling a plug-in synchronously, which answers at once.
    void Repost(managed::Ref<managed::Object> value)
    {
        Calls().push_back(std::to_string(m_Label) + ":repost");
        // Runs in the middle of a delivery, so the queue has to accept a post while it is being
        // emptied.
        PostPluginMessage("Target", "OnText", "answer");
    }
    // Records nothing; its only trace is the exception text in the log.
    void Explode(managed::Ref<managed::Object>)
    {
        managed::Throw(managed::New<managed::InvalidOperationException>("kaboom"));
    }
    // Tells receivers on one object apart; set by AddReceiver after the component exists.
    int32_t m_Label = 0;
};

monotest::ScriptImageRegistration s_Scripts(kImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<PluginReceiver>(image);
});

class PluginMessageTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        monotest::MonoTest::SetUp();
        // The list is shared by all the tests, so entries of an earlier one must go.
        Calls().clear();
    }
    void TearDown() override
    {
        DeliverSilently(); // nothing left for the next test
        // Backwards, so a child made after its parent is destroyed first. The ids are looked up
        // again because an object may already be gone, in which case the lookup gives null.
        for (size_t i = m_Made.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Made[i]))
                DestroyObjectChecked(object, true);
        // The receiver's script record, made with its first component, goes with the test.
        managed::Class* klass = monotest::FindScriptClass("PluginReceiver", "", kImage);
        if (ScriptingManager* manager = GetScriptingManagerPtr(); manager != nullptr && klass != nullptr)
            if (MonoScript* script = manager->FindScriptForClass(ToScriptingClass(klass)))
                DeleteObject(script);
    }

    // Notes the new object's id for TearDown, so a test never destroys what it makes. A parent has
    // to be made before its child.
    GameObject& Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(EngineString(name), "Transform", nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            static_cast<Transform*>(gameObject->GetTransformComponent())
                ->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
        return *gameObject;
    }
    // Adds the component the way a script would and gets the managed object back, whose native
    // class holds the label. A failed ASSERT leaves only this helper, not the calling test.
    void AddReceiver(GameObject& gameObject, int32_t label)
    {
        managed::Class* klass = monotest::FindScriptClass("PluginReceiver", "", kImage);
        ASSERT_NE(klass, nullptr);
        managed::Ref<managed::Object> twin = VelmoEngine::EngineCall::GameObject_Internal_AddComponentWithType(
            GetOrCreateScriptingObject(&gameObject), managed::GetTypeObject(klass).Get());
        auto* receiver = dynamic_cast<PluginReceiver*>(twin.Get());
        ASSERT_NE(receiver, nullptr);
        receiver->m_Label = label;
    }
    static void DeliverSilently()
    {
        // Swallows what leftover messages print about objects they cannot find.
        LogCapture capture;
        DeliverPluginMessages(GetPluginMessageQueue());
    }

    // Instance ids and not pointers, since an object can be destroyed before TearDown.
    std::vector<SInt32> m_Made;
};

TEST_F(PluginMessageTest, MessagesArriveInPostingOrderAtEveryReceiverAndReposts)
{
    GameObject& target = Make("Target");
    AddReceiver(target, 1);
    AddReceiver(target, 2);
    PostPluginMessage("Target", "OnText", "first");
    PostPluginMessage("Target", "Explode", "");
    PostPluginMessage("Target", "OnText", "Grüße ✓");
    PostPluginMessage("Target", "Repost", "");
    PostPluginMessage("Target", "OnText", nullptr);
    EXPECT_EQ(GetPluginMessageQueue().GetCount(), 5u);
    EXPECT_TRUE(Calls().empty()); // only the frame's delivery calls scripts

    LogCapture capture;
    DeliverPluginMessages(GetPluginMessageQueue());
    // Each message reaches both receivers before the next one starts. Explode throws and leaves no
    // entry, yet delivery goes on; the null text arrives as an empty string, not as null. Both
    // receivers repost, so two answers join the end of the queue and go out in the same delivery,
    // each to both receivers: four entries.
    EXPECT_EQ(JoinedCalls(), "1:first,2:first,1:Grüße ✓,2:Grüße ✓,1:repost,2:repost,1:,2:,1:answer,2:answer,1:answer,2:answer");
    EXPECT_TRUE(capture.Contains("kaboom")) << capture.Console();
    EXPECT_EQ(GetPluginMessageQueue().GetCount(), 0u);
}

TEST_F(PluginMessageTest, MissingObjectsAndReceiversArePrintedAndDropped)
{
    GameObject& root = Make("Holder");
    GameObject& inner = Make("Inner", &root);
    AddReceiver(inner, 7);
    GameObject& hidden = Make("Hidden");
    AddReceiver(hidden, 8);
    hidden.SetActive(0);

    // An object is found by its bare name or by its path from a root. A leading slash ties the
    // name to the root level, so "/Inner" misses the child of Holder. The inactive Hidden is not
    // found although it has a receiver, and a null name acts like an empty one.
    const struct
    {
        const char* object;
        const char* method;
        const char* printed; // "" when delivered
    } cases[] = {
        {"Inner", "OnText", ""},
        {"Holder/Inner", "OnText", ""},
        {"/Inner", "OnText", "SendMessage: object /Inner not found!\n"},
        {"Hidden", "OnText", "SendMessage: object Hidden not found!\n"},
        {"", "OnText", "SendMessage: object  not found!\n"},
        {nullptr, "OnText", "SendMessage: object  not found!\n"},
        {"Holder", "OnText", "SendMessage: object Holder does not have receiver for function OnText!\n"},
        {"Inner", "NoSuchMethod", "SendMessage: object Inner does not have receiver for function NoSuchMethod!\n"},
        {"Inner", nullptr, "SendMessage: object Inner does not have receiver for function !\n"},
    };
    for (const auto& c : cases)
    {
        Calls().clear();
        PostPluginMessage(c.object, c.method, "hello");
        LogCapture capture;
        DeliverPluginMessages(GetPluginMessageQueue());
        const std::string what = std::string(c.object ? c.object : "(null)") + "." + (c.method ? c.method : "(null)");
        // The whole console is compared, so a delivered message must print nothing and a dropped
        // one exactly its one line.
        EXPECT_EQ(capture.Console(), c.printed) << what;
        // Only the receiver labelled 7 may be called; an 8 would mean the inactive object was
        // reached.
        EXPECT_EQ(JoinedCalls(), *c.printed ? "" : "7:hello") << what;
    }
}

TEST_F(PluginMessageTest, PostsFromOtherThreadsAllArriveInEachThreadsOrder)
{
    GameObject& target = Make("Target");
    AddReceiver(target, 0);
    constexpr int kThreads = 4, kPosts = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The text is a temporary that dies with the statement, so the queue has to keep its
            // own copy.
            for (int n = 0; n < kPosts; ++n)
                PostPluginMessage("Target", "OnText", (std::to_string(t) + "." + std::to_string(n)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    DeliverPluginMessages(GetPluginMessageQueue());
    // 4 threads with 50 posts each make 200 entries; none may be lost or doubled.
    ASSERT_EQ(Calls().size(), size_t(kThreads * kPosts));
    // The number expected next from each thread. Threads may interleave in any way, but each one's
    // own posts must count up from 0.
    int next[kThreads] = {};
    for (const std::string& entry : Calls())
    {
        // In an entry such as "0:2.17" the character at index 2 is the thread number. This holds
        // only while the label and the thread number are single digits, so for at most ten
        // threads.
        const int t = entry[2] - '0';
        EXPECT_EQ(entry, "0:" + std::to_string(t) + "." + std::to_string(next[t]));
        ++next[t];
    }
}

TEST_F(PluginMessageTest, ValuesConvertByKindAndDeepNestingGivesNull)
{
    const struct
    {
        PluginMessageValue::Kind kind;
        const char* className; // null: no object
    } kinds[] = {
        {PluginMessageValue::kInteger, "Int32"}, {PluginMessageValue::kFloat, "Single"},
        {PluginMessageValue::kText, "String"}, {PluginMessageValue::kArray, "Object[]"},
        {PluginMessageValue::kNone, nullptr},
    };
    for (const auto& k : kinds)
    {
        // Every scalar field is filled whatever the kind, so the class of the result can come only
        // from the kind. The children stay empty, and an empty array still converts to an object.
        PluginMessageValue value;
        value.kind = k.kind;
        value.intValue = 42;
        value.floatValue = 0.5f;
        value.text = "text";
        managed::Ref<managed::Object> converted = PluginMessageValueToManaged(value);
        if (k.className == nullptr)
        {
            EXPECT_EQ(converted.Get(), nullptr);
            continue;
        }
        ASSERT_NE(converted.Get(), nullptr) << k.className;
        EXPECT_EQ(converted->GetClass()->GetName(), k.className);
    }
    PluginMessageValue integer;
    integer.kind = PluginMessageValue::kInteger;
    integer.intValue = -7;
    EXPECT_EQ(managed::GetBoxedValue(PluginMessageValueToManaged(integer).Get())->int32, -7);

    // Twelve arrays, each holding the next: ten convert, the eleventh is null.
    PluginMessageValue deepest;
    // Built from the inside out: each pass wraps a copy of the value so far in a new array, so the
    // text ends up under twelve of them.
    deepest.kind = PluginMessageValue::kText;
    deepest.text = "bottom";
    for (int depth = 0; depth < 12; ++depth)
    {
        PluginMessageValue outer;
        outer.kind = PluginMessageValue::kArray;
        outer.children.push_back(deepest);
        deepest = outer;
    }
    managed::Ref<managed::Object> level = PluginMessageValueToManaged(deepest);
    int arrays = 0;
    // Walks inwards through the single elements; the cast gives null for a null element or for
    // text, which ends the loop.
    while (auto* array = dynamic_cast<managed::ArrayBase*>(level.Get()))
    {
        ++arrays;
        ASSERT_EQ(array->GetLength(), 1);
        level = array->GetObjectAt(0);
    }
    EXPECT_EQ(arrays, 10);
    // The tenth array holds null in place of the eleventh, so the walk ends on nothing and the
    // text at the bottom is never reached.
    EXPECT_EQ(level.Get(), nullptr);
    // The counter is back at 0 afterwards.
    EXPECT_NE(PluginMessageValueToManaged(integer).Get(), nullptr);
}
} // namespace
