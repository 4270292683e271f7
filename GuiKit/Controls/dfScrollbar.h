/*
 * Declares a control that keeps a float value with its bounds, step, page and line sizes, and
 * references to the separate controls that display it. Reads of the plain settings return the
 * fields directly, while writes go through setters defined out of line. Input comes in through the
 * key and mouse overrides and through the two button handlers. Each field is named twice, once in
 * the VELMO_FIELDS lines and once as a member at the bottom, and both lists keep the same order,
 * so a field added to one belongs at the same place in the other.
 */
#pragma once
// The scroll bar: a value inside a range with a page size, shown by child controls the scene builds (a track, a
// thumb sized to the page, optional increment and decrement buttons). It draws nothing itself.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Vector.h"

namespace GuiKit {

class dfScrollbar : public dfControl
{
    // ValueChanged and grabOffset are the two fields marked as not serialized; the others are
    // stored with the scene, so renaming or reordering them touches saved data.
    VELMO_SCRIPT("", dfScrollbar, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, thumb, track, incrementButton, decrementButton, thumbInset)
    VELMO_FIELDS(managed::kFieldNotSerialized, ValueChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, orientation, value, minValue, maxValue, valueStep, pageSize, lineStep,
        autoHide)
    VELMO_FIELDS(managed::kFieldNotSerialized, grabOffset)
    VELMO_EVENTS(ValueChanged)
    VELMO_PROPERTIES(Atlas, Thumb, Track, IncrementButton, DecrementButton, Orientation, MinValue, MaxValue,
        ValueStep, PageSize, LineStep, Value, ThumbInset, AutoHide)
    VELMO_METHODS(OnValueChanged, ClosestPointOnSegment)

    dfScrollbar();

    // Not inline like the neighbouring getters, so reading the atlas may do more than return the
    // field; get_ThumbInset is the same.
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<dfControl> get_Thumb() { return thumb; }
    void set_Thumb(managed::Ref<dfControl> value);
    managed::Ref<dfControl> get_Track() { return track; }
    void set_Track(managed::Ref<dfControl> value);
    managed::Ref<dfControl> get_IncrementButton() { return incrementButton; }
    void set_IncrementButton(managed::Ref<dfControl> value);
    managed::Ref<dfControl> get_DecrementButton() { return decrementButton; }
    void set_DecrementButton(managed::Ref<dfControl> value);
    dfOrientation get_Orientation() { return orientation; }
    void set_Orientation(dfOrientation value);
    float get_MinValue() { return minValue; }
    void set_MinValue(float value);
    float get_MaxValue() { return maxValue; }
    void set_MaxValue(float value);
    float get_ValueStep() { return valueStep; }
    void set_ValueStep(float value);
    float get_PageSize() { return pageSize; }
    void set_PageSize(float value);
    float get_LineStep() { return lineStep; }
    void set_LineStep(float value);
    // Returns the stored number as it is; no clamping or rounding happens on a read.
    float get_Value() { return value; }
    void set_Value(float value);
    managed::Ref<VelmoEngine::RectOffset> get_ThumbInset();
    void set_ThumbInset(managed::Ref<VelmoEngine::RectOffset> value);
    bool get_AutoHide() { return autoHide; }
    void set_AutoHide(bool value);

    void add_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler);
    void remove_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler);

    bool get_CanFocus() override;
    VelmoEngine::Vector2 CalculateMinimumSize() override;

    // d = (end - start) normalised; the point on the line nearest point, held inside the segment with clamp.
    static VelmoEngine::Vector3 ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end,
                                                      VelmoEngine::Vector3 point, bool clamp);

    // Overrides, in the base's slot order.
    void OnDestroy() override;
    void OnDisable() override;
    void Start() override;
    void OnSizeChanged() override;
    void OnRebuildRenderData() override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseHover(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

    // Virtual, so a derived bar can react to a change in its own way.
    virtual void OnValueChanged();

    // The value clamped so that a full page fits, then quantised downwards to ValueStep.
    float ConstrainValue(float v);
    void LayoutThumb(float v);
    void ApplyAutoHide();
    void PageTowards(managed::Ref<dfMouseEventArgs> args);
    float ValueAtPointer(managed::Ref<dfMouseEventArgs> args);
    void HookButtons();
    void UnhookButtons();
    // Both handlers take the sender and the mouse arguments, the shape a control's mouse event
    // passes on.
    void IncrementPressed(managed::Ref<dfControl> sender, managed::Ref<dfMouseEventArgs> args);
    void DecrementPressed(managed::Ref<dfControl> sender, managed::Ref<dfMouseEventArgs> args);

    // Fields, serialized in this order.
    managed::Ref<dfAtlas> atlas;
    // These four references start empty until a scene or a setter fills them, so code that uses
    // them has to allow for a missing part.
    managed::Ref<dfControl> thumb;
    managed::Ref<dfControl> track;
    managed::Ref<dfControl> incrementButton;
    managed::Ref<dfControl> decrementButton;
    managed::Ref<VelmoEngine::RectOffset> thumbInset;
    Event<float> ValueChanged;
    dfOrientation orientation = dfOrientation::Horizontal;
    // Lies inside the default range of 0 to 100, one step above the minimum.
    float value = 1.0f;
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float valueStep = 1.0f;
    float pageSize = 1.0f;
    float lineStep = 1.0f;
    bool autoHide = false;
    // State of the running bar only; it is left out of the serialized data.
    VelmoEngine::Vector3 grabOffset;
};

} // namespace GuiKit
