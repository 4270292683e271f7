/*
 * Checks how an authorization request moves from pending to answered, and who holds its operation
 * meanwhile. A request for kinds already granted finishes at once, while another stays pending and
 * shared between manager and caller until a reply, or the end of the manager, completes it. The
 * dialog's game object exists only while a request is pending, and here it appears without its
 * script because no scripting runs.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scene/UserAuthorizationManager.h"

static scenetest::SceneTestClass<Transform> s_TransformClass;

namespace
{
// Each test uses a manager of its own; the process one is left alone.
class UserAuthorizationTest : public scenetest::SceneTest
{
};

// Shared by the whole process, so a test must set it to zero before it registers the callback.
int s_Completions = 0;
void CountCompletion(Object*, void*) { ++s_Completions; }

TEST_F(UserAuthorizationTest, AlreadyAuthorizedKindsAnswerAtOnceWithoutDialog)
{
    UserAuthorizationManager manager;
    EXPECT_TRUE(manager.HasUserAuthorization(1));
    // The argument is a bit mask: 3 asks for 1 and 2 together, and a new manager has both granted,
    // but not 4.
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    AsyncOperation* operation = manager.RequestUserAuthorization(1);
    EXPECT_TRUE(operation->IsDone());
    // Progress stays at 0 even though the operation is done, so it cannot be used to detect
    // completion here.
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(manager.GetRequestMode(), 0);
    EXPECT_EQ(manager.GetDialogComponent(), nullptr);
    EXPECT_EQ(manager.GetDialogGameObject(), nullptr);
    operation->Release();
}

TEST_F(UserAuthorizationTest, PendingRequestShowsTheDialogUntilTheReply)
{
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetRefCount(), 2); // the manager's and ours
    EXPECT_EQ(manager.GetRequestMode(), 4);
    s_Completions = 0;
    operation->SetCoroutineCallback(CountCompletion, nullptr, nullptr, nullptr);

    GameObject* dialog;
    {
        LogCapture log; // no scripting: the dialog script cannot be added
        // This call creates the game object, then fails to add the script. It returns null, yet
        // the object stays and the next line can fetch it.
        EXPECT_EQ(manager.GetDialogComponent(), nullptr);
        dialog = manager.GetDialogGameObject();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(log.Contains("UserAuthorizationDialog"));
    }
    EXPECT_EQ(dialog->GetName(), std::string(""));
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    EXPECT_NE(dialog->GetTransformComponent(), nullptr);
    // Taken while the dialog is alive, because after the reply the pointer is no longer usable and
    // only the ID can show that it is gone.
    const SInt32 dialogID = dialog->GetInstanceID();
    manager.GetDialogComponent(); // made once
    EXPECT_EQ(manager.GetDialogGameObject(), dialog);

    // The reply grants the requested kind, completes the operation, runs the callback once and
    // drops the manager's reference. The kinds granted before stay, so 4 | 1 is then authorized as
    // a whole.
    manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(s_Completions, 1);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_TRUE(manager.HasUserAuthorization(4 | 1));
    EXPECT_EQ(manager.GetRequestMode(), 0);

    EXPECT_EQ(manager.GetDialogComponent(), nullptr); // the next dispatch destroys it
    EXPECT_EQ(manager.GetDialogGameObject(), nullptr);
    EXPECT_EQ(PPtr<GameObject>::Dereference(dialogID), nullptr);

    // A later request does not make the answered operation pending again.
    AsyncOperation* next = manager.RequestUserAuthorization(8);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(next->IsDone());
    operation->Release();
    // With false as the first argument the kind stays unauthorized, but the operation still
    // completes, so a waiting caller is not left hanging.
    manager.ReplyToUserAuthorizationRequest(false, true);
    EXPECT_FALSE(manager.HasUserAuthorization(8));
    EXPECT_TRUE(next->IsDone());
    next->Release();
}

TEST_F(UserAuthorizationTest, SecondRequestIsReportedAndTheFirstStays)
{
    UserAuthorizationManager manager;
    AsyncOperation* first = manager.RequestUserAuthorization(4);
    AsyncOperation* second;
    {
        LogCapture log;
        second = manager.RequestUserAuthorization(8);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "A RequestUserAuthorization is already pending.");
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
    // The refused request still returns a finished operation that its caller must release. The
    // pending one and its mode are untouched.
    EXPECT_TRUE(second->IsDone());
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(manager.GetRequestMode(), 4);
    second->Release();
    first->Release(); // the manager still holds it
    // The manager's reference alone keeps the first operation alive until here. The reply drops
    // it, so first must not be used afterwards.
    manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_TRUE(manager.HasUserAuthorization(4));
}

TEST_F(UserAuthorizationTest, ManagerGoneWhileACallerHoldsTheOperation)
{
    AsyncOperation* operation;
    {
        UserAuthorizationManager manager;
        operation = manager.RequestUserAuthorization(16);
        LogCapture log;
        manager.GetDialogComponent(); // the dialog goes with the manager
    }
    // The manager's end completes the pending operation and gives up its reference, leaving only
    // the caller's, so the caller can still read the operation and must release it.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    EXPECT_EQ(&GetUserAuthorizationManager(), &GetUserAuthorizationManager());
}
} // namespace
