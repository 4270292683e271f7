/*
 * Checks the limits of the matrix stack and what a pop brings back. The depth runs from 1, the
 * identity of a new stack, to 16, and a push or pop past either end leaves the stack unchanged.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Geometry/MatrixStack.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
Matrix4x4f MatrixStackTranslation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}
} // namespace

TEST(MatrixStack, NewStackIsIdentityAndDoesNotPopBelowOne)
{
    LogCapture log;
    MatrixStack stack;
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(), stack.GetMatrix(), 1e-7f));
    stack.Pop();
    EXPECT_EQ(1, stack.GetDepth());
    EXPECT_TRUE(CompareApproximately(Matrix4x4f(), stack.GetMatrix(), 1e-7f));
}

TEST(MatrixStack, FifteenPushesFitTheSixteenthChangesNothing)
{
    LogCapture log;
    MatrixStack stack;
    for (int i = 1; i <= 15; ++i)
        stack.Push(MatrixStackTranslation(float(i)));
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ(16, stack.GetDepth());
    const Matrix4x4f top = stack.GetMatrix();
    stack.Push(MatrixStackTranslation(99));
    EXPECT_EQ(1u, log.Count());
    EXPECT_EQ(16, stack.GetDepth());
    EXPECT_TRUE(CompareApproximately(top, stack.GetMatrix(), 1e-7f));
    // The pop uncovers the matrix of the 15th push; had the refused one been stored, its 99 could
    // appear here.
    stack.Pop();
    EXPECT_EQ(15.0f, stack.GetMatrix().GetPosition().x) << "the 16th push stored nothing";
}

TEST(MatrixStack, PushedMatrixIsTheTopAgainAfterItsPop)
{
    MatrixStack stack;
    const Matrix4x4f a = MatrixStackTranslation(1), b = MatrixStackTranslation(2);
    // A pop uncovers the matrix given to the push it undoes, not the one pushed before it: the
    // first pop shows b, the second a.
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_TRUE(CompareApproximately(b, stack.GetMatrix(), 1e-7f));
    stack.Pop();
    EXPECT_TRUE(CompareApproximately(a, stack.GetMatrix(), 1e-7f));
}
