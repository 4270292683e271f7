#pragma once
// The animation runtime's vector and transform records: a four-float vector
// kept 16-byte aligned for vector arithmetic, and a translation, rotation,
// scale triple. Identity: t (0, 0, 0, 0), q (0, 0, 0, 1), s (1, 1, 1, 1).

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    float4() = default;
    float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
};

struct xform
{
    float4 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float4 s{1.0f, 1.0f, 1.0f, 1.0f};
};

inline xform IdentityXform() { return xform(); }
