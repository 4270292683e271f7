#include "ScriptApi/GUI/GUIUtility.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
namespace ec = EngineCall;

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

void DeclareGUIUtilityClasses(managed::Image& image)
{
    ClassBuilder<GUIContent>(image, kNs, "GUIContent").Members();
    // The class's static constructor: the shared empty content.
    if (!GUIContent::none)
    {
        GUIContent::none = managed::New<GUIContent>();
        GUIContent::none->m_Text = managed::String::FromUtf8("");
    }
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility").Members();
}

} // namespace VelmoEngine
