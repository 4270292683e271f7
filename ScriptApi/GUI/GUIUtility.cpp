/*
 * Brackets each GUI pass and gives controls their IDs, focus, stored state and coordinate
 * conversions. Most methods forward to engine calls; the script side itself keeps the state object
 * map, the skin mode and the instance ID. BeginGUI resets the shared GUI state, the client's GUI
 * code runs, and EndGUI does the layout and makes the native end call. ExitGUI leaves a pass early
 * by throwing, and EndGUIFromException recognises that exception and makes the same native call.
 */
#include "ScriptApi/GUI/GUIUtility.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/GUI/GUILayoutUtility.h"
#include "ScriptApi/GUI/GUISkin.h"
#include "ScriptApi/GUI/GUISkinCalls.h"
#include "ScriptApi/GUI/GUIUtilityCalls.h"
#include "ScriptApi/GUI/GUIWindowCalls.h"
#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

int32_t GUIUtility::s_SkinMode = 0;
// Holds the value of the latest BeginGUI; EndGUI uses it to select the layout cache again.
int32_t GUIUtility::s_OriginalID = 0;

namespace {

// The native end of a pass: nothing to undo in this engine, but the call is made where the pass ends.
void ExitGUIInNative() { ec::GUIUtility_Internal_ExitGUI(); }

} // namespace

Ref<StateObjectCache::ObjectMap> StateObjectCache::s_Objects;

// Makes an empty map on first use and again after Release, so callers need no null check. Fetch
// the reference anew for each use instead of keeping it across a Release.
StateObjectCache::ObjectMap& StateObjectCache::Objects()
{
    if (!s_Objects)
        s_Objects = managed::New<ObjectMap>();
    return *s_Objects;
}

void StateObjectCache::Release() { s_Objects = nullptr; }

// ---- control IDs, hot and keyboard control ----

int32_t GUIUtility::GetControlID(int32_t focus) { return GetControlID(0, focus); }
// With two integers the hint comes first and the focus second. The one-integer form passes a hint
// of 0.
int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus) { return ec::GUIUtility_GetControlID(hint, focus); }
int32_t GUIUtility::GetControlID(Ref<GUIContent> contents, int32_t focus)
{
    // Null contents give a hint of 0, the same as the forms without a hint.
    return GetControlID(contents.Get() ? contents->get_ContentHash() : 0, focus);
}
int32_t GUIUtility::GetControlID(int32_t focus, Rect position) { return GetControlID(0, focus, position); }
int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect position)
{
    // The address is that of the by-value parameter, so it is valid only during this call.
    return ec::GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, &position);
}
int32_t GUIUtility::GetControlID(Ref<GUIContent> contents, int32_t focus, Rect position)
{
    return GetControlID(contents.Get() ? contents->get_ContentHash() : 0, focus, position);
}
int32_t GUIUtility::GetPermanentControlID() { return ec::GUIUtility_GetPermanentControlID(); }

int32_t GUIUtility::get_hotControl() { return ec::GUIUtility_Internal_GetHotControl(); }
void GUIUtility::set_hotControl(int32_t value) { ec::GUIUtility_Internal_SetHotControl(value); }
int32_t GUIUtility::get_keyboardControl() { return ec::GUIUtility_get_keyboardControl(); }
void GUIUtility::set_keyboardControl(int32_t value) { ec::GUIUtility_set_keyboardControl(value); }

// ---- state objects ----

Ref<managed::Object> GUIUtility::GetStateObject(Ref<managed::Type> type, int32_t controlID)
{
    managed::Class* klass = managed::GetClassFromType(type.Get());
    StateObjectCache::ObjectMap& objects = StateObjectCache::Objects();
    Ref<managed::Object> stored;
    // The classes must be identical: a stored object of a derived class doesn't match and is
    // replaced below. The template form relies on this for its static_cast.
    if (objects.TryGetValue(controlID, stored) && stored.Get() && stored->GetClass() == klass)
        return stored;
    // Has to come before CreateInstance, which is called through this pointer.
    if (klass == nullptr)
        managed::Throw(managed::New<managed::ArgumentNullException>("type"));
    Ref<managed::Object> made = klass->CreateInstance();
    // Stored before it is returned, so the next request for this ID and type gets the same object
    // with whatever the control wrote into it.
    objects.Set(controlID, made);
    return made;
}

