/*
 * Component-wise arithmetic on two- and three-component vectors, plus lengths, conversions and
 * equality. The functions keep no state and check no input, so dividing by zero yields infinities
 * or NaN. The operators sit outside the vectors' own namespace, so argument-dependent lookup does
 * not find them and callers need a using directive, as in dfDragHandle::OnMouseMove.
 */
#pragma once
// Vector arithmetic for the base control's sources (plain float operations: one rounding each, as the engine's).

#include "ScriptApi/Math/Vector.h"

#include <cmath>

namespace GuiKit::ControlMath {

using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float SqrMagnitude(Vector3 a) { return Dot(a, a); }
inline float SqrMagnitude(Vector2 a) { return a.x * a.x + a.y * a.y; }
// For (3, 4, 0) the squared length is 25 and the result 5.
inline float Magnitude(Vector3 a) { return std::sqrt(SqrMagnitude(a)); }
inline Vector3 ToVector3(Vector2 v) { return {v.x, v.y, 0.0f}; }
inline Vector2 ToVector2(Vector3 v) { return {v.x, v.y}; }
// Compares with ==, so 0.0f equals -0.0f and a NaN component gives false.
inline bool SameBits(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
inline bool SameBits(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Squared-distance threshold of a change: the smallest positive float.
inline constexpr float kEpsilon = 1.4e-45f;

} // namespace GuiKit::ControlMath
