// The GUI's and GUIUtility's rows over the GUI state, and the managed
// content as the native GUI receives it.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <string>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/GUIContentScripting.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIStateCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;

namespace
{
// Drives the engine call rows directly and compares the outcome with the native GUI state, in both
// directions. Every test starts from a newly created state, and since the rows act on that one
// current state, a test may replace it midway.
class GUIStateBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        CreateGUIState();
    }
    void TearDown() override { EndPass(); }
    // A pass's end frees the tooltips.
    static void EndPass()
    {
        // An empty pass: EndGUI needs a BeginGUI before it, and a null object is enough since no
        // control runs in between.
        GetGUIState().BeginGUI(nullptr);
        GetGUIState().EndGUI();
    }
    static Ref<managed::String> S(const char* text) { return managed::String::FromUtf8(text); }
    // Null gets a text of its own, so the tests can tell a null string from an empty one, which
    // the rows treat differently.
    static std::string Utf8(const Ref<managed::String>& text) { return text ? text->ToUtf8() : "<null>"; }
};

TEST_F(GUIStateBindingsTest, RegistersTheEventAndStateRowsWithTheirSignatures)
{
    for (std::span<const EC::CallRow> table :
         {std::span<const EC::CallRow>(EC::kEventCalls), std::span<const EC::CallRow>(EC::kEventRecordCalls),
          std::span<const EC::CallRow>(EC::kGUIStateCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(row.boundLater);
            // Asserted before use, because the pointer is null when no call is registered under
            // the name. The types are then compared by value and not by the address of their
            // type_info.
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            ASSERT_NE(signature, nullptr);
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(GUIStateBindingsTest, TooltipsPreferTheMouseAndReadEmptyAsNull)
{
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetTooltip()), "<null>");
    // One call sets both the mouse tooltip and the general one, as the two reads below show.
    EC::GUI_Internal_SetTooltip(S("both").Get());
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetMouseTooltip()), "both");
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetTooltip()), "both");

    GUIState& state = GetGUIState();
    state.SetKeyboardTooltip(UTF16String("keys"));
    // Setting an empty mouse tooltip is not the same as having none: it still wins over "keys",
    // and being empty it reads as null.
    state.SetMouseTooltip(UTF16String(""));
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetTooltip()), "<null>"); // the mouse's is chosen, and empty
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetMouseTooltip()), "<null>");
    EndPass();
    state.SetKeyboardTooltip(UTF16String("keys"));
    // The pass's end has removed the mouse tooltip, so the keyboard's is now the one chosen.
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetTooltip()), "keys");
    EXPECT_EQ(Utf8(EC::GUI_Internal_GetMouseTooltip()), "<null>");
}

TEST_F(GUIStateBindingsTest, AccessorsReadAndWriteTheState)
{
    GUIState& state = GetGUIState();
    // An alpha of 0.5 is exact in binary, so it can be compared for equality after the trip
    // through the state.
    const VelmoEngine::Color red(1, 0, 0, 0.5f);
    EC::GUI_INTERNAL_set_backgroundColor(&red);
    EXPECT_EQ(state.backgroundColor, ColorRGBAf(1, 0, 0, 0.5f));
    VelmoEngine::Color read;
    EC::GUI_INTERNAL_get_backgroundColor(&read);
    EXPECT_EQ(read.a, 0.5f);
    EC::GUI_set_enabled(false);
    EXPECT_EQ(state.enabled, 0);
    EC::GUI_set_enabled(true);
    EXPECT_EQ(state.enabled, 1);
    EC::GUI_set_depth(-3);
    EXPECT_EQ(EC::GUI_get_depth(), -3);
    EC::GUIUtility_set_mouseUsed(true);
    EXPECT_EQ(state.mouseUsed, 1);
    EC::GUIUtility_Internal_SetHotControl(41);
    EXPECT_EQ(GetEternalGUIState().hotControl, 41);
    // The hot control lives in the state that outlasts passes, so it is put back to 0 and not left
    // set for later code.
    EC::GUIUtility_Internal_SetHotControl(0);
    EXPECT_TRUE(EC::GUI_get_usePageScrollbars());

    // Permanent IDs count upwards. Outside a pass GetControlID draws from the same counter
    // whatever the hint, so it gives the next number, first + 2.
    const int32_t first = EC::GUIUtility_GetPermanentControlID();
    EXPECT_EQ(EC::GUIUtility_GetPermanentControlID(), first + 1);
    EXPECT_EQ(EC::GUIUtility_GetControlID(5, kFocusKeyboard), first + 2); // no pass runs
}

