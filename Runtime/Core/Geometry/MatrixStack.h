#pragma once
// A fixed stack of 16 matrices for saving and restoring the device's
// transforms. A new stack holds the identity at depth 1. Main thread only.
#include "Runtime/Core/Math/Matrix4x4f.h"

class MatrixStack
{
public:
    enum { kMaxDepth = 16 };

    MatrixStack() : m_Depth(1) { m_Matrices[0].SetIdentity(); }

    // Stores m into the current top slot, then deepens the stack, so after the
    // matching Pop m is the top again. At full depth it reports an error and
    // changes nothing (at most 15 pushes are outstanding).
    void Push(const Matrix4x4f& m);
    // Lowers the depth; at depth 1 it reports an error and changes nothing.
    void Pop();
    // The top slot: between a Push and its Pop, whatever that slot last held.
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    SInt32 m_Depth;
};
