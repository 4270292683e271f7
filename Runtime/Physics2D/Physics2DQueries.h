#pragma once
// The record the 2D queries fill. The queries themselves are members of
// Physics2DManager (Physics2DManager.h) defined in Physics2DQueries.cpp: a
// ray cast along a 2D segment, a point overlap, and the 3D ray cast into the
// 2D world that touch picking uses (the collider whose own plane the ray
// crosses first, inside its shape, comes first). All filter by a layer mask
// and a depth range tested against the z of the collider's transform;
// sensors count only with the settings' m_RaycastsHitTriggers. Non-finite
// input answers 0. Main thread; they read the world's current state.
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector2f.h"

class Collider2D;

// The script-side twin has the same layout up to the collider, which the
// script entry replaces by the managed object.
struct RaycastHit2D
{
    Vector2f centroid;  // the centre of the cast shape: the point for rays
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};
