#pragma once
// The platform's touch record as the shell reads it: a touch lives from its
// Began to its Ended or Cancelled phase and keeps its identity (the object's
// address) meanwhile. Locations are in points of the view it started in.
#include "Platform/Apple/Geometry.h"
#include <vector>

namespace apple
{
class View;

enum TouchPhase
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCancelled = 4,
};

class Touch
{
public:
    TouchPhase phase = kTouchPhaseBegan;
    Point location;          // in the view, points
    Point previousLocation;  // location before the last move
    int tapCount = 1;
    double timestamp = 0;    // media time of the last change
    View* view = nullptr;

    Point LocationInView(const View* other) const;
};

using TouchSet = std::vector<Touch*>;

// The event a touch change comes with: every touch currently down.
struct TouchEvent
{
    TouchSet allTouches;
    double timestamp = 0;
};
} // namespace apple
