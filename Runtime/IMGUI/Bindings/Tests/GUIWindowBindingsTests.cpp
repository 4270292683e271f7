// The window rows over the GUI state, the handles that keep a window's
// managed objects alive, the behaviours' GUI hooks and the dialog's reply.
#include "Runtime/IMGUI/Bindings/Tests/GUIBridgeTestSupport.h"

#include "Runtime/IMGUI/Bindings/GUIScriptingBridge.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scene/UserAuthorizationManager.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace guiwindowbindingstest
{
// The untitled windows' null-content warnings go to the fixture's capture.
using GUIWindowBindingsTest = guibridgetest::GUIBridgeTest;

// Four call tables are checked row by row: each must be marked boundLater and must already have a
// signature registered under its name.
TEST_F(GUIWindowBindingsTest, RegistersTheWindowRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table : {std::span<const EC::CallRow>(EC::kGUIWindowCalls),
                                               std::span<const EC::CallRow>(EC::kGUILayoutUtilityWindowCalls),
                                               std::span<const EC::CallRow>(EC::kGUIUtilityWindowCalls),
                                               std::span<const EC::CallRow>(EC::kUserAuthorizationDialogCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater);
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // Stops the test here, because the comparison below dereferences the pointer.
            ASSERT_NE(signature, nullptr);
            // Compares the type_info objects and not their addresses, since one type may have more
            // than one type_info object.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(GUIWindowBindingsTest, AWindowHoldsItsManagedObjectsUntilItsHandlesAreReleased)
{
    Ref<managed::String> callback = managed::String::FromUtf8("callback");
    // The count is taken before the call, so the checks hold however many references the string
    // starts with.
    const int32_t before = callback->GetRefCount();
    const VelmoEngine::Rect client(10, 20, 30, 40);
    VelmoEngine::Rect result;
    // Window 4 is declared with only a callback, and the rectangle passed in comes back in result.
    // The window adds exactly one reference to the callback, which keeps it alive without the
    // local Ref.
    EC::GUI_INTERNAL_CALL_DoWindow(4, &client, callback.Get(), nullptr, nullptr, nullptr, false, &result);
    EXPECT_EQ(result.x, 10.0f);
    EXPECT_EQ(result.height, 40.0f);
    EXPECT_EQ(callback->GetRefCount(), before + 1);

    GUIState& state = GetGUIState();
    // Releasing the handles drops that reference and clears the window's callback pointer, but
    // window 4 itself stays in the list and can still be found.
    IMGUI::ReleaseWindowHandles(*state.windows);
    EXPECT_EQ(callback->GetRefCount(), before);
    EXPECT_EQ(state.windows->FindWindow(4)->callback, nullptr);
}

TEST_F(GUIWindowBindingsTest, RectanglesModalityAndTheDispatcherFlag)
{
    const VelmoEngine::Rect client(0, 0, 50, 50);
    VelmoEngine::Rect result;
    EXPECT_FALSE(EC::GUIUtility_get_hasModalWindow());
    // An ordinary window leaves hasModalWindow false; window 2, declared through the modal call,
    // is what turns it true.
    EC::GUI_INTERNAL_CALL_DoWindow(1, &client, nullptr, nullptr, nullptr, nullptr, false, &result);
    EC::GUI_INTERNAL_CALL_DoModalWindow(2, &client, nullptr, nullptr, nullptr, nullptr, &result);
    EXPECT_TRUE(EC::GUIUtility_get_hasModalWindow());

    const VelmoEngine::Rect moved(5, 6, 7, 8);
    EC::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(1, &moved);
    EC::GUILayoutUtility_Internal_GetWindowRect(1, &result);
    EXPECT_EQ(result.x, 5.0f);
    EXPECT_EQ(result.height, 8.0f);
    // The result still holds 5, 6, 7, 8 from the read above, so a width of 0 shows that an unknown
    // ID overwrites the output.
    EC::GUILayoutUtility_Internal_GetWindowRect(3, &result); // unknown
    EXPECT_EQ(result.width, 0.0f);

    EC::GUI_FocusWindow(1); // the modal window keeps the focus to itself
    EXPECT_EQ(GetGUIState().windows->focusedWindowId, -1);
    EC::GUI_FocusWindow(2);
    EXPECT_EQ(GetGUIState().windows->focusedWindowId, 2);
    EC::GUI_UnfocusWindow(); // nor can it be taken away
    EXPECT_EQ(GetGUIState().windows->focusedWindowId, 2);

    EC::GUIUtility_SetDidGUIWindowsEatLastEvent(true);
    EXPECT_TRUE(GetGUIEventDispatcher().GetWindowsAteLastEvent());
}

TEST_F(GUIWindowBindingsTest, ABehavioursPassBracketsTheStateAndTheClip)
{
    MonoBehaviourGUIHooks& hooks = GetMonoBehaviourGUIHooks();
    void* objectState = hooks.CreateObjectGUIState();
    ASSERT_NE(objectState, nullptr);
    GUIState& state = GetGUIState();
    // Beginning the pass makes objectState current, raises the depth from 0 to 1 and pushes one
    // clip; EndOnGUI must undo all three.
    hooks.BeginOnGUI(objectState);
    EXPECT_EQ(state.objectGUIState, objectState);
    EXPECT_EQ(state.guiDepth, 1);
    EXPECT_EQ(state.clip->GetCount(), 1u);
    hooks.EndOnGUI();
    EXPECT_EQ(state.objectGUIState, nullptr);
    EXPECT_EQ(state.guiDepth, 0);
    EXPECT_EQ(state.clip->GetCount(), 0u);
    // Destroyed only after EndOnGUI has detached it, so the GUI state is not left pointing at
    // freed memory.
    hooks.DestroyObjectGUIState(objectState);
}

TEST_F(GUIWindowBindingsTest, TheDialogsReplyAnswersThePendingRequest)
{
    UserAuthorizationManager& manager = GetUserAuthorizationManager();
    AsyncOperation* operation = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(operation->IsDone());
    // The reply names no request: it finishes the pending one, and true also grants the mode 4
    // that was asked for.
    EC::UserAuthorizationDialog_Internal_Reply(true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(manager.HasUserAuthorization(4));
    // Given back last, because the checks above still read through the pointer.
    operation->Release();
}
} // namespace guiwindowbindingstest
