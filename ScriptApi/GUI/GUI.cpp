#include "ScriptApi/GUI/GUI.h"

#include "ScriptApi/GUI/EventCalls.h"
#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

Matrix4x4 GUI::get_matrix()
{
    Matrix4x4 value;
    ec::GUI_INTERNAL_get_matrix(&value);
    return value;
}

void GUI::set_matrix(Matrix4x4 value) { ec::GUI_INTERNAL_set_matrix(&value); }

void GUI::DrawTextureRegion(Rect position, managed::Ref<Texture> texture, Rect texCoords)
{
    ec::GUI_INTERNAL_CALL_DrawTextureRegion(&position, texture.Get(), &texCoords);
}

void GUI::Box(Rect position, managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style)
{
    ec::GUI_INTERNAL_CALL_DoBox(&position, content.Get(), style.Get());
}

void DeclareGUIClass(managed::Image& image)
{
    ClassBuilder<GUI>(image, kNs, "GUI").Members();
}

} // namespace VelmoEngine
