/*
 * Joins rectangles and combines and inverts 2D affine transforms; each function works on its
 * arguments alone and returns a new value.
 */
#include "Platform/Apple/Geometry.h"
#include <algorithm>

namespace apple
{
Rect RectUnion(const Rect& a, const Rect& b)
{
    const bool aEmpty = a.size.width <= 0 || a.size.height <= 0;
    const bool bEmpty = b.size.width <= 0 || b.size.height <= 0;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    const float left = std::min(a.origin.x, b.origin.x), top = std::min(a.origin.y, b.origin.y);
    const float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return MakeRect(left, top, right - left, bottom - top);
}

// t2 also transforms t1's translation, so swapping the arguments changes the result.
AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2)
{
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform Invert(const AffineTransform& t)
{
    const float determinant = t.a * t.d - t.b * t.c;
    // A zero determinant has no inverse, and the input comes back unchanged.
    if (determinant == 0)
        return t;
    AffineTransform r{t.d / determinant, -t.b / determinant, -t.c / determinant, t.a / determinant, 0, 0};
    // The offset is undone after the linear part: scale 2 with tx 10 gives r.a 0.5 and r.tx -5, so
    // x 3 maps to 16 and back to 3.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}
} // namespace apple
