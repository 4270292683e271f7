/*
 * Defines a small hierarchy of mutable event data. Focus, drag, key and mouse arguments each
 * extend the common base directly, while touch arguments extend the mouse ones, so code that takes
 * mouse arguments can be given a touch. The accessors read and write the same public fields that
 * the member lists name, with no validation or change notice. Whoever holds a reference to one of
 * these objects therefore sees what another holder wrote, which is how the consumed flag and a
 * drag's result travel back.
 */
#pragma once
// The argument objects the kit's events hand their handlers: the control concerned, the event's data and the
// consumed flag Used, which makes later levels of a bubbling notification skip their own message and handlers.

#include "GuiKit/Render/dfEnums.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace GuiKit {

// A forward declaration suffices for the reference fields; the members that copy or release them
// are defined in the source file, which includes the full class.
class dfControl;

// Can be used as it is when an event has nothing to report beyond its control.
class dfControlEventArgs : public managed::Object
{
    VELMO_MEMBERS(dfControlEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, Source, Used)
    VELMO_PROPERTIES(Source, Used)
    VELMO_METHODS(Use)

public:
    // Leaves Source null and Used false; the fields can be filled in afterwards.
    dfControlEventArgs() = default;
    explicit dfControlEventArgs(managed::Ref<dfControl> source);
    ~dfControlEventArgs();

    managed::Ref<dfControl> get_Source();
    void set_Source(managed::Ref<dfControl> value);
    bool get_Used() const { return Used; }
    // Can also clear the flag, whereas Use only sets it and may be called repeatedly.
    void set_Used(bool value) { Used = value; }
    void Use() { Used = true; }

    // Its role depends on the derived type: for focus arguments it is the control gaining focus.
    managed::Ref<dfControl> Source;
    bool Used = false;
};

// Carries both sides of a focus change in one object, storing only the losing control beside the
// inherited Source.
class dfFocusEventArgs : public dfControlEventArgs
{
    VELMO_MEMBERS(dfFocusEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, LostFocus)
    VELMO_GETTERS(GotFocus)
    VELMO_PROPERTIES(LostFocus)

public:
    dfFocusEventArgs() = default;
    // Source is the gaining control.
    dfFocusEventArgs(managed::Ref<dfControl> gotFocus, managed::Ref<dfControl> lostFocus);
    ~dfFocusEventArgs();

    // Reads Source and has no setter of its own; use set_Source to change the gaining control.
    managed::Ref<dfControl> get_GotFocus();
    managed::Ref<dfControl> get_LostFocus();
    void set_LostFocus(managed::Ref<dfControl> value);

    managed::Ref<dfControl> LostFocus;
};

// Describes one step of a drag. State and Target can be written after construction, so a handler
// can pass its answer back in the same object.
class dfDragEventArgs : public dfControlEventArgs
{
    VELMO_MEMBERS(dfDragEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, Data, Target, State, Position, Ray)
    VELMO_PROPERTIES(Data, Target, State, Position, Ray)

public:
    dfDragEventArgs() = default;
    // Leaves Data and Target null and State at None.
    explicit dfDragEventArgs(managed::Ref<dfControl> source);
    dfDragEventArgs(managed::Ref<dfControl> source, dfDragDropState state, managed::Ref<managed::Object> data,
                    VelmoEngine::Ray ray, VelmoEngine::Vector2 position);
    ~dfDragEventArgs();

    managed::Ref<managed::Object> get_Data() { return Data; }
    void set_Data(managed::Ref<managed::Object> value) { Data = std::move(value); }
    managed::Ref<dfControl> get_Target();
    void set_Target(managed::Ref<dfControl> value);
    dfDragDropState get_State() const { return State; }
    void set_State(dfDragDropState value) { State = value; }
    VelmoEngine::Vector2 get_Position() const { return Position; }
    void set_Position(VelmoEngine::Vector2 value) { Position = value; }
    VelmoEngine::Ray get_Ray() const { return Ray; }
    void set_Ray(VelmoEngine::Ray value) { Ray = value; }

    // Typed as the root managed class so that a drag can carry different kinds of object; a
    // receiver has to check or cast to the type it expects.
    managed::Ref<managed::Object> Data;
    // No constructor sets this, so a reader must allow for null.
    managed::Ref<dfControl> Target;
    dfDragDropState State = dfDragDropState::None;
    VelmoEngine::Vector2 Position;
    // The field has the same name as its type, so inside the class the type must be written with
    // its namespace.
    VelmoEngine::Ray Ray;
};

// Holds the key and the modifier state given at construction, as plain values that do not follow
// the keyboard afterwards.
class dfKeyEventArgs : public dfControlEventArgs
{
    VELMO_MEMBERS(dfKeyEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, KeyCode, Character, Control, Shift, Alt)
    VELMO_PROPERTIES(KeyCode, Character, Control, Shift, Alt)
    VELMO_METHODS(ToString)

public:
    dfKeyEventArgs() = default;
    // Takes no character: Character stays 0 until set_Character is called.
    dfKeyEventArgs(managed::Ref<dfControl> source, int32_t key, bool control, bool shift, bool alt);

