/*
 * Fills one static native GUIContent from a script's object and returns a reference to it, so two
 * results cannot be held side by side.
 */
#include "Runtime/IMGUI/Bindings/GUIContentScripting.h"

#include "Runtime/Core/Log/Log.h"
#include "Runtime/IMGUI/Bindings/UTF16StringScripting.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/GUI/GUIContent.h"

namespace
{
// The one temporary every conversion overwrites; destroyed at exit.
GUIContent s_TempContent;
} // namespace

GUIContent& ManagedGUIContentToTempNative(managed::Object* content)
{
    // The cast gives null for an object of another class too, so that takes the warning path as
    // well.
    auto* managedContent = dynamic_cast<VelmoEngine::GUIContent*>(content);
    if (managedContent == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        // Drops what the previous conversion left.
        s_TempContent.Clear();
        return s_TempContent;
    }
    BorrowManaged(s_TempContent.text, managedContent->m_Text.Get());
    BorrowManaged(s_TempContent.tooltip, managedContent->m_Tooltip.Get());
    s_TempContent.image = ScriptingObjectToObject<Texture>(managedContent->m_Image.Get());
    return s_TempContent;
}
