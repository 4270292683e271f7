// Transforms, built-in matrices and fixed-function values of the OpenGL ES
// device, against matrices and vectors worked out by hand.
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// A matrix from its four columns (column-major, as the device stores them).
Matrix4x4f GlesColumns(std::initializer_list<float> values)
{
    // The list has to hold exactly 16 values, since the loop takes its length from the list and
    // does not check it against the matrix. Values 12 to 14 are the translation.
    Matrix4x4f m;
    int i = 0;
    for (float v : values)
        m[i++] = v;
    return m;
}

// Compares with an absolute tolerance and reports each differing element separately. Element i is
// row i % 4 of column i / 4, so "element 13" is the y translation.
void ExpectGlesMatrix(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << what << " element " << i;
}

void ExpectGlesVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
    EXPECT_NEAR(expected.w, actual.w, 1e-5f) << what;
}

// W: uniform scale 2, then translation (1, 2, 3).
const Matrix4x4f kGlesWorld = GlesColumns({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
// V: 90 degrees about z (x to y), then translation (0, 0, -5).
const Matrix4x4f kGlesView = GlesColumns({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1});
// Scales x by 0.5 and y by 0.25 and negates z. The bottom row stays (0, 0, 0, 1), so w remains 1
// in the products below.
const Matrix4x4f kGlesProjection = GlesColumns({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
// V W and P V W, multiplied out by hand.
const Matrix4x4f kGlesWorldView = GlesColumns({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, -2, 1, -2, 1});
// Worked for the last column: V takes the world translation (1, 2, 3) to (-2, 1, 3 - 5 = -2), and
// P takes that to (-1, 0.25, 2).
const Matrix4x4f kGlesMVP = GlesColumns({0, 0.5f, 0, 0, -1, 0, 0, 0, 0, 0, -2, 0, -1, 0.25f, 2, 1});

class GfxDeviceGLESValuesTest : public GfxDeviceGLESTest
{
protected:
    const BuiltinShaderParamValues& Values() { return Device().GetBuiltinParamValues(); }
    // Returns a reference into the device's values, so a test that compares a vector before and
    // after a call must copy it first, as AmbientAndLights does for light 4.
    const Vector4f& Vector(int index) { return Values().GetVectorParam(index); }
    // The world matrix has to come last because SetViewMatrix resets it to identity. The
    // projection comes before the view because the view call also works out the view-projection
    // parameter from the projection set at that moment.
    void SetCamera()
    {
        Device().SetProjectionMatrix(kGlesProjection.GetPtr());
        Device().SetViewMatrix(kGlesView.GetPtr());
        Device().SetWorldMatrix(kGlesWorld.GetPtr());
    }
    // Filled by ComputeBuiltinMatrices and indexed by the kShaderInstanceMat constants. Each call
    // overwrites it, so a result needed later has to be copied out. GoogleTest builds a new
    // fixture for each test, so nothing carries over.
    Matrix4x4f m_BuiltinMatrices[kBuiltinPerDrawMatrixCount];
};
} // namespace

// ---- transforms

TEST_F(GfxDeviceGLESValuesTest, BuiltinMatricesOfAScaledWorld)
{
    SetCamera();
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);
    ExpectGlesMatrix(kGlesMVP, m_BuiltinMatrices[kShaderInstanceMatMVP], "mvp");
    ExpectGlesMatrix(kGlesWorldView, m_BuiltinMatrices[kShaderInstanceMatMV], "modelview");
    ExpectGlesMatrix(kGlesWorld, m_BuiltinMatrices[kShaderInstanceMatM], "object to world");
    // The inverse of scale 2 then translation t is scale 0.5 with translation -0.5 t: (1, 2, 3)
    // becomes (-0.5, -1, -1.5).
    ExpectGlesMatrix(GlesColumns({0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, -1.5f, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatInvM], "world to object");
    // Transposing moves the modelview translation (-2, 1, -2) into the bottom row, which is
    // elements 3, 7 and 11 here.
    ExpectGlesMatrix(GlesColumns({0, -2, 0, -2, 2, 0, 0, 1, 0, 0, 2, -2, 0, 0, 0, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatTransMV], "transposed modelview");
    // (WV)^-1 = 0.5 R^T with translation -(0.5 R^T t) = (-0.5, -1, 1); transposed.
    ExpectGlesMatrix(GlesColumns({0, 0.5f, 0, -0.5f, -0.5f, 0, 0, -1, 0, 0, 0.5f, 1, 0, 0, 0, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatInvTransMV], "inverse transposed modelview");
    // The normal matrix is nine floats packed as three columns of three at the start of its 4x4
    // slot, not with a stride of four. Without normalisation it is the upper 3x3 of the modelview,
    // world scale 2 included.
    const float normal[9] = {0, 2, 0, -2, 0, 0, 0, 0, 2};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(normal[i], m_BuiltinMatrices[kShaderInstanceMatNormalMatrix][i], 1e-5f) << "normal " << i;
    // This test activates no texture unit, so all eight texture slots must still be written, with
    // identity.
    for (int unit = 0; unit < 8; ++unit)
        ExpectGlesMatrix(Matrix4x4f(), m_BuiltinMatrices[kShaderInstanceMatTexture0 + unit], "inactive texture unit");
}

// With rescaling on, the device uses the inverse scale s = 0.5 to take the world scale out of the
// matrices used for normals and object space. The inverse matrices are divided by s and the normal
// matrix is multiplied by it, while the world and modelview matrices must come out as before.
TEST_F(GfxDeviceGLESValuesTest, NormalisationUndoesTheUniformScale)
{
    SetCamera();
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);
    // A copy, because the second ComputeBuiltinMatrices call writes over the same array.
    const Matrix4x4f plainModelView = m_BuiltinMatrices[kShaderInstanceMatMV];
    Device().SetNormalizationBackface(kNormalizationRescale, false);
    // The reciprocal of the scale 2 in kGlesWorld; the expected values below hold only for this
    // pair.
    Device().SetInverseScale(0.5f);
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);
    // Upper 3x3 of the pure rotation; the translation part of the inverse in the bottom row.
    ExpectGlesMatrix(GlesColumns({0, 1, 0, -1, -1, 0, 0, -2, 0, 0, 1, 2, 0, 0, 0, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatInvTransMV], "inverse transposed modelview");
    // The plain inverse has 0.5 on the diagonal and translation (-0.5, -1, -1.5). Divided by 0.5
    // that gives 1 and (-1, -2, -3), so the translation is rescaled too.
    ExpectGlesMatrix(GlesColumns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatInvM], "world to object");
    // The unnormalised entries of 2 and -2 times the inverse scale 0.5 give 1 and -1, a pure
    // rotation.
    const float normal[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(normal[i], m_BuiltinMatrices[kShaderInstanceMatNormalMatrix][i], 1e-5f) << "normal " << i;
    ExpectGlesMatrix(kGlesWorld, m_BuiltinMatrices[kShaderInstanceMatM], "the world matrix is not scaled");
    ExpectGlesMatrix(plainModelView, m_BuiltinMatrices[kShaderInstanceMatMV], "nor the modelview");
}

// The view-projection parameter is fixed when the view is set, whereas the per-draw MVP takes the
// projection current at the time of ComputeBuiltinMatrices. A projection change alone therefore
// reaches the second but not the first.
TEST_F(GfxDeviceGLESValuesTest, ViewProjectionUsesTheProjectionOfTheViewCall)
{
    Device().SetProjectionMatrix(kGlesProjection.GetPtr());
    // Set before the view here, unlike in SetCamera, so that the reset done by the view call can
    // be seen.
    Device().SetWorldMatrix(kGlesWorld.GetPtr());
    Device().SetViewMatrix(kGlesView.GetPtr());
    Matrix4x4f world;
    std::copy(Device().GetWorldMatrix(), Device().GetWorldMatrix() + 16, world.GetPtr());
    ExpectGlesMatrix(Matrix4x4f(), world, "the view call resets the world matrix");
    const Matrix4x4f viewProjection = GlesColumns({0, 0.25f, 0, 0, -0.5f, 0, 0, 0, 0, 0, -1, 0, 0, 0, 5, 1});
    ExpectGlesMatrix(viewProjection, Values().GetMatrixParam(kShaderMatViewProj), "P1 V1");

    // The first projection with x, y and z doubled, so the MVP below is kGlesMVP with its first
    // three rows doubled: the translation (-1, 0.25, 2) becomes (-2, 0.5, 4).
    const Matrix4x4f doubled = GlesColumns({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1});
    Device().SetProjectionMatrix(doubled.GetPtr());
    ExpectGlesMatrix(viewProjection, Values().GetMatrixParam(kShaderMatViewProj), "still P1 V1");
    // Needed again because the view call above put the world matrix back to identity.
    Device().SetWorldMatrix(kGlesWorld.GetPtr());
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);
    ExpectGlesMatrix(GlesColumns({0, 1, 0, 0, -2, 0, 0, 0, 0, 0, -4, 0, -2, 0.5f, 4, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatMVP], "mvp with P2");
    Matrix4x4f projection;
    std::copy(Device().GetProjectionMatrix(), Device().GetProjectionMatrix() + 16, projection.GetPtr());
    ExpectGlesMatrix(doubled, projection, "device copy");
    // These two checks compare addresses, not contents: both projection getters return the same
    // storage, and the view getter points straight at the built-in view parameter.
    EXPECT_EQ(Device().GetProjectionMatrix(), Device().GetDeviceProjectionMatrix());
    EXPECT_EQ(Values().GetMatrixParam(kShaderMatView).GetPtr(), Device().GetViewMatrix());
}

// GetWorldViewMatrix refreshes the product and clears the dirty bits for world and view but leaves
// the projection bit set. The next SetWorldMatrix has to mark the product stale again, or the
// second read would return the old one.
TEST_F(GfxDeviceGLESValuesTest, WorldViewIsRecomputedOnlyAfterAChange)
{
    SetCamera();
    Matrix4x4f worldView;
    Device().GetWorldViewMatrix(worldView);
    ExpectGlesMatrix(kGlesWorldView, worldView, "world view");
    EXPECT_EQ(GLESDeviceState::kProjectionDirty, Device().GetState().transformDirty);
    Device().SetWorldMatrix(Matrix4x4f().GetPtr());
    Device().GetWorldViewMatrix(worldView);
    ExpectGlesMatrix(kGlesView, worldView, "identity world");
}

// A zero matrix has no inverse. The result must be zero in all 16 elements, the last one included,
// and a NaN or infinity would fail the comparison.
TEST_F(GfxDeviceGLESValuesTest, ZeroWorldGivesZeroWorldToObject)
{
    Matrix4x4f zero;
    zero.SetZero();
    Device().SetWorldMatrix(zero.GetPtr());
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);
    ExpectGlesMatrix(zero, m_BuiltinMatrices[kShaderInstanceMatInvM], "world to object");
}

// One active unit per texgen case, plus a slot past the active count. The world view has scale 3
// and a translation so that anything left over from it would show in the generated matrices.
TEST_F(GfxDeviceGLESValuesTest, TexGenTextureMatrices)
{
    // World view of uniform scale 3 with a translation.
    const Matrix4x4f scaled = GlesColumns({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1});
    // The view goes first because it resets the world matrix. With an identity view, the world
    // view equals the matrix set next.
    Device().SetViewMatrix(Matrix4x4f().GetPtr());
    Device().SetWorldMatrix(scaled.GetPtr());
    GLESDeviceState& state = Device().GetState();
    state.activeTextureUnitCount = 4;
    state.textureUnits[0].texGen = kTexGenSphereMap;
    state.textureUnits[1].texGen = kTexGenCubeReflect;
    state.textureUnits[2].texGen = kTexGenObject;
    state.textureUnits[2].identityMatrix = false;
    state.textureUnits[2].textureMatrix = GlesColumns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1});
    // A value the device does not handle: it has to log an error and fall back to identity for
    // that unit.
    state.textureUnits[3].texGen = 9;
    // Has to exist before the matrices are computed, as the error is logged during that call.
    LogCapture log;
    Device().ComputeBuiltinMatrices(m_BuiltinMatrices);

    const Matrix4x4f& sphere = m_BuiltinMatrices[kShaderInstanceMatTexture0];
    // Checked by mapping points instead of comparing elements. The sphere map matrix takes x and y
    // from -1..1 to 0..1, so x = 1 gives 0.5 * 1 + 0.5 = 1 and a zero component gives 0.5. The
    // world view scale of 3 must not appear.
    const Vector3f x = sphere.MultiplyPoint3(Vector3f(1, 0, 0)), z = sphere.MultiplyPoint3(Vector3f(0, 0, 1));
    EXPECT_NEAR(1.0f, x.x, 1e-5f);
    EXPECT_NEAR(0.5f, x.y, 1e-5f);
    EXPECT_NEAR(0.5f, z.x, 1e-5f);
    EXPECT_NEAR(0.5f, z.y, 1e-5f);
    ExpectGlesMatrix(GlesColumns({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
                 m_BuiltinMatrices[kShaderInstanceMatTexture0 + 1], "cube reflection: rotation only");
    ExpectGlesMatrix(state.textureUnits[2].textureMatrix, m_BuiltinMatrices[kShaderInstanceMatTexture0 + 2],
                 "object linear: the unit's matrix");
    ExpectGlesMatrix(Matrix4x4f(), m_BuiltinMatrices[kShaderInstanceMatTexture0 + 3], "unknown mode");
    EXPECT_TRUE(HasLoggedError(log, "Unknown TexGen mode 9"));
    ExpectGlesMatrix(Matrix4x4f(), m_BuiltinMatrices[kShaderInstanceMatTexture0 + 4], "beyond the active units");
}

// ---- fixed-function values

TEST_F(GfxDeviceGLESValuesTest, MaterialShininessAndAlphas)
{
    // Shininess is clamped to 0..1 and multiplied by 128: 0.5 gives 64, 3 is cut to 1 and gives
    // 128, and -1 gives 0. The result fills all four components.
    const struct
    {
        float shininess, stored;
    } cases[] = {{0.5f, 64}, {3.0f, 128}, {-1.0f, 0}, {0.0f, 0}};
    // None of the input alphas is 1, so the checks below can tell the alpha forced to 1 for
    // ambient, specular and emission from the diffuse alpha of 0.2 that is passed through.
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.2f}, diffuse[4] = {0.4f, 0.5f, 0.6f, 0.2f};
    const float specular[4] = {0.7f, 0.8f, 0.9f, 0.0f}, emissive[4] = {0.1f, 0.1f, 0.1f, 0.5f};
    // Material values are written by ApplyFixedFunctionValues only while lighting is on, so this
    // must precede the loop.
    Device().SetFFLighting(true, false, kColorMatDisabled);
    for (const auto& c : cases)
    {
        Device().SetMaterial(ambient, diffuse, specular, emissive, c.shininess);
        Device().ApplyFixedFunctionValues(false);
        ExpectGlesVector(Vector4f(c.stored, c.stored, c.stored, c.stored), Vector(kShaderVecFFMatShininess), "shininess");
    }
    ExpectGlesVector(Vector4f(0.1f, 0.2f, 0.3f, 1), Vector(kShaderVecFFMatAmbient), "ambient alpha is 1");
    ExpectGlesVector(Vector4f(0.4f, 0.5f, 0.6f, 0.2f), Vector(kShaderVecFFMatDiffuse), "diffuse alpha kept");
    ExpectGlesVector(Vector4f(0.7f, 0.8f, 0.9f, 1), Vector(kShaderVecFFMatSpecular), "specular");
    ExpectGlesVector(Vector4f(0.1f, 0.1f, 0.1f, 1), Vector(kShaderVecFFMatEmission), "emission");

    // Lighting off: the material values stay as they were.
    Device().SetFFLighting(false, false, kColorMatDisabled);
    // Differs from the stored diffuse colour in each component, so a write with lighting off would
    // be noticed.
    const float other[4] = {1, 1, 1, 1};
    Device().SetMaterial(other, other, other, other, 1);
    Device().ApplyFixedFunctionValues(false);
    ExpectGlesVector(Vector4f(0.4f, 0.5f, 0.6f, 0.2f), Vector(kShaderVecFFMatDiffuse), "lighting off");
}

// The flag of ApplyFixedFunctionValues decides whether the constant colour is written. The alpha
// reference is written with false as well, copied to all four components.
TEST_F(GfxDeviceGLESValuesTest, ColourAlphaReferenceAndTextureEnvColours)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    Device().SetColor(color);
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = 1;
    blend.renderTargetWriteMask = 15;
    Device().SetBlendState(Device().CreateBlendState(blend), 0.25f);
    GLESDeviceState& state = Device().GetState();
    // Only unit 0 counts as active, so unit 1 must read as zero after the call.
    state.activeTextureUnitCount = 1;
    const float envColor[4] = {0.5f, 0.5f, 0, 1};
    std::copy(envColor, envColor + 4, state.textureUnits[0].constantColor);

    Device().ApplyFixedFunctionValues(false);
    ExpectGlesVector(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector(kShaderVecFFAlphaTestRef), "alpha reference");
    ExpectGlesVector(Vector4f(1, 1, 1, 1), Vector(kShaderVecFFColor), "a GLSL program leaves the colour");
    Device().ApplyFixedFunctionValues(true);
    ExpectGlesVector(Vector4f(0.2f, 0.4f, 0.6f, 0.8f), Vector(kShaderVecFFColor), "constant colour");
    ExpectGlesVector(Vector4f(0.5f, 0.5f, 0, 1), Vector(kShaderVecFFTextureEnvColor0), "unit 0");
    ExpectGlesVector(Vector4f(0, 0, 0, 0), Vector(kShaderVecFFTextureEnvColor0 + 1), "inactive unit 1");
}

// SetAmbient and SetLight write their parameters at once, without ApplyFixedFunctionValues. Light
// vectors are stored in view space, so the view matrix has to be set before the lights.
TEST_F(GfxDeviceGLESValuesTest, AmbientAndLights)
{
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    Device().SetAmbient(ambient);
    ExpectGlesVector(Vector4f(0.1f, 0.2f, 0.3f, 0.4f), Vector(kShaderVecLightModelAmbient), "ambient");

    Device().SetViewMatrix(kGlesView.GetPtr());
    GfxVertexLight directional;
    directional.type = 1;
    directional.position[0] = 1; // towards +x
    directional.color[0] = directional.color[3] = 1;
    directional.range = 3;
    Device().SetLight(0, directional);
    // The view rotation turns +x into +y, and negating it gives (0, -1, 0). The w of 0 marks a
    // direction, so the view translation has no part in it.
    ExpectGlesVector(Vector4f(0, -1, 0, 0), Vector(kShaderVecLightPosition0), "directional: -(V3x3 d)");
    ExpectGlesVector(Vector4f(0, 0, 1, 0), Vector(kShaderVecSpotDirection0), "not a spot");
    // A light that is not a spot gets -1 and 1 in the two cone terms; the last component is the
    // range squared, 3 * 3 = 9.
    ExpectGlesVector(Vector4f(-1, 1, 0, 9), Vector(kShaderVecLightAtten0), "attenuation of a non-spot");
    ExpectGlesVector(Vector4f(1, 0, 0, 1), Vector(kShaderVecLightColor0), "colour");
    EXPECT_EQ(1, Device().GetState().lightTypes[0]);

    GfxVertexLight spot;
    spot.type = 0;
    spot.position[0] = 1;
    spot.position[1] = 2;
    spot.position[2] = 3;
    spot.spotDirection[2] = -1;
    spot.spotAngle = 90;
    spot.quadAtten = 0.5f;
    spot.range = 2;
    Device().SetLight(2, spot);
    // The rotation takes (1, 2, 3) to (-2, 1, 3) and the translation lowers z by 5. Here w is 1
    // because it is a position.
    ExpectGlesVector(Vector4f(-2, 1, -2, 1), Vector(kShaderVecLightPosition0 + 2), "point: V (p, 1)");
    ExpectGlesVector(Vector4f(0, 0, 1, 0), Vector(kShaderVecSpotDirection0 + 2), "spot: -(V3x3 d)");
    // spotAngle is the full cone in degrees: 90 gives cos 45 = 0.7071 for the outer edge and cos
    // 22.5 = 0.9239 for the inner one. The second term is the reciprocal of their difference,
    // about 4.61.
    const float half = std::cos(3.14159265f / 4), quarter = std::cos(3.14159265f / 8);
    ExpectGlesVector(Vector4f(half, 1 / (quarter - half), 0.5f, 4), Vector(kShaderVecLightAtten0 + 2), "spot attenuation");
    EXPECT_EQ(0, Device().GetState().lightTypes[2]);

    // Index 4 and above change nothing.
    const Vector4f before = Vector(kShaderVecLightColor0 + 4);
    Device().SetLight(4, directional);
    ExpectGlesVector(before, Vector(kShaderVecLightColor0 + 4), "light 4");
    EXPECT_EQ(1, Device().GetState().lightTypes[4]);
}

TEST_F(GfxDeviceGLESValuesTest, DisableLightsClearsTheLightsFromItsCount)
{
    // An ASSERT, since the loops and expected counts below are written for exactly four lights and
    // mean nothing with another limit.
    ASSERT_EQ(4, gGraphicsCaps.maxLights);
    GfxVertexLight light;
    light.type = 2;
    light.color[1] = 1;
    for (int i = 0; i < 4; ++i)
        Device().SetLight(i, light);
    // The count is capped at maxLights, so 8 becomes 4 and no light is left to clear.
    Device().DisableLights(8);
    EXPECT_EQ(4, Device().GetState().activeLightCount);
    ExpectGlesVector(Vector4f(0, 1, 0, 0), Vector(kShaderVecLightColor0 + 3), "DisableLights(8) changes no light");

    // The argument is both the new active count and the index of the first light to clear, so
    // lights 1 to 3 are reset and light 0 keeps its values.
    Device().DisableLights(1);
    EXPECT_EQ(1, Device().GetState().activeLightCount);
    ExpectGlesVector(Vector4f(0, 1, 0, 0), Vector(kShaderVecLightColor0), "light 0 kept");
    for (int i = 1; i < 4; ++i)
    {
        ExpectGlesVector(Vector4f(0, 0, 0, 0), Vector(kShaderVecLightColor0 + i), "cleared colour");
        // A cleared position is the direction +z with w 0, not a zero vector.
        ExpectGlesVector(Vector4f(0, 0, 1, 0), Vector(kShaderVecLightPosition0 + i), "cleared position");
    }
}

TEST_F(GfxDeviceGLESValuesTest, FogParameters)
{
    // The first two components scale with density in every mode. The last two are used only by
    // linear fog: -1 / (end - start) and end / (end - start), so 2 to 6 gives -0.25 and 1.5, a
    // factor of 1 at distance 2 and 0 at 6. With start equal to end they stay 0, which avoids a
    // division by zero.
    const struct
    {
        int mode;
        float start, end, density;
        Vector4f params;
    } cases[] = {
        {kFogLinear, 10, 10, 0.5f, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0)},
        {kFogLinear, 2, 6, 0, Vector4f(0, 0, -0.25f, 1.5f)},
        {kFogExp, 2, 6, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0)},
        {kFogExp2, 2, 6, 1, Vector4f(1.2011224f, 1.442695f, 0, 0)},
    };
    for (const auto& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.start = c.start;
        fog.end = c.end;
        fog.density = c.density;
        fog.color[1] = 0.5f;
        Device().EnableFog(fog);
        // Fog values are written even with the flag false, unlike the constant colour.
        Device().ApplyFixedFunctionValues(false);
        ExpectGlesVector(c.params, Vector(kShaderVecFFFogParams), "fog params");
        ExpectGlesVector(Vector4f(0, 0.5f, 0, 0), Vector(kShaderVecFFFogColor), "fog colour");
    }

    GfxFogParams fog;
    fog.mode = kFogExp;
    fog.density = 0.7f;
    fog.start = 3;
    Device().EnableFog(fog);
    // Disabling resets the mode and the density but keeps the other settings, as the start of 3
    // shows.
    Device().DisableFog();
    EXPECT_EQ(kFogDisabled, Device().GetFogParams().mode);
    EXPECT_EQ(0.0f, Device().GetFogParams().density);
    EXPECT_EQ(3.0f, Device().GetFogParams().start);
    Device().EnableFog(fog);
    // A marker no fog setting here would produce, so any write by the calls that follow would
    // show.
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecFFFogParams, Vector4f(9, 9, 9, 9));
    Device().DisableFog();
    // A second call in a row must also leave the parameters alone.
    Device().DisableFog();
    Device().ApplyFixedFunctionValues(false);
    ExpectGlesVector(Vector4f(9, 9, 9, 9), Vector(kShaderVecFFFogParams), "no fog: the values stay");
}
