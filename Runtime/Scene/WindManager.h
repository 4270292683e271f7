#pragma once
// The wind query: the sum of the wind sources' forces on a bounding box at
// the time since level load. Wind sources (wind zones, a later module) link
// themselves into the process-wide source list; nothing in the scene runtime
// adds to it. Main thread.
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"

// What particle systems read of a wind zone: its mode (0 directional, 1
// spherical), radius, main strength, pulse magnitude and frequency, and its
// transform's world position and forward axis (the matrix's third column).
struct WindZoneSettings
{
    int mode = 0;
    float radius = 0.0f;
    float strength = 0.0f;
    float pulseMagnitude = 0.0f;
    float pulseFrequency = 0.0f;
    Vector3f position;
    Vector3f forward;
};

class WindSource
{
public:
    virtual ~WindSource() {}
    // This source's contribution to the force on bounds at time (seconds).
    virtual Vector4f ComputeWindForce(const AABB& bounds, float time) const = 0;
    // A wind zone fills out and answers true; other sources are not zones and
    // particle systems skip them.
    virtual bool GetWindZoneSettings(WindZoneSettings& /*out*/) const { return false; }
};

// The node a source embeds to join the source list (links and owner); it
// unlinks itself when the source goes.
typedef IntrusiveListNode<WindSource> WindSourceNode;
typedef IntrusiveList<WindSource> WindSourceList;

// The process-wide list; empty at start, emptied at shutdown.
WindSourceList& GetWindSourceList();

// Starts from zero and adds every source's force for bounds at the time since
// level load (0 without a time manager).
Vector4f ComputeWindForce(const AABB& bounds);
