#include "ScriptApi/GUI/GUI.h"

#include "ScriptApi/GUI/EventCalls.h"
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

managed::Ref<Event> Event::s_Current;

EventType Event::get_type() { return static_cast<EventType>(ec::Event_get_type(this)); }
void Event::set_type(EventType value) { ec::Event_set_type(this, static_cast<int32_t>(value)); }
int32_t Event::get_keyCode() { return ec::Event_get_keyCode(this); }
void Event::set_keyCode(int32_t value) { ec::Event_set_keyCode(this, value); }
EventModifiers Event::get_modifiers() { return static_cast<EventModifiers>(ec::Event_get_modifiers(this)); }
void Event::set_modifiers(EventModifiers value) { ec::Event_set_modifiers(this, static_cast<int32_t>(value)); }
void Event::Use() { ec::Event_Use(this); }

bool Event::get_isMouse()
{
    const EventType type = get_type();
    return type == EventType::mouseDown || type == EventType::mouseUp || type == EventType::mouseMove ||
           type == EventType::mouseDrag;
}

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

managed::Ref<GUIStyle> GUIStyle::s_None;

managed::Ref<GUIStyle> GUIStyle::get_none()
{
    if (!s_None)
    {
        managed::Ref<GUIStyle> style = managed::New<GUIStyle>();
        style->Ctor();
        s_None = style;
    }
    return s_None;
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

void GUI::Box(Rect position, managed::Ref<GUIContent> content, managed::Ref<GUIStyle> style)
{
    ec::GUI_INTERNAL_CALL_DoBox(&position, content.Get(), style.Get());
}

managed::Ref<GUIContent> GUIContent::none;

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
    ClassBuilder<EventType>(image, kNs, "EventType")
        .EnumValue("mouseDown", EventType::mouseDown)
        .EnumValue("mouseUp", EventType::mouseUp)
        .EnumValue("mouseMove", EventType::mouseMove)
        .EnumValue("mouseDrag", EventType::mouseDrag)
        .EnumValue("keyDown", EventType::keyDown)
        .EnumValue("keyUp", EventType::keyUp)
        .EnumValue("scrollWheel", EventType::scrollWheel)
        .EnumValue("repaint", EventType::repaint)
        .EnumValue("layout", EventType::layout)
        .EnumValue("dragUpdated", EventType::dragUpdated)
        .EnumValue("dragPerformed", EventType::dragPerformed)
        .EnumValue("ignore", EventType::ignore)
        .EnumValue("used", EventType::used)
        .EnumValue("validateCommand", EventType::validateCommand)
        .EnumValue("executeCommand", EventType::executeCommand)
        .EnumValue("dragExited", EventType::dragExited);
    ClassBuilder<EventModifiers>(image, kNs, "EventModifiers")
        .EnumValue("None", EventModifiers::None)
        .EnumValue("Shift", EventModifiers::Shift)
        .EnumValue("Control", EventModifiers::Control)
        .EnumValue("Alt", EventModifiers::Alt)
        .EnumValue("Command", EventModifiers::Command)
        .EnumValue("Numeric", EventModifiers::Numeric)
        .EnumValue("CapsLock", EventModifiers::CapsLock)
        .EnumValue("FunctionKey", EventModifiers::FunctionKey);
    ClassBuilder<Event>(image, kNs, "Event", managed::kClassSealed).Members();
    ClassBuilder<RectOffset>(image, kNs, "RectOffset").Members();
    ClassBuilder<GUIStyle>(image, kNs, "GUIStyle").Members();
    ClassBuilder<GUIContent>(image, kNs, "GUIContent").Members();
    // The class's static constructor: the shared empty content.
    if (!GUIContent::none)
    {
        GUIContent::none = managed::New<GUIContent>();
        GUIContent::none->m_Text = managed::String::FromUtf8("");
    }
    ClassBuilder<GUIUtility>(image, kNs, "GUIUtility").Members();
    ClassBuilder<GUI>(image, kNs, "GUI").Members();
    ClassBuilder<GUIClip>(image, kNs, "GUIClip", managed::kClassSealed).Members();
    ClassBuilder<GUILayoutOption>(image, kNs, "GUILayoutOption", managed::kClassSealed).Members();
    ClassBuilder<GUILayout>(image, kNs, "GUILayout").Members();
    ClassBuilder<SendMouseEvents>(image, kNs, "SendMouseEvents").Members();
}

} // namespace VelmoEngine