TEST_F(GUIStateBindingsTest, WithoutAStateTheRowsMakeOne)
{
    // A row that writes must create the missing state and still apply its value, not merely avoid
    // failing.
    DestroyGUIState();
    EC::GUI_set_changed(true);
    ASSERT_NE(GetGUIStatePtr(), nullptr);
    EXPECT_EQ(GetGUIState().changed, 1);
    DestroyGUIState();
    // Reading creates the state too, and a new state has no keyboard control, hence 0.
    EXPECT_EQ(EC::GUIUtility_get_keyboardControl(), 0);
    EXPECT_NE(GetGUIStatePtr(), nullptr);
}

TEST_F(GUIStateBindingsTest, NamesGoThroughTheStateAsUTF8)
{
    GUIState& state = GetGUIState();
    ObjectGUIState object;
    state.BeginGUI(&object);
    // The name goes to the next control ID handed out, so it must be set before that ID is
    // requested. The accented letter takes two bytes in UTF-8, so a conversion that handled only
    // ASCII would show up here.
    EC::GUI_SetNextControlName(S("f\u00e9ld").Get());
    const VelmoEngine::Rect rect(0, 0, 10, 10);
    const int32_t id = EC::GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(1, kFocusKeyboard, &rect);
    state.EndGUI();
    // The name has been tied to its ID during the pass, so focusing by name works after the pass
    // has ended.
    EC::GUI_FocusControl(S("f\u00e9ld").Get());
    EXPECT_EQ(EC::GUIUtility_get_keyboardControl(), id);
    EXPECT_EQ(Utf8(EC::GUI_GetNameOfFocusedControl()), "f\u00e9ld");
    // A null name clears the keyboard focus. The focused name then reads as an empty string and
    // not as null, unlike the tooltips.
    EC::GUI_FocusControl(nullptr);
    EXPECT_EQ(EC::GUIUtility_get_keyboardControl(), 0);
    EXPECT_EQ(Utf8(EC::GUI_GetNameOfFocusedControl()), "");
}

TEST_F(GUIStateBindingsTest, ANullContentWarnsEachTimeAndIsEmpty)
{
    Ref<VelmoEngine::GUIContent> content = managed::New<VelmoEngine::GUIContent>();
    content->m_Text = S("hi");
    // Converting a filled content first makes the check below stronger: text left over from "hi"
    // would show in the null conversions.
    ManagedGUIContentToTempNative(content.Get());
    LogCapture log;
    // Two rounds, because the warning has to come every time and not only on the first null.
    for (int i = 0; i < 2; ++i)
    {
        const GUIContent& native = ManagedGUIContentToTempNative(nullptr);
        EXPECT_TRUE(native.text.IsEmpty());
        EXPECT_TRUE(native.tooltip.IsEmpty());
        EXPECT_EQ(native.image.GetInstanceID(), 0);
    }
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message, "GUIContent is null. Use GUIContent.none.");
}

TEST_F(GUIStateBindingsTest, ContentBorrowsItsTextsAndTakesOnlyLiveTextures)
{
    Ref<VelmoEngine::GUIContent> content = managed::New<VelmoEngine::GUIContent>();
    content->m_Text = S("ab");
    content->m_Tooltip = S("");
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    auto twinOf = [](Texture2D* object) {
        return Ref<VelmoEngine::Texture>(dynamic_cast<VelmoEngine::Texture*>(GetOrCreateScriptingObject(object)));
    };
    content->m_Image = twinOf(texture);
    ASSERT_TRUE(content->m_Image);

    const GUIContent& native = ManagedGUIContentToTempNative(content.Get());
    // The same address proves that the native text points into the managed string and copies
    // nothing. The string must therefore stay alive and in place while the native content is in
    // use.
    EXPECT_EQ(static_cast<const void*>(native.text.text), static_cast<const void*>(content->m_Text->GetChars().data()));
    EXPECT_EQ(native.text.length, 2);
    EXPECT_FALSE(native.text.owns);
    EXPECT_TRUE(native.tooltip.IsEmpty());
    EXPECT_EQ(native.image.GetInstanceID(), texture->GetInstanceID());

    // A twin whose object is no texture.
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    // The managed type says texture, but the instance ID belongs to a game object. The native
    // object has to be checked too, and the image is then left out with ID 0.
    Ref<VelmoEngine::Texture2D> impostor = managed::New<VelmoEngine::Texture2D>();
    impostor->m_InstanceID = gameObject->GetInstanceID();
    content->m_Image = impostor;
    EXPECT_EQ(ManagedGUIContentToTempNative(content.Get()).image.GetInstanceID(), 0);

    // A destroyed texture.
    content->m_Image = twinOf(texture);
    // The managed twin is still in m_Image after this, so only a look at the native object can
    // tell that the texture is gone.
    DestroyObjectChecked(texture);
    EXPECT_EQ(ManagedGUIContentToTempNative(content.Get()).image.GetInstanceID(), 0);
    DestroyObjectChecked(gameObject);
}
} // namespace
