// Script object operations: messages by name, destruction, scriptable objects and exception reports.
#include "Runtime/Mono/Tests/TwinsTestSupport.h"

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scene/DelayedCallManager.h"

using namespace twinstest;

namespace
{
class ScriptingObjectOperationsTest : public TwinsTest
{
};

TEST_F(ScriptingObjectOperationsTest, SendMessageReachesEveryReceiverInComponentOrder)
{
    GameObject& gameObject = Make("Receivers");
    // The number ends up in the recorded call, which tells the two receivers of the same class
    // apart.
    AddScript(gameObject, "TwinsReceiver", 1);
    AddScript(gameObject, "TwinsOther");
    AddScript(gameObject, "TwinsReceiver", 2);
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "OnPing", nullptr));
    EXPECT_EQ(JoinedCalls(), "ping1,other,ping2");
}

TEST_F(ScriptingObjectOperationsTest, SendMessageWithoutReceiverOrToInactiveObjectFindsNobody)
{
    GameObject& gameObject = Make("Quiet");
    AddScript(gameObject, "TwinsOther");
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "NoSuchMethod", nullptr));
    // TwinsOther does have OnPing, as the previous test shows, so the second miss is due to the
    // inactive object alone.
    gameObject.SetActive(0);
    EXPECT_FALSE(SendMessageToGameObject(gameObject, "OnPing", nullptr));
    EXPECT_EQ(JoinedCalls(), "");
}

TEST_F(ScriptingObjectOperationsTest, SendMessagePassesTheValue)
{
    GameObject& gameObject = Make("Valued");
    AddScript(gameObject, "TwinsReceiver");
    managed::Ref<managed::String> value = managed::String::FromUtf8("payload");
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "OnValue", value.Get()));
    // Without a value a one-parameter method is reported, not called.
    LogCapture capture;
    // The result says that a receiver was found, not that the call succeeded: it is true here
    // although the method never runs. The recorded calls therefore still hold the single "value"
    // of the first send.
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "OnValue", nullptr));
    EXPECT_EQ(JoinedCalls(), "value");
    EXPECT_TRUE(capture.Contains("Failed to call function OnValue of class TwinsReceiver\n"
                                 "Calling function OnValue with no parameters but the function requires 1."))
        << capture.Console();
}

TEST_F(ScriptingObjectOperationsTest, ReceiverDestroyingItsGameObjectEndsTheSend)
{
    GameObject& gameObject = Make("SelfDestroying");
    AddScript(gameObject, "TwinsReceiver", 1);
    AddScript(gameObject, "TwinsReceiver", 2);
    // Read before the send, because the reference is no longer valid once the receiver has
    // destroyed its object.
    const SInt32 id = gameObject.GetInstanceID();
    EXPECT_TRUE(SendMessageToGameObject(gameObject, "DestroyOwner", nullptr));
    // The second receiver hears nothing, since its component went with the object.
    EXPECT_EQ(JoinedCalls(), "destroy1");
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST_F(ScriptingObjectOperationsTest, BroadcastGoesDownDepthFirstAndUpwardsGoesToTheRoot)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root);
    GameObject& grandChild = Make("GrandChild", &child);
    GameObject& second = Make("Second", &root);
    AddScript(root, "TwinsReceiver", 1);
    AddScript(child, "TwinsReceiver", 2);
    AddScript(grandChild, "TwinsReceiver", 3);
    AddScript(second, "TwinsReceiver", 4);

    // GrandChild (3) comes before Second (4), so a branch is finished before the next sibling
    // starts; going level by level would give 1, 2, 4, 3.
    EXPECT_TRUE(BroadcastMessage(root, "OnPing", nullptr));
    EXPECT_EQ(JoinedCalls(), "ping1,ping2,ping3,ping4");
    // The record keeps growing across sends, so it is emptied before each new expectation.
    Calls().clear();
    // Only the ancestors are visited on the way up, so Second is left out.
    EXPECT_TRUE(SendMessageUpwards(grandChild, "OnPing", nullptr));
    EXPECT_EQ(JoinedCalls(), "ping3,ping2,ping1");
    Calls().clear();
    // Inactive in the hierarchy: none of the children hear it either.
    child.SetActive(0);
    // Switching off Child silences GrandChild as well, which leaves 1 and 4.
    EXPECT_TRUE(BroadcastMessage(root, "OnPing", nullptr));
    EXPECT_EQ(JoinedCalls(), "ping1,ping4");
}

