/*
 * Turns pointer input into an object's local height. Update samples the engine and hands plain
 * values to Tick, which runs either DragStep or, after a flick, CoastStep. A press moves through
 * states held in flags: pressed, then dragging once the pointer passes the threshold, then
 * coasting if the release was a flick. Drag offset and speed count as positive when downward, so
 * heights are found by subtracting them.
 */
#include "Game/Scene/ScreenDragHelper.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/Screen.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

#include <algorithm>
#include <cmath>

namespace Game {

using namespace VelmoEngine::prelude;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
namespace GS = GameStrings;

ScreenDragHelper::ScreenDragHelper()
{
    // DragStep uses both arrays unchecked, so they exist even when Tick runs before Start.
    distSamples = managed::Array<float>::Create(2);
    timeSamples = managed::Array<float>::Create(2);
}

void ScreenDragHelper::Start()
{
    distSamples = managed::Array<float>::Create(2);
    timeSamples = managed::Array<float>::Create(2);
    pointerKey = String::FromUtf8(GS::kDragPointerKey);
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    const float aspect = IsSome(camera) ? camera->get_aspect() : 0.0f;
    if (aspect > 0.0f && std::isfinite(aspect))
        aspectFactor = aspect / kReferenceAspect;
    else
        Debug::LogWarning(GS::kDragNoCamera);
    // Scaled in place, so a second run would scale again. An aspect of 0.5 gives a factor of 0.75,
    // and a maxY of 0.5 becomes 0.375.
    defaultY *= aspectFactor;
    minY *= aspectFactor;
    maxY *= aspectFactor;
}

float ScreenDragHelper::Height()
{
    return get_transform()->get_localPosition().y;
}

void ScreenDragHelper::SetHeight(float y)
{
    const Ref<VelmoEngine::Transform> transform = get_transform();
    Vector3 position = transform->get_localPosition();
    position.y = y;
    transform->set_localPosition(position);
}

void ScreenDragHelper::ClearSamples()
{
    for (int32_t i = 0; i < 2; ++i)
    {
        (*distSamples)[i] = 0.0f;
        (*timeSamples)[i] = 0.0f;
    }
}

void ScreenDragHelper::Activate(bool moveToDefault)
{
    active = true;
    const Vector3 pointer = VelmoEngine::Input::get_mousePosition();
    pressStart = Vector2(pointer.x, pointer.y);
    startY = Height();
    velocity = 0.0f;
    pressed = false;
    // A drag cut off by Deactivate does not go on without its press.
    dragging = false;
    coasting = false;
    if (moveToDefault)
        SetHeight(defaultY);
}

void ScreenDragHelper::Update()
{
    if (!active)
        return;
    if (!pointerKey)
        pointerKey = String::FromUtf8(GS::kDragPointerKey);
    const Vector3 pointer = VelmoEngine::Input::get_mousePosition();
    Tick(VelmoEngine::Input::GetKeyDown(pointerKey), VelmoEngine::Input::GetKeyUp(pointerKey),
         Vector2(pointer.x, pointer.y), static_cast<float>(VelmoEngine::Screen::get_height()),
         VelmoEngine::Time::get_deltaTime());
}

void ScreenDragHelper::Tick(bool buttonDown, bool buttonUp, Vector2 pointer, float screenHeight, float deltaTime)
{
    if (!coasting)
    {
        DragStep(buttonDown, buttonUp, pointer, screenHeight, deltaTime);
        return;
    }
    if (buttonDown)
    {
        // A press during coasting catches the object where it is; the coast step is skipped for
        // this frame.
        Press(pointer);
        return;
    }
    CoastStep(deltaTime);
}

void ScreenDragHelper::Press(Vector2 pointer)
{
    pressStart = pointer;
    startY = Height();
    velocity = 0.0f;
    pressed = true;
    coasting = false;
}

void ScreenDragHelper::DragStep(bool buttonDown, bool buttonUp, Vector2 pointer, float screenHeight, float deltaTime)
{
    if (!pressed)
    {
        if (buttonDown)
            Press(pointer);
        return;
    }
    // No screen to measure against: the press waits.
    if (!(screenHeight > 0.0f))
        return;
    if (!dragging)
    {
        // Released before the threshold: a tap, which moves nothing.
        if (buttonUp)
            pressed = false;
        else if (std::fabs(pressStart.y - pointer.y) / screenHeight >= dragThreshold)
        {
            // The origin moves to the pointer while startY stays, so the travel spent on reaching
            // the threshold does not make the object jump.
            pressStart = pointer;
            lastPointerY = pointer.y;
            sampleIndex = 0;
            distSum = 0.0f;
            lastDelta = 0.0f;
            timeSum = 0.0f;
            ClearSamples();
            dragging = true;
        }
        return;
    }
    if (buttonUp)
    {
        pressed = false;
        dragging = false;
        // distSum covers the last two sampled frames, in pixels: 20 and 15 make 35, enough for a
        // flick.
        if (std::fabs(distSum) < kFlickPixels)
            return;
        distSum /= screenHeight;
        velocity = timeSum > 0.0f ? distSum / timeSum : 0.0f;
        // A pointer resting in the release frame starts no coasting, whatever the samples hold.
        if (velocity != 0.0f && std::isfinite(velocity) && pointer.y != lastPointerY)
        {
            coasting = true;
            velocity = std::min(std::max(velocity, -maxSpeed), maxSpeed);
        }
        return;
    }
    // On a 1000 pixel screen with the default scale, 200 pixels up gives -0.2 * 0.1 = -0.02, so
    // the object rises by 0.02.
    const float d = (pressStart.y - pointer.y) / screenHeight * dragScale;
    // Not std::clamp: bounds the scene data set the wrong way round must not be undefined.
    SetHeight(std::min(std::max(startY - d, minY), maxY));
    // The sign change means the pointer crossed the drag's origin.
    if ((lastDelta < 0.0f && d > 0.0f) || (lastDelta > 0.0f && d < 0.0f))
    {
        // The flick samples restart from the last pointer height; the start height moves with the origin, so
        // the object follows on without a jump.
        distSum = 0.0f;
        timeSum = 0.0f;
        sampleIndex = 0;
        startY -= (pressStart.y - lastPointerY) / screenHeight * dragScale;
        pressStart.y = lastPointerY;
        ClearSamples();
    }
    lastDelta = d;
    // A ring of two slots: the oldest sample leaves the sum before its slot is reused, so the sum
    // needs no recount.
    distSum -= (*distSamples)[sampleIndex];
    (*distSamples)[sampleIndex] = lastPointerY - pointer.y;
    distSum += (*distSamples)[sampleIndex];
    timeSum -= (*timeSamples)[sampleIndex];
    (*timeSamples)[sampleIndex] = deltaTime;
    timeSum += (*timeSamples)[sampleIndex];
    lastPointerY = pointer.y;
    sampleIndex = (sampleIndex + 1) % 2;
}

float ScreenDragHelper::BrakeAt(float speed) const
{
    const float span = fastSpeed - slowSpeed;
    // Linear between the two speeds: with the defaults, speed 6 gives 2 + 13 * 4 / 8 = 8.5. Below
    // slowSpeed the result is held at brakeMin. Equal speeds would divide by zero, so they give
    // brakeMin.
    const float brake = span != 0.0f ? brakeMin + (brakeMax - brakeMin) * (speed - slowSpeed) / span : brakeMin;
    return std::max(brake, brakeMin);
}

void ScreenDragHelper::CoastStep(float deltaTime)
{
    const float step = BrakeAt(std::fabs(velocity)) * deltaTime;
    // Stops here rather than letting the brake push the speed past zero and reverse it.
    if (std::fabs(velocity) <= step)
    {
        velocity = 0.0f;
        coasting = false;
    }
    else
        velocity -= velocity > 0.0f ? step : -step;
    float y = Height() - velocity * deltaTime;
    if (y <= minY)
    {
        y = minY;
        coasting = false;
    }
    else if (y > maxY)
    {
        y = maxY;
        coasting = false;
    }
    SetHeight(y);
}

} // namespace Game
