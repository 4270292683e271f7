#pragma once
// Test support of the sprite code: synthetic RGBA images, signed areas,
// point-in-polygon and triangle-coverage checks.
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace spritetest
{
// w x h RGBA pixels (row 0 first), white with the alpha the function gives.
inline std::vector<UInt8> MakeImage(int w, int h, const std::function<UInt8(int x, int y)>& alpha)
{
    std::vector<UInt8> image(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            UInt8* p = &image[(size_t(y) * w + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = alpha(x, y);
        }
    return image;
}

inline std::function<UInt8(int, int)> Opaque() { return [](int, int) { return UInt8(255); }; }

// Opaque outside the square [lo, hi) x [lo, hi).
inline std::function<UInt8(int, int)> SquareHole(int lo, int hi)
{
    return [=](int x, int y) { return UInt8(x >= lo && x < hi && y >= lo && y < hi ? 0 : 255); };
}

// Opaque inside the disc of radius r around (cx, cy) (pixel centres).
inline std::function<UInt8(int, int)> Disc(float cx, float cy, float r)
{
    return [=](int x, int y) {
        float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
        return UInt8(dx * dx + dy * dy <= r * r ? 255 : 0);
    };
}

inline double SignedArea(const Polygon2D::Path& p)
{
    double sum = 0.0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector2f& a = p[i];
        const Vector2f& b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(a.y) * b.x;
    }
    return 0.5 * sum;
}

// Non-zero winding number of the paths around (x, y).
inline int Winding(const Polygon2D& polygon, double x, double y)
{
    int winding = 0;
    for (const Polygon2D::Path& p : polygon.m_Paths)
        for (size_t i = 0; i < p.size(); ++i)
        {
            const Vector2f& a = p[i];
            const Vector2f& b = p[(i + 1) % p.size()];
            double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
            if (a.y <= y && b.y > y && cross > 0)
                ++winding;
            else if (a.y > y && b.y <= y && cross < 0)
                --winding;
        }
    return winding;
}

inline double TriangleArea(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

// Whether (x, y) lies inside or on the triangle.
inline bool InTriangle(const Vector2f& a, const Vector2f& b, const Vector2f& c, double x, double y)
{
    auto side = [&](const Vector2f& p, const Vector2f& q) {
        return (double(q.x) - p.x) * (y - p.y) - (x - p.x) * (double(q.y) - p.y);
    };
    double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    return (s0 >= -1e-9 && s1 >= -1e-9 && s2 >= -1e-9) || (s0 <= 1e-9 && s1 <= 1e-9 && s2 <= 1e-9);
}
} // namespace spritetest
