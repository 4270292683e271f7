// The permission dialog's script: its two buttons answer the pending request.
#include "Runtime/IMGUI/Bindings/Tests/ManagedGUITestSupport.h"

#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/GUI/UserAuthorizationDialog.h"

namespace userauthorizationdialogtest
{
using namespace managedguitest;

class UserAuthorizationDialogTest : public ManagedGUITest
{
protected:
    // A click (down and up) at point through the dialog's passes.
    void Click(VE::Vector2 point)
    {
        Ref<VE::UserAuthorizationDialog> dialog = managed::New<VE::UserAuthorizationDialog>();
        Pass(VE::EventType::mouseDown, point, [&] { dialog->OnGUI(); });
        Pass(VE::EventType::mouseUp, point, [&] { dialog->OnGUI(); });
    }
};

TEST_F(UserAuthorizationDialogTest, EachButtonAnswersThePendingRequest)
{
    // The 300 x 120 box sits in the middle of the 480 x 320 screen, its buttons along its bottom.
    struct Case
    {
        const char* name;
        VE::Vector2 point;
        int kind; // one the process has not been granted (grants are for good)
        bool granted;
    };
    const Case cases[] = {{"allow", VE::Vector2(167, 195), 16, true}, {"deny", VE::Vector2(312, 195), 32, false}};
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        AsyncOperation* operation = GetUserAuthorizationManager().RequestUserAuthorization(row.kind);
        EXPECT_FALSE(operation->IsDone());
        Click(row.point);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(GetUserAuthorizationManager().HasUserAuthorization(row.kind), row.granted);
        operation->Release();
    }
}
} // namespace userauthorizationdialogtest
