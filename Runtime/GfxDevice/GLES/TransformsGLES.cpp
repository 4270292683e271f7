// World, view and projection matrices of both OpenGL ES devices and the
// per-draw built-in matrices derived from them.
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

namespace
{
// Multiplies the upper-left 3x3 block by invScale (normalisation mode 1 only).
Matrix4x4f ScaledByInverseScale(const Matrix4x4f& m, int normalization, float invScale)
{
    Matrix4x4f out = m;
    // Any other mode returns the matrix unchanged. In rescale mode the nine indices skip elements
    // 3, 7 and 11 and the translation in 12 to 14, so only the axes are scaled.
    if (normalization == kNormalizationRescale)
        for (int index : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            out[index] *= invScale;
    return out;
}

Matrix4x4f TransformWithoutTranslation(const Matrix4x4f& m)
{
    Matrix4x4f out = m;
    // Storage is column-major, so elements 12 to 14 hold the translation. Directions such as
    // normals must not pick it up.
    out[12] = out[13] = out[14] = 0.0f;
    return out;
}

float TransformColumnLength(const Matrix4x4f& m)
{
    // Only the first column is measured, so the result stands for the whole scale only when the
    // scale is uniform. With axes scaled by 2, 3 and 3 it gives 2.
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}

// The texture matrix a unit's texgen mode gives, from the unit's matrix, W and WV.
Matrix4x4f TexGenTextureMatrix(const TextureUnitState& unit, const Matrix4x4f& world, const Matrix4x4f& worldView)
{
    switch (unit.texGen)
    {
    case kTexGenDisabled:
    case kTexGenObject:
        return unit.identityMatrix ? Matrix4x4f() : unit.textureMatrix;
    case kTexGenSphereMap:
    {
        // Brings an eye-space unit normal from -1..1 into 0..1. With a world-view scale of 2, s is
        // 0.25: a normal x of 1 becomes 2, then 0.5, and the 0.5 offset makes it 1, while -1 ends
        // at 0. The z scale of 0 flattens the third coordinate.
        const float s = 0.5f / TransformColumnLength(worldView);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, 0.0f));
        scale[12] = scale[13] = 0.5f;
        return unit.textureMatrix * (scale * TransformWithoutTranslation(worldView));
    }
    case kTexGenEyeLinear:
        // The translation stays in here, because the generated coordinate is the eye-space
        // position and not a direction.
        return unit.textureMatrix * worldView;
    case kTexGenCubeReflect:
    case kTexGenCubeNormal:
    {
        // The length comes from the world matrix while the world-view matrix is scaled, so a scale
        // in the view itself remains in the result. The unit's own texture matrix takes no part in
        // these two modes.
        const float s = 1.0f / TransformColumnLength(world);
        Matrix4x4f out = TransformWithoutTranslation(worldView);
        for (int i = 0; i < 12; ++i)
            out[i] *= s;
        return out;
    }
    default:
        ErrorString(FormatString("Unknown TexGen mode %d", unit.texGen).c_str());
        return Matrix4x4f();
    }
}
} // namespace

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    // Only the dirty bit is set here. The product with the view waits until GetWorldViewMatrix
    // asks for it, so several world changes between draws cost one multiplication.
    std::copy(matrix, matrix + 16, m_State.world.GetPtr());
    m_State.transformDirty |= GLESDeviceState::kWorldDirty;
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    m_State.transformDirty |= GLESDeviceState::kWorldDirty | GLESDeviceState::kViewDirty;
    Matrix4x4f& view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    std::copy(matrix, matrix + 16, view.GetPtr());
    // The product uses the projection stored at this moment. SetProjectionMatrix does not refresh
    // it, so a projection set afterwards reaches the view-projection parameter with the next
    // SetViewMatrix.
    MultiplyMatrices4x4(m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), view,
                        m_BuiltinParamValues.GetMatrixParam(kShaderMatViewProj));
    // A new view discards the world matrix, so callers set the view first and the world after it.
    m_State.world.SetIdentity();
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    // The projection is held twice: once in the device state and once as the shader parameter,
    // which is the one the matrix products read.
    std::copy(matrix, matrix + 16, m_State.projection.GetPtr());
    std::copy(matrix, matrix + 16, m_BuiltinParamValues.GetMatrixParam(kShaderMatProj).GetPtr());
    m_State.transformDirty |= GLESDeviceState::kProjectionDirty;
}

void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& out) const
{
    // WV is a cache: bringing it up to date does not change what the device shows.
    GLESDeviceState& state = const_cast<GLESDeviceState&>(m_State);
    if (state.transformDirty & (GLESDeviceState::kWorldDirty | GLESDeviceState::kViewDirty))
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.GetMatrixParam(kShaderMatView), state.world, state.worldView);
        // The projection bit is left alone, since world-view does not depend on the projection.
        state.transformDirty &= ~UInt32(GLESDeviceState::kWorldDirty | GLESDeviceState::kViewDirty);
    }
    out = state.worldView;
}

const float* GfxDeviceGLES::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView).GetPtr();
}

void GfxDeviceGLES::ComputeBuiltinMatrices(Matrix4x4f out[kBuiltinPerDrawMatrixCount])
{
    Matrix4x4f worldView;
    GetWorldViewMatrix(worldView);
    const Matrix4x4f& world = m_State.world;
    const int normalization = m_State.normalization;
    const float invScale = m_BuiltinParamValues.GetScaleParam().w;

    MultiplyMatrices4x4(m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), worldView, out[kShaderInstanceMatMVP]);
    out[kShaderInstanceMatMV] = worldView;
    out[kShaderInstanceMatM] = world;
    // With rescaling on, a world scale of 2 and an inverse scale of 0.5 cancel before the
    // inversion, so the inverse carries no scale either.
    InvertMatrix3x4(ScaledByInverseScale(world, normalization, invScale), out[kShaderInstanceMatInvM]);
    out[kShaderInstanceMatTransMV] = worldView;
    out[kShaderInstanceMatTransMV].Transpose();
    InvertMatrix3x4(ScaledByInverseScale(worldView, normalization, invScale), out[kShaderInstanceMatInvTransMV]);
    out[kShaderInstanceMatInvTransMV].Transpose();

    for (int unit = 0; unit < 8; ++unit)
    {
        Matrix4x4f& texture = out[kShaderInstanceMatTexture0 + unit];
        if (unit >= m_State.activeTextureUnitCount)
            texture.SetIdentity();
        else
            texture = TexGenTextureMatrix(m_State.textureUnits[unit], world, worldView);
    }

    // Normals get the same rescaling as the inverses above, so all of them agree on the length of
    // a transformed normal.
    const Matrix4x4f normal = ScaledByInverseScale(TransformWithoutTranslation(worldView), normalization, invScale);
    Matrix4x4f& packed = out[kShaderInstanceMatNormalMatrix];
    packed.SetZero();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            packed[column * 3 + row] = normal.Get(row, column);
}
