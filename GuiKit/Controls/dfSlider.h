#pragma once
// The slider: a value inside a range over an atlas background, shown by an optional thumb moved along the centre
// line and an optional value bar resized or filled to the value. A left press or drag anywhere on it sets the value.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Vector.h"

#include <utility>

namespace GuiKit {

class dfSlider : public dfControl
{
    VELMO_SCRIPT("", dfSlider, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, thumb, valueBar, barInset)
    VELMO_FIELDS(managed::kFieldNotSerialized, ValueChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, orientation, value, minValue, maxValue, valueStep, lineStep, barMode,
        thumbOffset, rightToLeft)
    VELMO_EVENTS(ValueChanged)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, Thumb, ValueBar, Orientation, MinValue, MaxValue, ValueStep, LineStep,
        BarMode, BarInset, ThumbOffset, RightToLeft, Value)
    VELMO_METHODS(DrawBackground, OnValueChanged, ClosestPointOnSegment)

    dfSlider();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<dfControl> get_Thumb() { return thumb; }
    void set_Thumb(managed::Ref<dfControl> value);
    managed::Ref<dfControl> get_ValueBar() { return valueBar; }
    void set_ValueBar(managed::Ref<dfControl> value);
    dfOrientation get_Orientation() { return orientation; }
    void set_Orientation(dfOrientation value);
    float get_MinValue() { return minValue; }
    void set_MinValue(float value);
    float get_MaxValue() { return maxValue; }
    void set_MaxValue(float value);
    float get_ValueStep() { return valueStep; }
    void set_ValueStep(float value);
    float get_LineStep() { return lineStep; }
    void set_LineStep(float value);
    dfValueBarMode get_BarMode() { return barMode; }
    void set_BarMode(dfValueBarMode value);
    managed::Ref<VelmoEngine::RectOffset> get_BarInset();
    void set_BarInset(managed::Ref<VelmoEngine::RectOffset> value);
    VelmoEngine::Vector2 get_ThumbOffset() { return thumbOffset; }
    void set_ThumbOffset(VelmoEngine::Vector2 value);
    bool get_RightToLeft() { return rightToLeft; }
    void set_RightToLeft(bool value);
    float get_Value() { return value; }
    void set_Value(float value);

    void add_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler);
    void remove_ValueChanged(managed::Ref<dfPropertyChangedEventHandler<float>> handler);

    bool get_CanFocus() override;

    static VelmoEngine::Vector3 ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end,
                                                      VelmoEngine::Vector3 point, bool clamp);

    // Overrides, in the base's slot order.
    void OnEnable() override;
    void Start() override;
    void OnSizeChanged() override;
    void OnRebuildRenderData() override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

    virtual void DrawBackground();
    virtual void OnValueChanged();

    void PlaceIndicators(float v);
    float ValueAtPointer(managed::Ref<dfMouseEventArgs> args);
    // The middle of the leading and trailing edges (left and right, or top and bottom), relative to the pivot in
    // pixels, or in world space.
    std::pair<VelmoEngine::Vector3, VelmoEngine::Vector3> CenterLine(bool world);

    // Fields, serialized in this order.
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<dfControl> thumb;
    managed::Ref<dfControl> valueBar;
    managed::Ref<VelmoEngine::RectOffset> barInset;
    Event<float> ValueChanged;
    dfOrientation orientation = dfOrientation::Horizontal;
    float value = 10.0f;
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float valueStep = 1.0f;
    float lineStep = 1.0f;
    dfValueBarMode barMode = dfValueBarMode::FillSprite;
    VelmoEngine::Vector2 thumbOffset;
    bool rightToLeft = false;
};

} // namespace GuiKit
