/*
 * Provokes logged errors from the matrix stack and the polygon tessellator, driven by a table that
 * pairs each message with a small function. Each case must log exactly one entry, of error type
 * and with that message.
 */
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/Core/Geometry/MatrixStack.h"
#include "Runtime/Core/Geometry/PolygonTessellation.h"
#include "Runtime/Core/Tests/LogCapture.h"

TEST(GeometryMessages, EveryMessageOfTheLibrary)
{
    // Every message this library reports, with what provokes it; each an error.
    struct Case
    {
        const char* message;
        // A plain function pointer, so the lambdas cannot capture and must build all they need
        // themselves.
        void (*provoke)();
    };
    const Case cases[] = {
        {"Matrix stack empty",
         [] {
             MatrixStack stack;
             stack.Pop();
         }},
        {"Matrix stack full depth reached",
         [] {
             MatrixStack stack;
             // The new stack already has depth 1, so 15 pushes fill it to 16 and only the last one
             // logs.
             for (int i = 0; i < 16; ++i)
                 stack.Push(Matrix4x4f());
         }},
        {"Polygon tessellation: a contour point is not finite",
         [] {
             const Vector2f points[3] = {Vector2f(0, 0), Vector2f(std::numeric_limits<float>::infinity(), 0), Vector2f(0, 1)};
             const TessellationContour contour{points, 3};
             PolygonTriangulation out;
             TessellatePolygon(&contour, 1, kTessellationWindingNonZero, out);
         }},
        {"Polygon tessellation: a contour has no points",
         [] {
             const TessellationContour contour{nullptr, 3};
             PolygonTriangulation out;
             TessellatePolygon(&contour, 1, kTessellationWindingNonZero, out);
         }},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        c.provoke();
        // Asserts rather than expects, as the next lines read entry 0, which must exist.
        ASSERT_EQ(1u, log.Count()) << c.message;
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    }
}