Ref<managed::Object> GUIUtility::FindStateObject(Ref<managed::Type> type, int32_t controlID)
{
    // Get raises for an unknown ID, where GetStateObject's TryGetValue goes on to make an object.
    Ref<managed::Object> stored = StateObjectCache::Objects().Get(controlID);
    const managed::Class* klass = managed::GetClassFromType(type.Get());
    // A mismatch returns null and leaves the stored entry alone, while GetStateObject would
    // replace it.
    if (!stored.Get() || klass == nullptr || stored->GetClass() == nullptr ||
        !stored->GetClass()->IsSubclassOf(klass, true))
        return nullptr;
    return stored;
}

Ref<managed::Object> GUIUtility::QueryStateObject(Ref<managed::Type> type, int32_t controlID)
{
    return FindStateObject(std::move(type), controlID);
}

// ---- pass brackets ----

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    // Set first, so that any GetDefaultSkin call from here on passes this pass's mode.
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    // A pass left by an exception inside a scroll view never closed it.
    GUI::ScrollViewStates().Clear();
    // Null selects the default skin.
    GUI::set_skin(nullptr);
    // A pass without layout neither selects a cache nor begins a layout here, but EndGUI still
    // selects the cache by instance ID.
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectCache(instanceID, false);
        GUILayoutUtility::BeginLayout(instanceID);
    }
    // Cleared so that a change reported during this pass comes from this pass and not from the one
    // before.
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // The native end runs also when the layout throws.
    try
    {
        const Ref<Event> current = Event::get_current();
        // Layout is worked out only on the layout event. Type 1 uses Layout, type 2
        // LayoutToScreen, and other values skip the step.
        if (current.Get() && current->get_type() == EventType::layout)
        {
            if (layoutType == 1)
                GUILayoutUtility::Layout();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutToScreen();
        }
        // Selects the pass's own cache again, whichever one the GUI code left selected.
        GUILayoutUtility::SelectCache(s_OriginalID, false);
        GUIContent::ClearTemps();
    }
    catch (...)
    {
        // The native end is made once on either path: here before rethrowing the same exception,
        // or after the try block.
        ExitGUIInNative();
        throw;
    }
    ExitGUIInNative();
}

bool GUIUtility::EndGUIFromException(Ref<managed::Exception> exception)
{
    // Must be tested first, as the inner exception is read through this reference.
    if (!exception.Get())
        return false;
    // Looks one level deep, so an ExitGUIException wrapped once still counts. For other exceptions
    // the native end call is not made here.
    if (!managed::Is<ExitGUIException>(exception) && !managed::Is<ExitGUIException>(exception->GetInnerException()))
        return false;
    ExitGUIInNative();
    return true;
}

// A handler in the client's GUI code that swallows this exception would let the rest of that code
// run on.
void GUIUtility::ExitGUI() { managed::Throw(managed::New<ExitGUIException>()); }

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        managed::Throw(managed::New<managed::ArgumentException>(
            "GUI functions can only be called from inside a GUI pass (OnGUI)."));
}

// ---- coordinates and the GUI matrix ----

Vector2 GUIUtility::GUIToScreenPoint(Vector2 guiPoint) { return GUIClip::Unclip(guiPoint); }
Vector2 GUIUtility::ScreenToGUIPoint(Vector2 screenPoint) { return GUIClip::Clip(screenPoint); }

// Only the corner is converted. With a clip at 100, 50 and an identity matrix, a rectangle at 10,
// 10 sized 80 by 20 becomes one at 110, 60 of the same size.
Rect GUIUtility::GUIToScreenRect(Rect guiRect)
{
    const Vector2 position = GUIToScreenPoint(Vector2(guiRect.get_x(), guiRect.get_y()));
    return Rect(position.x, position.y, guiRect.get_width(), guiRect.get_height());
}

Rect GUIUtility::ScreenToGUIRect(Rect screenRect)
{
    const Vector2 position = ScreenToGUIPoint(Vector2(screenRect.get_x(), screenRect.get_y()));
    return Rect(position.x, position.y, screenRect.get_width(), screenRect.get_height());
}

