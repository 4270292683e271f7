#pragma once
// The tween-event component, which stores a tween description with the scene and starts it later. For now only its
// tween kinds, by which the parameter catalogue (EventParamMappings.h) is keyed; the component itself comes later
// and takes this class's place, keeping the nested enumeration.

#include <cstdint>

namespace Tween {

class TweenerEvent
{
public:
    // Managed "TweenerEvent+TweenType": which of the kit's operations a stored description starts. Serialized as
    // its int32 value.
    enum class TweenType : int32_t
    {
        SoundFrom = 0,
        SoundTo = 1,
        SoundStep = 2,
        ScreenFadeFrom = 3,
        ScreenFadeTo = 4,
        ColorFrom = 5,
        ColorTo = 6,
        ColorStep = 7,
        FadeFrom = 8,
        FadeTo = 9,
        FadeStep = 10,
        FaceFrom = 11,
        FaceTo = 12,
        FaceStep = 13,
        MoveAdd = 14,
        MoveBy = 15,
        MoveFrom = 16,
        MoveTo = 17,
        MoveStep = 18,
        RecoilPosition = 19,
        RecoilRotation = 20,
        RecoilScale = 21,
        RotateAdd = 22,
        RotateBy = 23,
        RotateFrom = 24,
        RotateTo = 25,
        RotateStep = 26,
        ScaleAdd = 27,
        ScaleBy = 28,
        ScaleFrom = 29,
        ScaleTo = 30,
        ScaleStep = 31,
        ShakePosition = 32,
        ShakeRotation = 33,
        ShakeScale = 34,
        PlayClip = 35,
    };
    static constexpr int32_t kTweenTypeCount = 36;
};

} // namespace Tween
