/*
 * Declares a bar whose value, range and look are plain fields behind property accessors. The
 * setters of value and limits keep the value in range, and changes to it pass through the virtual
 * OnValueChanged, which redraws and notifies. The mouse and key overrides do nothing of their own
 * until actAsSlider is set.
 */
#pragma once
// A horizontal value display: a background over the whole control and a progress sprite inside the padding,
// stretched to the value's share of the width or cut by a fill amount. As a slider it takes the pointer, the
// wheel and the left and right arrows.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEnums.h"

namespace GuiKit {

// The fields are public, but writing one directly skips the clamping, the redraw and the change
// event, so changes at run time should go through the setters.
class dfProgressBar : public dfControl
{
    VELMO_SCRIPT("", dfProgressBar, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, progressSprite, padding)
    VELMO_FIELDS(managed::kFieldNotSerialized, ValueChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, progressColor, rawValue, minValue, maxValue, fillMode, actAsSlider)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, ProgressSprite, Padding, ProgressColor, Value, MinValue, MaxValue,
        FillMode, ActAsSlider)
    VELMO_EVENTS(ValueChanged)

    using ValueChangedHandler = dfPropertyChangedEventHandler<float>;

    dfProgressBar();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_ProgressSprite() { return progressSprite; }
    void set_ProgressSprite(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    VelmoEngine::Color32 get_ProgressColor() { return progressColor; }
    void set_ProgressColor(VelmoEngine::Color32 value);
    float get_Value() { return rawValue; }
    void set_Value(float value);
    float get_MinValue() { return minValue; }
    void set_MinValue(float value);
    float get_MaxValue() { return maxValue; }
    void set_MaxValue(float value);
    dfValueBarMode get_FillMode() { return fillMode; }
    void set_FillMode(dfValueBarMode value);
    bool get_ActAsSlider() { return actAsSlider; }
    // No redraw is requested, because the flag is read by the input handlers alone and does not
    // affect drawing.
    void set_ActAsSlider(bool value) { actAsSlider = value; }

    void add_ValueChanged(managed::Ref<ValueChangedHandler> handler);
    void remove_ValueChanged(managed::Ref<ValueChangedHandler> handler);

    // The pointer's value along the progress area's centre line; the current value when the ray misses.
    float ValueAtPointer(managed::Ref<dfMouseEventArgs> args);
    // Hides the base function of the same name and forwards to it with its last argument fixed to
    // true.
    static VelmoEngine::Vector3 ClosestPointOnSegment(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end,
                                                      VelmoEngine::Vector3 point);

    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseWheel(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

protected:
    void OnRebuildRenderData() override;
    // An override has to call this version, or the redraw, the message and the ValueChanged event
    // are lost.
    virtual void OnValueChanged();

public:
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<managed::String> progressSprite;
    managed::Ref<VelmoEngine::RectOffset> padding;
    // Registered above as not serialized, so handlers have to be added again at run time.
    Event<float> ValueChanged;
    VelmoEngine::Color32 progressColor{255, 255, 255, 255};
    // With the default limits of 0 and 1, a new bar shows a quarter of its length.
    float rawValue = 0.25f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    dfValueBarMode fillMode = dfValueBarMode::Resize;
    bool actAsSlider = false;

private:
    void SetDefaultSize(const managed::Ref<managed::String>& spriteName);
    void RenderBackground();
    void RenderProgress();
    // Gives the ends in local pixels, or in world space when world is true, which is how
    // ValueAtPointer asks for them.
    void CenterLine(VelmoEngine::Vector3& start, VelmoEngine::Vector3& end, bool world);
};

} // namespace GuiKit
