#include "ScriptApi/GUI/GUI.h"

#include "ScriptApi/GUI/GUICalls.h"
#include "ScriptApi/GUI/GUIStyleCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/GUI/RectOffsetCalls.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

void RectOffset::Ctor()
{
    ec::RectOffset_Init(this);
}

managed::Ref<RectOffset> RectOffset::Create()
{
    managed::Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->Ctor();
    return offset;
}

void RectOffset::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::RectOffset_Cleanup, "RectOffset");
}

int32_t RectOffset::get_left() { return ec::RectOffset_get_left(this); }
void RectOffset::set_left(int32_t value) { ec::RectOffset_set_left(this, value); }
int32_t RectOffset::get_right() { return ec::RectOffset_get_right(this); }
void RectOffset::set_right(int32_t value) { ec::RectOffset_set_right(this, value); }
int32_t RectOffset::get_top() { return ec::RectOffset_get_top(this); }
void RectOffset::set_top(int32_t value) { ec::RectOffset_set_top(this, value); }
int32_t RectOffset::get_bottom() { return ec::RectOffset_get_bottom(this); }
void RectOffset::set_bottom(int32_t value) { ec::RectOffset_set_bottom(this, value); }
int32_t RectOffset::get_horizontal() { return ec::RectOffset_get_horizontal(this); }
int32_t RectOffset::get_vertical() { return ec::RectOffset_get_vertical(this); }

void GUIStyle::Ctor()
{
    ec::GUIStyle_Init(this);
}

void GUIStyle::Finalize()
{
    detail::FinalizeNativeHandle(this, m_Ptr, ec::GUIStyle_Cleanup, "GUIStyle");
}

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

Vector2 GUIClip::Unclip(Vector2 pos)
{
    Vector2 value;
    ec::GUIClip_INTERNAL_CALL_Unclip(&pos, &value);
    return value;
}

// The pivot is unclipped under the identity matrix, then the rotation about it goes in front of the old matrix.
void GUIUtility::RotateAroundPoint(float angle, Vector2 pivotPoint)
{
    const Matrix4x4 previous = GUI::get_matrix();
    GUI::set_matrix(Matrix4x4::get_identity());
    const Vector2 pivot = GUIClip::Unclip(pivotPoint);
    const Vector3 at = Vector2::op_Implicit(pivot);
    const Matrix4x4 rotation =
        Matrix4x4::op_Multiply(Matrix4x4::TRS(at, Quaternion::Euler(0.0f, 0.0f, angle), Vector3::get_one()),
                               Matrix4x4::TRS(Vector3::op_UnaryNegation(at), Quaternion::get_identity(),
                                              Vector3::get_one()));
    GUI::set_matrix(Matrix4x4::op_Multiply(rotation, previous));
}

managed::Ref<managed::String> GUIUtility::get_systemCopyBuffer()
{
    return ec::GUIUtility_get_systemCopyBuffer();
}

void GUIUtility::set_systemCopyBuffer(managed::Ref<managed::String> value)
{
    ec::GUIUtility_set_systemCopyBuffer(value.Get());
}

bool GUILayout::Button(managed::Ref<managed::String> text, managed::Ref<OptionArray> options)
{
    return ec::GUILayout_DoButton(text.Get(), options.Get());
}

void DeclareGUI(managed::Image& image)
{
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed).Members();
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Members();
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle").Members();
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility").Members();
    ClassBuilder<GUI>(image, kNs, "GUI").Members();
    ClassBuilder<GUIClip>(image, kNs, "GUIClip", managed::kClassSealed).Members();
    ClassBuilder<GUILayoutOption>(image, kNs, "GUILayoutOption", managed::kClassSealed).Members();
    ClassBuilder<GUILayout>(image, kNs, "GUILayout").Members();
    ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents").Members();
}

} // namespace VelmoEngine
