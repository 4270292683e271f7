/*
 * Push fills the slot at depth - 1 before deepening, and Pop only lowers the depth, so popped
 * slots keep their contents.
 */
#include "Runtime/Core/Geometry/MatrixStack.h"
#include "Runtime/Core/Log/Log.h"

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kMaxDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}
