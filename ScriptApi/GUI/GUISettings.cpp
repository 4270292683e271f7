/*
 * Works out the cursor flash speed, from the stored value or the engine call, and registers the
 * settings class with the managed image.
 */
#include "ScriptApi/GUI/GUISettings.h"

#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

float GUISettings::get_cursorFlashSpeed() const
{
    // Written so that NaN takes the platform's rate too.
    if (m_CursorFlashSpeed >= 0.0f)
        return m_CursorFlashSpeed;
    // The field's default of -1 lands here.
    return ec::GUISettings_Internal_GetCursorFlashSpeed();
}

void DeclareGUISettings(managed::Image& image)
{
    managed::ClassBuilder<GUISettings>(image, kNs, "GUISettings", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