TEST_F(ScriptingObjectOperationsTest, DestroyWithoutDelayDisablesBehavioursOfTheObjectAndItsChildrenOnly)
{
    GameObject& root = Make("Root");
    GameObject& child = Make("Child", &root);
    GameObject& grandChild = Make("GrandChild", &child);
    MonoBehaviour* inRoot = AddScript(root, "TwinsOther");
    MonoBehaviour* inChild = AddScript(child, "TwinsOther");
    MonoBehaviour* inGrandChild = AddScript(grandChild, "TwinsOther");

    // Disabling reaches the object and its direct children, one level down; the grandchild's
    // behaviour stays enabled.
    ScriptingDestroyObject(root.GetInstanceID(), 0.0f);
    EXPECT_FALSE(inRoot->GetEnabled());
    EXPECT_FALSE(inChild->GetEnabled());
    EXPECT_TRUE(inGrandChild->GetEnabled());
    // The destruction itself waits for the delayed calls.
    EXPECT_NE(Object::IDToPointer(root.GetInstanceID()), nullptr);
}

TEST_F(ScriptingObjectOperationsTest, DestroyWithDelayLeavesBehavioursEnabled)
{
    GameObject& gameObject = Make("Later");
    MonoBehaviour* script = AddScript(gameObject, "TwinsOther");
    ScriptingDestroyObject(gameObject.GetInstanceID(), 5.0f);
    EXPECT_TRUE(script->GetEnabled());
    ScriptingDestroyObject(0, 0.0f); // unresolvable: nothing
}

TEST_F(ScriptingObjectOperationsTest, ScriptableObjectMadeWithNewWarnsAndGetsItsNativeHalf)
{
    // Created directly, so there is no native object behind it until the call below makes one.
    managed::Ref<TwinsData> data = managed::New<TwinsData>();
    LogCapture capture;
    CreateScriptableObjectForInstance(data.Get());
    EXPECT_TRUE(capture.Contains(
        "TwinsData must be instantiated using the ScriptableObject.CreateInstance method instead of new TwinsData."));
    // A nonzero ID shows that the instance is now bound; the checks that follow confirm that each
    // half leads to the other.
    ASSERT_NE(data->m_InstanceID, 0);
    Object* native = GetCachedPtrFromScriptingObject(data.Get());
    ASSERT_NE(native, nullptr);
    Track(native);
    EXPECT_EQ(native->GetCachedScriptingObject(), data.Get());
    // Already bound: nothing more.
    capture.Clear();
    // A second call on the same instance finds it bound and must not repeat the warning.
    CreateScriptableObjectForInstance(data.Get());
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(ScriptingObjectOperationsTest, ExceptionReportCarriesTheManagedStackTrace)
{
    GameObject& gameObject = Make("Exploding");
    MonoBehaviour* script = AddScript(gameObject, "TwinsReceiver");
    ScriptingInvocation invocation(ToScriptingClass(ScriptClass("TwinsReceiver")), "Explode");
    invocation.object = script->GetInstance();
    // With logging off, the exception is handed back through Invoke, and the test can report it
    // itself.
    invocation.logException = false;
    ScriptingExceptionRef exception;
    invocation.Invoke(&exception);
    ASSERT_NE(exception.Get(), nullptr);

    // Opened after the invocation, so the single entry expected at the end can only come from the
    // explicit report.
    LogCapture capture;
    LogScriptingException(exception, script, "While exploding: ");
    const std::string console = capture.Console();
    EXPECT_NE(console.find("While exploding: "), std::string::npos) << console;
    EXPECT_NE(console.find("kaboom"), std::string::npos) << console;
    // Class, method, file and line of the throwing frame; the report's own position is that frame's.
    EXPECT_NE(console.find("TwinsReceiver.Explode () (at "), std::string::npos) << console;
    const size_t at = console.find("TwinsTestScripts.cpp:");
    ASSERT_NE(at, std::string::npos) << console;
    // Cuts out the line number between the file name and the closing bracket; 21 is the length of
    // "TwinsTestScripts.cpp:". With "TwinsTestScripts.cpp:42)" the bracket is at offset 23, so two
    // characters are taken, "42". Reading the number from the text keeps the test valid when the
    // script file's lines move.
    const std::string line = console.substr(at + 21, console.find(')', at) - at - 21);
    EXPECT_NE(console.find("TwinsTestScripts.cpp Line: " + line + ")"), std::string::npos) << console;
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeException);
}
} // namespace