    int32_t get_KeyCode() const { return KeyCode; }
    void set_KeyCode(int32_t value) { KeyCode = value; }
    char16_t get_Character() const { return Character; }
    void set_Character(char16_t value) { Character = value; }
    bool get_Control() const { return Control; }
    void set_Control(bool value) { Control = value; }
    bool get_Shift() const { return Shift; }
    void set_Shift(bool value) { Shift = value; }
    bool get_Alt() const { return Alt; }
    void set_Alt(bool value) { Alt = value; }

    // Key code and the three modifiers (not the character).
    managed::Ref<managed::String> ToString();

    int32_t KeyCode = 0;  // the engine's key numbering (Tab 9, Return 13, ...)
    // One UTF-16 unit, so a character outside the basic plane does not fit.
    char16_t Character = 0;
    bool Control = false;
    bool Shift = false;
    bool Alt = false;
};

// Also the base of the touch arguments, which fill these fields from a touch.
class dfMouseEventArgs : public dfControlEventArgs
{
    VELMO_MEMBERS(dfMouseEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, Buttons, Clicks, WheelDelta, MoveDelta, Position, Ray)
    VELMO_PROPERTIES(Buttons, Clicks, WheelDelta, MoveDelta, Position, Ray)

public:
    dfMouseEventArgs() = default;
    explicit dfMouseEventArgs(managed::Ref<dfControl> source);
    // MoveDelta is not among the parameters and has to be set separately.
    dfMouseEventArgs(managed::Ref<dfControl> source, dfMouseButtons buttons, int32_t clicks, VelmoEngine::Ray ray,
                     VelmoEngine::Vector2 position, float wheelDelta);

    dfMouseButtons get_Buttons() const { return Buttons; }
    void set_Buttons(dfMouseButtons value) { Buttons = value; }
    int32_t get_Clicks() const { return Clicks; }
    void set_Clicks(int32_t value) { Clicks = value; }
    float get_WheelDelta() const { return WheelDelta; }
    void set_WheelDelta(float value) { WheelDelta = value; }
    VelmoEngine::Vector2 get_MoveDelta() const { return MoveDelta; }
    void set_MoveDelta(VelmoEngine::Vector2 value) { MoveDelta = value; }
    VelmoEngine::Vector2 get_Position() const { return Position; }
    void set_Position(VelmoEngine::Vector2 value) { Position = value; }
    VelmoEngine::Ray get_Ray() const { return Ray; }
    void set_Ray(VelmoEngine::Ray value) { Ray = value; }

    // A set of flags: Left and Right together are 3, so test for one button with
    // dfFlagExtensions::IsFlagSet rather than by equality.
    dfMouseButtons Buttons = dfMouseButtons::None;
    // For a touch built from touch data this is its tap count.
    int32_t Clicks = 0;
    float WheelDelta = 0.0f;
    VelmoEngine::Vector2 MoveDelta;
    VelmoEngine::Vector2 Position;
    VelmoEngine::Ray Ray;
};

// Keeps the primary touch beside the full list. The inherited mouse fields are computed once, in
// the constructors, and do not follow later changes to either.
class dfTouchEventArgs : public dfMouseEventArgs
{
    VELMO_MEMBERS(dfTouchEventArgs)
    VELMO_FIELDS(managed::kFieldPublic, Touches, Touch)
    VELMO_PROPERTIES(Touches, Touch)
    VELMO_GETTERS(IsMultiTouch)

public:
    using TouchList = managed::List<VelmoEngine::Touch>;

    dfTouchEventArgs() = default;
    explicit dfTouchEventArgs(managed::Ref<dfControl> source);
    // Wraps the touch in a new list of one and derives MoveDelta from it.
    dfTouchEventArgs(managed::Ref<dfControl> source, VelmoEngine::Touch touch, VelmoEngine::Ray ray);
    // Keeps the list itself; its first touch is the event's.
    dfTouchEventArgs(managed::Ref<dfControl> source, managed::Ref<TouchList> touches, VelmoEngine::Ray ray);

    managed::Ref<TouchList> get_Touches() { return Touches; }
    // Replaces the list only; Touch, Position and MoveDelta keep their values, so set those too if
    // the first touch differs.
    void set_Touches(managed::Ref<TouchList> value) { Touches = std::move(value); }
    VelmoEngine::Touch get_Touch() const { return Touch; }
    void set_Touch(VelmoEngine::Touch value) { Touch = value; }
    // True from two touches upwards; a null, empty or one-item list gives false.
    bool get_IsMultiTouch();

    // Shared with the caller when built from a list, so touches added to that list later also show
    // here and count in get_IsMultiTouch.
    managed::Ref<TouchList> Touches;
    VelmoEngine::Touch Touch;
};

// An annotation carrying one text; nothing in the kit reads it.
class dfEventAnnotationAttribute : public managed::Attribute
{
    VELMO_MEMBERS(dfEventAnnotationAttribute)
    VELMO_FIELDS(managed::kFieldPublic, Value)
    VELMO_PROPERTIES(Value)

public:
    dfEventAnnotationAttribute() = default;
    // The parameter and the field differ only in case: the inner value is the argument being moved
    // into Value.
    explicit dfEventAnnotationAttribute(managed::Ref<managed::String> value) : Value(std::move(value)) {}

    managed::Ref<managed::String> get_Value() { return Value; }
    void set_Value(managed::Ref<managed::String> value) { Value = std::move(value); }

    // Null when the attribute is default-constructed.
    managed::Ref<managed::String> Value;
};

} // namespace GuiKit
