#pragma once
// One-finger drag of an object up and down between two heights (the pointer's primary button through the key
// names), with coasting after a flick and a braking that grows with the speed. Screens switch it on with Activate
// and off with Deactivate. Heights are the object's local heights in the camera space it lives in; the bounds and
// the default height are corrected at start-up for the main camera's aspect against 2:3.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class ScreenDragHelper : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ScreenDragHelper, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, distSamples, timeSamples)
    VELMO_FIELDS(managed::kFieldPublic, minY, maxY, dragThreshold, dragScale, maxSpeed, defaultY)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pressStart, pressed, dragging, startY,
                 coasting, velocity, lastPointerY, timeSum, sampleIndex, distSum)
    VELMO_FIELDS(managed::kFieldPublic, brakeMax, brakeMin, fastSpeed, slowSpeed)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, lastDelta, active, aspectFactor, pointerKey)
    VELMO_METHODS(Activate, Deactivate, IsActive, IsMoving, SetMaxY)

public:
    // The reference aspect the scene's heights were set for.
    static constexpr float kReferenceAspect = 0.666666f;
    // The least pointer travel over the last two frames of a drag that makes a flick, in pixels.
    static constexpr float kFlickPixels = 30.0f;

    ScreenDragHelper();

    void Activate(bool moveToDefault);
    void Deactivate() { active = false; }
    bool IsActive() const { return active; }
    bool IsMoving() const { return coasting || dragging; }
    void SetMaxY(float value) { maxY = value * aspectFactor; }

    void Start();
    void Update();

    // One frame of input: the button went down or up this frame, the pointer (pixels), the screen's height in
    // pixels and the frame time. Update feeds it from the engine while active.
    void Tick(bool buttonDown, bool buttonUp, VelmoEngine::Vector2 pointer, float screenHeight, float deltaTime);
    // The braking (screen heights per second squared) at a speed.
    float BrakeAt(float speed) const;
    float Height();

    managed::Ref<managed::Array<float>> distSamples;
    managed::Ref<managed::Array<float>> timeSamples;
    float minY = -0.5f;
    float maxY = 0.5f;
    float dragThreshold = 0.05f;
    float dragScale = 0.1f;
    float maxSpeed = 3.5f;
    float defaultY = 0.0f;
    VelmoEngine::Vector2 pressStart;
    bool pressed = false;
    bool dragging = false;
    float startY = 0.0f;
    bool coasting = false;
    float velocity = 0.0f;
    float lastPointerY = 0.0f;
    float timeSum = 0.0f;
    int32_t sampleIndex = 0;
    float distSum = 0.0f;
    float brakeMax = 15.0f;
    float brakeMin = 2.0f;
    float fastSpeed = 10.0f;
    float slowSpeed = 2.0f;
    float lastDelta = 0.0f;
    bool active = false;
    // The start-up's aspect correction (1 before it, and without a main camera).
    float aspectFactor = 1.0f;
    managed::Ref<managed::String> pointerKey;

private:
    void Press(VelmoEngine::Vector2 pointer);
    void DragStep(bool buttonDown, bool buttonUp, VelmoEngine::Vector2 pointer, float screenHeight, float deltaTime);
    void CoastStep(float deltaTime);
    void SetHeight(float y);
    void ClearSamples();
};

} // namespace Game
