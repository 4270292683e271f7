#pragma once
// Plain geometry of the platform's view system: points, sizes, rectangles
// (origin top left, in points) and 2D affine transforms.
#include <cmath>

namespace apple
{
struct Point
{
    float x = 0, y = 0;
};

struct Size
{
    float width = 0, height = 0;
};

struct Rect
{
    Point origin;
    Size size;
};

inline Rect MakeRect(float x, float y, float width, float height) { return Rect{{x, y}, {width, height}}; }
inline bool operator==(Size a, Size b) { return a.width == b.width && a.height == b.height; }
inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Rect& a, const Rect& b) { return a.origin == b.origin && a.size == b.size; }

// The smallest rectangle holding both; an empty (zero-size) one does not count.
Rect RectUnion(const Rect& a, const Rect& b);

// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

inline AffineTransform MakeRotation(float angle)
{
    const float cosine = std::cos(angle), sine = std::sin(angle);
    return AffineTransform{cosine, sine, -sine, cosine, 0, 0};
}
// First t1, then t2.
AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2);
AffineTransform Invert(const AffineTransform& t);
} // namespace apple