namespace {

// TRS(pivot, rotation, scale) x TRS(-pivot, no rotation, 1): the change about the pivot.
Matrix4x4 AboutPivot(Vector2 pivot, Quaternion rotation, Vector3 scale)
{
    const Vector3 at = Vector2::op_Implicit(pivot);
    // The right factor acts first and moves the pivot to the origin; the left one rotates or
    // scales and moves it back. With pivot x 10 and scale 2, x 15 goes to 5, then 10, then 20,
    // while 10 stays at 10.
    return Matrix4x4::op_Multiply(
        Matrix4x4::TRS(at, rotation, scale),
        Matrix4x4::TRS(Vector3::op_UnaryNegation(at), Quaternion::get_identity(), Vector3::get_one()));
}

} // namespace

// The pivot is unclipped under the identity matrix, then the rotation about it goes in front of the old matrix.
void GUIUtility::RotateAroundPivot(float angle, Vector2 pivotPoint)
{
    // Kept before the identity replaces it, because the product below still needs it.
    const Matrix4x4 previous = GUI::get_matrix();
    GUI::set_matrix(Matrix4x4::get_identity());
    const Vector2 pivot = GUIClip::Unclip(pivotPoint);
    // The old matrix is on the right, so it applies to points first and repeated calls add up: two
    // turns of 30 degrees about the same screen point make 60.
    GUI::set_matrix(Matrix4x4::op_Multiply(
        AboutPivot(pivot, Quaternion::Euler(0.0f, 0.0f, angle), Vector3::get_one()), previous));
}

// Unlike the rotation, the pivot is unclipped with the current matrix in place.
void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivotPoint)
{
    const Matrix4x4 previous = GUI::get_matrix();
    const Vector2 pivot = GUIClip::Unclip(pivotPoint);
    // A z scale of 1 leaves depth unchanged. As with the rotation, the new change applies after
    // the old matrix.
    GUI::set_matrix(Matrix4x4::op_Multiply(
        AboutPivot(pivot, Quaternion::get_identity(), Vector3(scale.x, scale.y, 1.0f)), previous));
}

void GUIUtility::RotateAroundPoint(float angle, Vector2 pivotPoint) { RotateAroundPivot(angle, pivotPoint); }

// ---- skins ----

Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    // Passes the mode of the latest BeginGUI, or 0 before the first pass.
    return managed::As<GUISkin>(ec::GUIUtility_Internal_GetDefaultSkin(s_SkinMode));
}

Ref<GUISkin> GUIUtility::GetBuiltinSkin(int32_t skin)
{
    return managed::As<GUISkin>(ec::GUIUtility_Internal_GetBuiltinSkin(skin));
}

// ---- thin natives ----

Ref<managed::String> GUIUtility::get_systemCopyBuffer() { return ec::GUIUtility_get_systemCopyBuffer(); }
void GUIUtility::set_systemCopyBuffer(Ref<managed::String> value) { ec::GUIUtility_set_systemCopyBuffer(value.Get()); }
bool GUIUtility::get_mouseUsed() { return ec::GUIUtility_get_mouseUsed(); }
void GUIUtility::set_mouseUsed(bool value) { ec::GUIUtility_set_mouseUsed(value); }
bool GUIUtility::get_textFieldInput() { return ec::GUIUtility_get_textFieldInput(); }
void GUIUtility::set_textFieldInput(bool value) { ec::GUIUtility_set_textFieldInput(value); }
bool GUIUtility::get_hasModalWindow() { return ec::GUIUtility_get_hasModalWindow(); }
int32_t GUIUtility::Internal_GetGUIDepth() { return ec::GUIUtility_Internal_GetGUIDepth(); }
void GUIUtility::UpdateUndoName() { ec::GUIUtility_UpdateUndoName(); }
void GUIUtility::SetDidGUIWindowsEatLastEvent(bool value) { ec::GUIUtility_SetDidGUIWindowsEatLastEvent(value); }

// Registers the three classes in the image. The shared empty content is made only while it is
// still null, so a repeated call keeps the existing object and the references to it.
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
