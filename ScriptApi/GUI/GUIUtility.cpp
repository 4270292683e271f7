#include "ScriptApi/GUI/GUIUtility.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUISkinCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

int32_t GUIUtility::s_SkinMode = 0;
int32_t GUIUtility::s_OriginalID = 0;

std::unordered_map<int32_t, Ref<managed::Object>>& StateObjectCache::Objects()
{
    static std::unordered_map<int32_t, Ref<managed::Object>> s_Objects;
    return s_Objects;
}

// ---- control IDs, hot and keyboard control (filled in over the GUI state's rows) ----

int32_t GUIUtility::GetControlID(int32_t focus) { return GetControlID(0, focus); }
int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus) { return (void)hint, (void)focus, 0; }
int32_t GUIUtility::GetControlID(Ref<GUIContent> contents, int32_t focus)
{
    return GetControlID(contents.Get() ? contents->get_ContentHash() : 0, focus);
}
int32_t GUIUtility::GetControlID(int32_t focus, Rect position) { return GetControlID(0, focus, position); }
int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect position)
{
    return (void)hint, (void)focus, (void)position, 0;
}
int32_t GUIUtility::GetControlID(Ref<GUIContent> contents, int32_t focus, Rect position)
{
    return GetControlID(contents.Get() ? contents->get_ContentHash() : 0, focus, position);
}
int32_t GUIUtility::GetPermanentControlID() { return 0; }

int32_t GUIUtility::get_hotControl() { return 0; }
void GUIUtility::set_hotControl(int32_t value) { (void)value; }
int32_t GUIUtility::get_keyboardControl() { return 0; }
void GUIUtility::set_keyboardControl(int32_t value) { (void)value; }

// ---- state objects ----

Ref<managed::Object> GUIUtility::GetStateObject(Ref<managed::Type> type, int32_t controlID)
{
    (void)type, (void)controlID;
    return nullptr;
}

Ref<managed::Object> GUIUtility::FindStateObject(Ref<managed::Type> type, int32_t controlID)
{
    (void)type, (void)controlID;
    return nullptr;
}

Ref<managed::Object> GUIUtility::QueryStateObject(Ref<managed::Type> type, int32_t controlID)
{
    return FindStateObject(std::move(type), controlID);
}

// ---- pass brackets ----

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    (void)useGUILayout;
}

void GUIUtility::EndGUI(int32_t layoutType) { (void)layoutType; }

bool GUIUtility::EndGUIFromException(Ref<managed::Exception> exception)
{
    (void)exception;
    return false;
}

void GUIUtility::ExitGUI() { managed::Throw(managed::New<ExitGUIException>()); }

void GUIUtility::CheckOnGUI() {}

// ---- coordinates and the GUI matrix ----

Vector2 GUIUtility::GUIToScreenPoint(Vector2 guiPoint) { return GUIClip::Unclip(guiPoint); }
Rect GUIUtility::GUIToScreenRect(Rect guiRect) { return guiRect; }
Vector2 GUIUtility::ScreenToGUIPoint(Vector2 screenPoint) { return screenPoint; }
Rect GUIUtility::ScreenToGUIRect(Rect screenRect) { return screenRect; }

// The pivot is unclipped under the identity matrix, then the rotation about it goes in front of the old matrix.
void GUIUtility::RotateAroundPivot(float angle, Vector2 pivotPoint)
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

void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint) { (void)scale, (void)pivotPoint; }

void GUIUtility::RotateAroundPoint(float angle, Vector2 pivotPoint) { RotateAroundPivot(angle, pivotPoint); }

// ---- skins ----

Ref<GUISkin> GUIUtility::GetDefaultSkin() { return nullptr; }
Ref<GUISkin> GUIUtility::GetBuiltinSkin(int32_t skin) { return (void)skin, nullptr; }

// ---- thin natives ----

Ref<managed::String> GUIUtility::get_systemCopyBuffer() { return ec::GUIUtility_get_systemCopyBuffer(); }
void GUIUtility::set_systemCopyBuffer(Ref<managed::String> value) { ec::GUIUtility_set_systemCopyBuffer(value.Get()); }
bool GUIUtility::get_mouseUsed() { return false; }
void GUIUtility::set_mouseUsed(bool value) { (void)value; }
bool GUIUtility::get_textFieldInput() { return false; }
void GUIUtility::set_textFieldInput(bool value) { (void)value; }
bool GUIUtility::get_hasModalWindow() { return false; }
int32_t GUIUtility::Internal_GetGUIDepth() { return 0; }
void GUIUtility::SetDidGUIWindowsEatLastEvent(bool value) { (void)value; }

void DeclareGUIUtilityClasses(managed::Image& image)
{
    ClassBuilder<GUIContent>(image, kNs, "GUIContent").Members();
    // The class's static constructor: the shared empty content.
    if (!GUIContent::none)
        GUIContent::none = managed::New<GUIContent>();
    ClassBuilder<GUISkin>(image, kNs, "GUISkin").Parent<ScriptableObject>().Members();
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility").Members();
}

} // namespace VelmoEngine
