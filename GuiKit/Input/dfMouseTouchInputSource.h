#pragma once
// Touches simulated with the mouse: the primary button drives finger 0; with "left alt" held the secondary button
// puts down (and lifts) finger 1, which rests, or follows the primary finger's moves mirrored or in parallel;
// "escape" cancels finger 0. An ended or cancelled finger is reported for one frame, then dropped.
// Managed "dfMouseTouchInputSource".

#include "GuiKit/Input/IDFTouchInputSource.h"
#include "GuiKit/Input/dfMouseTouchRecord.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace GuiKit {

class dfMouseTouchInputSource : public managed::Object, public IDFTouchInputSource
{
    VELMO_MEMBERS(dfMouseTouchInputSource)
    VELMO_FIELDS(0, touches, primary, secondary, mirrorTouches, parallelTouches)
    VELMO_INTERFACES(IDFTouchInputSource)
    VELMO_PROPERTIES(MirrorTouches, ParallelTouches)

public:
    dfMouseTouchInputSource();

    // The fingers that exist: 0, 1 or 2.
    int32_t get_TouchCount() override;
    // The list rebuilt: the primary finger's touch, then the secondary's, each when it exists.
    managed::Ref<TouchList> get_Touches() override;
    // Once per frame: the fingers' phases and positions from the mouse and the keys.
    void Update() override;
    // Element index of a fresh Touches.
    dfTouchInfo GetTouch(int32_t index) override;

    bool get_MirrorTouches() const { return mirrorTouches; }
    void set_MirrorTouches(bool value) { mirrorTouches = value; }
    bool get_ParallelTouches() const { return parallelTouches; }
    void set_ParallelTouches(bool value) { parallelTouches = value; }

    managed::Ref<TouchList> touches;
    managed::Ref<dfMouseTouchRecord> primary;    // finger 0, or none
    managed::Ref<dfMouseTouchRecord> secondary;  // finger 1, or none
    bool mirrorTouches = false;                  // the secondary finger moves opposite to the primary
    bool parallelTouches = false;                // the secondary finger moves with the primary

private:
    // False when the secondary finger's change ends the frame's update.
    bool UpdateSecondary();
    void UpdatePrimary();
};

} // namespace GuiKit
