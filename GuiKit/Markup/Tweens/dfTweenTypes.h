#pragma once
// The seven typed tweens: each completes dfTweenComponent<T> with Offset (a configured value applied to the
// member's current one) and Lerp (the float formula per component, unclamped). They add no fields.

#include "GuiKit/Markup/Tweens/dfTweenComponent.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"

namespace GuiKit {

class dfTweenFloat : public dfTweenComponent<float>
{
    VELMO_SCRIPT("", dfTweenFloat, dfTweenComponent<float>)

public:
    float Offset(float value, float current) override;
    float Lerp(float start, float end, float time) override;
};

class dfTweenVector2 : public dfTweenComponent<VelmoEngine::Vector2>
{
    VELMO_SCRIPT("", dfTweenVector2, dfTweenComponent<VelmoEngine::Vector2>)

public:
    VelmoEngine::Vector2 Offset(VelmoEngine::Vector2 value, VelmoEngine::Vector2 current) override;
    VelmoEngine::Vector2 Lerp(VelmoEngine::Vector2 start, VelmoEngine::Vector2 end, float time) override;
};

class dfTweenVector3 : public dfTweenComponent<VelmoEngine::Vector3>
{
    VELMO_SCRIPT("", dfTweenVector3, dfTweenComponent<VelmoEngine::Vector3>)

public:
    VelmoEngine::Vector3 Offset(VelmoEngine::Vector3 value, VelmoEngine::Vector3 current) override;
    VelmoEngine::Vector3 Lerp(VelmoEngine::Vector3 start, VelmoEngine::Vector3 end, float time) override;
};

class dfTweenVector4 : public dfTweenComponent<VelmoEngine::Vector4>
{
    VELMO_SCRIPT("", dfTweenVector4, dfTweenComponent<VelmoEngine::Vector4>)

public:
    VelmoEngine::Vector4 Offset(VelmoEngine::Vector4 value, VelmoEngine::Vector4 current) override;
    VelmoEngine::Vector4 Lerp(VelmoEngine::Vector4 start, VelmoEngine::Vector4 end, float time) override;
};

// Channels added and blended unclamped.
class dfTweenColor : public dfTweenComponent<VelmoEngine::Color>
{
    VELMO_SCRIPT("", dfTweenColor, dfTweenComponent<VelmoEngine::Color>)

public:
    VelmoEngine::Color Offset(VelmoEngine::Color value, VelmoEngine::Color current) override;
    VelmoEngine::Color Lerp(VelmoEngine::Color start, VelmoEngine::Color end, float time) override;
};

// Worked on as Color; the result saturates per channel (times 255, truncated).
class dfTweenColor32 : public dfTweenComponent<VelmoEngine::Color32>
{
    VELMO_SCRIPT("", dfTweenColor32, dfTweenComponent<VelmoEngine::Color32>)

public:
    VelmoEngine::Color32 Offset(VelmoEngine::Color32 value, VelmoEngine::Color32 current) override;
    VelmoEngine::Color32 Lerp(VelmoEngine::Color32 start, VelmoEngine::Color32 end, float time) override;
};

// Offset multiplies on the left; Lerp blends the Euler angles axis by axis the shorter way round.
class dfTweenRotation : public dfTweenComponent<VelmoEngine::Quaternion>
{
    VELMO_SCRIPT("", dfTweenRotation, dfTweenComponent<VelmoEngine::Quaternion>)

public:
    VelmoEngine::Quaternion Offset(VelmoEngine::Quaternion value, VelmoEngine::Quaternion current) override;
    VelmoEngine::Quaternion Lerp(VelmoEngine::Quaternion start, VelmoEngine::Quaternion end, float time) override;

    // a + delta * time with delta the difference wrapped into -180..180 (exactly 180 goes forward).
    static float LerpAngle(float a, float b, float time);
};

} // namespace GuiKit
