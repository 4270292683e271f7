#include "ScriptApi/GUI/GUIClip.h"

#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

Vector2 GUIClip::Unclip(Vector2 pos)
{
    Vector2 value;
    ec::GUIClip_INTERNAL_CALL_Unclip(&pos, &value);
    return value;
}

void DeclareGUIClipClasses(managed::Image& image)
{
    ClassBuilder<GUIClip>(image, kNs, "GUIClip", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
