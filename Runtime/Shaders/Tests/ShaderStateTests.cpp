/*
 * Checks how a shader state's float settings, each a literal or a property name, become the
 * device's blend, depth, raster and stencil descriptors. A typical test fills a ShaderState over
 * SetDefaultState, resolves it under an integer key against the fixture's property sheet, and
 * reads the converted values from the sourceState of the device objects. Other tests cover the
 * property names a state depends on and their hash, the references it holds on programs, and its
 * support check against the global graphics capabilities.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Shaders/ShaderKit/ShaderState.h"
#include "Runtime/Shaders/Tests/PassTestSupport.h"

using namespace ShaderKit;
using namespace passtest;

namespace
{
// Resolve returns a reference into the state's own entries. A test that resolves the same state
// twice copies the first set, since adding an entry may move the earlier ones.
class ShaderStateTest : public PassTest
{
protected:
    // The descriptors of the entry made for key against the test's sheet.
    const DeviceStateSet& Resolve(ShaderState& state, SInt32 key = 0)
    {
        // The entry has to be made first: the lookup gives null on a state without entries and the
        // first entry for an unknown key, so a missing one could pass for another key's.
        state.GetOrCreateDeviceStates(key, &Sheet());
        return *state.FindDeviceStates(key);
    }
};

TEST_F(ShaderStateTest, ANewStateHoldsTheInitialValues)
{
    ShaderState state;
    EXPECT_TRUE(state.deviceStates.empty());
    EXPECT_EQ(state.color.w.value, 1.0f);
    EXPECT_EQ(state.diffuse.w.value, 1.0f);
    EXPECT_EQ(state.emission.x.value, 0.0f);
    EXPECT_EQ(state.fogColor.w.value, 0.0f);
    EXPECT_EQ(state.fogEnd.value, 1.0f);
    EXPECT_EQ(state.fogDensity.value, 1.0f);
    EXPECT_EQ(state.fogMode, 0);
    EXPECT_EQ(state.stencil.readMask.value, 255.0f);
    EXPECT_EQ(state.stencil.writeMask.value, 255.0f);
    for (const StencilFaceVal& face : state.stencil.faces)
        EXPECT_FALSE(face.IsSet());
    for (Program* program : state.programs)
        EXPECT_EQ(program, nullptr);
    EXPECT_EQ(state.FindDeviceStates(0), nullptr);
}

TEST_F(ShaderStateTest, ConstantStatesShareTheDeviceObjectsAndUnknownKeysTakeTheFirstEntry)
{
    ShaderState state;
    SetDefaultState(state);
    const DeviceStateSet first = Resolve(state, 0);
    const DeviceStateSet other = Resolve(state, 77);
    EXPECT_EQ(state.deviceStates.size(), 2u);
    // Both keys have entries of their own, but equal descriptors lead to the same device objects,
    // so comparing pointers shows the sharing.
    EXPECT_EQ(first.blend, other.blend);
    EXPECT_EQ(first.depth, other.depth);
    EXPECT_EQ(first.raster, other.raster);
    EXPECT_EQ(first.stencil, other.stencil);
    Resolve(state, 77); // an existing key adds nothing
    EXPECT_EQ(state.deviceStates.size(), 2u);
    // An unknown key gets the first entry itself, not a copy; null is the answer for a state with
    // no entries.
    EXPECT_EQ(state.FindDeviceStates(12345), &state.deviceStates[0]);

    const GfxBlendState& blend = first.blend->sourceState;
    EXPECT_EQ(blend.srcBlend, 1);
    EXPECT_EQ(blend.dstBlend, 0);
    EXPECT_EQ(blend.renderTargetWriteMask, 15);
    EXPECT_EQ(blend.alphaTest, 0);
    EXPECT_TRUE(first.depth->sourceState.depthWrite);
    EXPECT_EQ(first.depth->sourceState.depthFunc, 4);
    EXPECT_EQ(first.raster->sourceState.cullMode, 2);
    const GfxStencilState& stencil = first.stencil->sourceState;
    EXPECT_FALSE(stencil.stencilEnable);
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.writeMask, 255);
    EXPECT_EQ(stencil.frontFunc, 8);
    EXPECT_EQ(stencil.backFunc, 8);
}

// Values truncate toward zero, saturate, then clamp to their ranges.
TEST_F(ShaderStateTest, ValuesAreTruncatedSaturatedAndClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        int blendFactor; // srcBlend, 0-10
        int blendOp;     // 0-20
        int colorMask;   // 0-15
        int compare;     // zTest, 0-8
        int cull;        // 0-2
        int depthBias;   // unclamped
        bool flag;       // zWrite and alphaToMask: non-zero after truncation
    };
    // At 12 the factor stops at 10, the compare function at 8 and the cull mode at 2, while
    // operation, mask and bias keep 12. The mask is clamped, not cut to its low bits: 300 gives
    // 15, where 300 & 15 would give 12. The flag uses the truncated but unclamped value, so 0.5 is
    // off and -2.7, which becomes -2, is on.
    const Case cases[] = {
        {3.9f, 3, 3, 3, 3, 2, 3, true},
        {-2.7f, 0, 0, 0, 0, 0, -2, true},
        {0.5f, 0, 0, 0, 0, 0, 0, false},
        {12.0f, 10, 12, 12, 8, 2, 12, true},
        {300.0f, 10, 20, 15, 8, 2, 300, true},
        {1e20f, 10, 20, 15, 8, 2, INT_MAX, true},
        {-1e20f, 0, 0, 0, 0, 0, INT_MIN, true},
        {nan, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        SetDefaultState(state);
        state.blend.srcBlend = state.blend.blendOp = state.blend.colorMask = Literal(c.value);
        state.blend.alphaToMask = state.depth.zWrite = Literal(c.value);
        state.depth.zTest = state.raster.cullMode = state.raster.depthBias = Literal(c.value);
        // Unlike the integer depth bias, this value passes through as a float with its fraction.
        state.raster.slopeScaledDepthBias = Literal(1.5f);
        const DeviceStateSet& entry = Resolve(state);
        EXPECT_EQ(entry.blend->sourceState.srcBlend, c.blendFactor) << c.value;
        EXPECT_EQ(entry.blend->sourceState.blendOp, c.blendOp) << c.value;
        EXPECT_EQ(entry.blend->sourceState.renderTargetWriteMask, c.colorMask) << c.value;
        EXPECT_EQ(entry.blend->sourceState.alphaToMask != 0, c.flag) << c.value;
        EXPECT_EQ(entry.depth->sourceState.depthFunc, c.compare) << c.value;
        EXPECT_EQ(entry.depth->sourceState.depthWrite, c.flag) << c.value;
        EXPECT_EQ(entry.raster->sourceState.cullMode, c.cull) << c.value;
        EXPECT_EQ(entry.raster->sourceState.depthBias, c.depthBias) << c.value;
        EXPECT_EQ(entry.raster->sourceState.slopeScaledDepthBias, 1.5f);
    }
}

TEST_F(ShaderStateTest, BoundValuesAreResolvedAgainstTheSheetPerKey)
{
    ShaderState state;
    SetDefaultState(state);
    state.blend.srcBlend = Bound("_SrcBlend");
    state.stencil.readMask = Bound("_ReadMask");
    Sheet().SetFloat(Name("_SrcBlend"), 5.0f);
    Sheet().SetFloat(Name("_ReadMask"), 300.0f);
    const DeviceStateSet five = Resolve(state, 1);
    EXPECT_EQ(five.blend->sourceState.srcBlend, 5);
    EXPECT_EQ(five.stencil->sourceState.readMask, 44) << "stored as the low byte";
    // Only the sheet changes between the two calls. The new key makes an entry from the value read
    // now, and the different factor needs a different blend object.
    Sheet().SetFloat(Name("_SrcBlend"), 10.0f);
    const DeviceStateSet ten = Resolve(state, 2);
    EXPECT_EQ(ten.blend->sourceState.srcBlend, 10);
    EXPECT_NE(five.blend, ten.blend);
    // A missing property reads 0.
    ShaderState missing;
    SetDefaultState(missing);
    missing.blend.dstBlend = Bound("_NoSuchFloat");
    EXPECT_EQ(Resolve(missing).blend->sourceState.dstBlend, 0);
}

// The general face stands for the faces that culling leaves visible.
TEST_F(ShaderStateTest, StencilFacesFollowTheCullMode)
{
    // In the first row culling hides the front, so the general face's 3 goes to the back and the
    // front keeps 8, the value of an unset face. In the fourth row the front is given as 5 and
    // keeps it beside the general face. A back face that is given enables the stencil even when
    // culling hides it.
    struct Case
    {
        int cull;
        bool general, front, back;
        int frontFunc, backFunc;
        bool enabled;
    };
    // general compares 3, front 5, back 6 (each only when set).
    const Case cases[] = {
        {1, true, false, false, 8, 3, true},  // front culled: the back face
        {0, true, false, false, 3, 3, true},  // culling off: both
        {2, true, false, false, 3, 8, true},  // back culled: the front face
        {1, true, true, false, 5, 3, true},   // the front face given too stays
        {0, false, true, true, 5, 6, true},   // no general face: as given
        {2, false, false, true, 8, 6, true},
        {2, false, false, false, 8, 8, false},
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        SetDefaultState(state);
        state.raster.cullMode = Literal(float(c.cull));
        if (c.general)
            state.stencil.faces[kStencilFaceGeneral].func = Literal(3);
        if (c.front)
            state.stencil.faces[kStencilFaceFront].func = Literal(5);
        if (c.back)
            state.stencil.faces[kStencilFaceBack].func = Literal(6);
        // A pass operation of 0 does not make a face count as set: the row without faces stays
        // disabled.
        state.stencil.faces[kStencilFaceGeneral].passOp = c.general ? Literal(2) : Literal(0);
        const GfxStencilState& s = Resolve(state).stencil->sourceState;
        EXPECT_EQ(s.frontFunc, c.frontFunc) << c.cull << c.general << c.front << c.back;
        EXPECT_EQ(s.backFunc, c.backFunc) << c.cull << c.general << c.front << c.back;
        EXPECT_EQ(s.stencilEnable, c.enabled) << c.cull << c.general << c.front << c.back;
        // The general face's operations are taken over along with its compare function, so its
        // pass operation 2 must arrive at the back face.
        if (c.general && c.cull == 1)
        {
            EXPECT_EQ(s.backPassOp, 2);
        }
    }
}

TEST_F(ShaderStateTest, StencilOperationsAndFunctionsClamp)
{
    ShaderState state;
    SetDefaultState(state);
    // Values out of range go to the nearest end: 12 becomes compare function 8, 9 becomes
    // operation 7 and -4 becomes 0. The bound 6.9 is truncated to 6, just as a literal would be.
    StencilFaceVal& face = state.stencil.faces[kStencilFaceFront];
    face.func = Literal(12);
    face.passOp = Literal(9);
    face.failOp = Literal(-4);
    face.zFailOp = Bound("_ZFail");
    Sheet().SetFloat(Name("_ZFail"), 6.9f);
    const GfxStencilState& s = Resolve(state).stencil->sourceState;
    EXPECT_EQ(s.frontFunc, 8);
    EXPECT_EQ(s.frontPassOp, 7);
    EXPECT_EQ(s.frontFailOp, 0);
    EXPECT_EQ(s.frontZFailOp, 6);
    EXPECT_TRUE(s.stencilEnable);
    // A face with only a property name is set, whatever its values.
    StencilFaceVal named;
    named.func = Bound("_StencilFunc");
    // 8 is also what an unset face resolves to, so the value could not tell this face apart; the
    // property name does.
    named.func.value = 8.0f;
    EXPECT_TRUE(named.IsSet());
}

TEST_F(ShaderStateTest, CollectStatePropertiesListsPlainNamesInOrderOnce)
{
    ShaderState state;
    SetDefaultState(state);
    state.blend.alphaTestFunc = Bound("_Alpha");
    state.blend.srcBlend = Bound("_Src");
    state.blend.dstBlend = Bound("_Src");
    state.depth.zTest = Bound("velmo_FogStart"); // built-in: never listed
    state.stencil.faces[kStencilFaceBack].zFailOp = Bound("_ZFail");
    state.alphaTestRef = Bound("_Cutoff"); // not a device-state value
    PropertySheet defaults;
    defaults.SetFloat(Name("_Alpha"), 1.0f);
    defaults.SetFloat(Name("_Src"), 1.0f);
    defaults.SetFloat(Name("_ZFail"), 0.0f);
    dynamic_array<SInt32> shaderList;
    // The shader's list already holds _ZFail, so collecting adds just the two missing names behind
    // it. The state's own list still takes all three, in the order of its fields.
    shaderList.push_back(Name("_ZFail"));
    state.CollectStateProperties(&defaults, shaderList);
    ASSERT_EQ(state.stateProperties.size(), 3u);
    EXPECT_EQ(state.stateProperties[0], Name("_Alpha"));
    EXPECT_EQ(state.stateProperties[1], Name("_Src"));
    EXPECT_EQ(state.stateProperties[2], Name("_ZFail"));
    EXPECT_FALSE(state.stateUsesUndeclaredProperties);
    ASSERT_EQ(shaderList.size(), 3u);
    EXPECT_EQ(shaderList[0], Name("_ZFail"));
    EXPECT_EQ(shaderList[1], Name("_Alpha"));
    EXPECT_EQ(shaderList[2], Name("_Src"));

    // A name the defaults do not hold as a float marks the state; collecting again starts over.
    state.raster.depthBias = Bound("_Offset");
    const float offsetVector[4] = {1, 2, 3, 4};
    // A vector under that name is not a float, so _Offset is listed like the others and yet sets
    // the undeclared flag.
    defaults.SetVector(Name("_Offset"), offsetVector);
    state.CollectStateProperties(&defaults, shaderList);
    EXPECT_EQ(state.stateProperties.size(), 4u);
    EXPECT_TRUE(state.stateUsesUndeclaredProperties);
    EXPECT_EQ(shaderList.size(), 4u);
    // With a literal in place of the binding, the next collection drops _Offset and clears the
    // flag; neither is carried over from the run before.
    state.raster.depthBias = Literal(0);
    state.CollectStateProperties(&defaults, shaderList);
    EXPECT_FALSE(state.stateUsesUndeclaredProperties);
    EXPECT_EQ(state.stateProperties.size(), 3u);
}

TEST_F(ShaderStateTest, StatePropertiesHashIsMurmurOfTheFloatPatterns)
{
    dynamic_array<SInt32> names;
    EXPECT_EQ(ComputeStatePropertiesHash(names, &Sheet()), 0u);
    // Past 1984 bytes the buffer comes from the heap; the hash is the same function.
    for (int count : {1, 3, 496, 497, 800})
    {
        // 496 floats are 1984 bytes, the last size within the limit, and 497 are 1988, the first
        // past it. The sheet keeps its values between counts, which is harmless because property i
        // gets the same value each time.
        names.clear();
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
        {
            const std::string property = "_State" + std::to_string(i);
            names.push_back(Name(property.c_str()));
            // Every third property is left out of the sheet and must hash as 0, so the values run
            // 0, 0.25, 0.5, 0, 1, 1.25 and so on.
            values.push_back(i % 3 == 0 ? 0.0f : float(i) * 0.25f);
            if (i % 3 != 0)
                Sheet().SetFloat(names.back(), values.back());
        }
        EXPECT_EQ(ComputeStatePropertiesHash(names, &Sheet()),
                  MurmurHash2A(values.data(), values.size() * sizeof(float), 0x9747B28C))
            << count;
    }
}

TEST_F(ShaderStateTest, SupportedProgramsAreKeptAndUnsupportedOnesMarkTheState)
{
    ShaderState state;
    Program* vertex = MakeProgram(kShaderVertex, {VariantDesc{{}, true, false, {{kShaderChannelVertex, 1}}, {}}});
    // The result has one bit for each channel the program binds, here just the vertex channel.
    // Keeping the program adds the state's reference to the test's own, hence the count of 2.
    EXPECT_EQ(state.SetProgram(kShaderVertex, vertex), 1u << kShaderChannelVertex);
    EXPECT_EQ(vertex->GetRefCount(), 2);
    EXPECT_TRUE(state.HasProgram(kShaderVertex));
    EXPECT_FALSE(state.hasUnsupportedProgram);

    Program* rejected = MakeProgram(kShaderFragment, {VariantDesc{{}, true, true, {}, {}}});
    // A refused program yields no channel bits, gains no reference and leaves its slot empty, but
    // the flag it sets makes the whole state unsupported.
    EXPECT_EQ(state.SetProgram(kShaderFragment, rejected), 0u);
    EXPECT_EQ(rejected->GetRefCount(), 1);
    EXPECT_FALSE(state.HasProgram(kShaderFragment));
    EXPECT_TRUE(state.hasUnsupportedProgram);
    EXPECT_FALSE(state.IsStateSupported());
    EXPECT_EQ(state.SetProgram(0, vertex), 0u) << "slot 0 stays empty";
    EXPECT_EQ(state.SetProgram(kProgramSlotCount, vertex), 0u);

    EXPECT_FALSE(state.UsesShadowKeywords());
    ShaderKeywordSet shadows;
    shadows.Enable(ShaderKeywordRegistry::GetKeywordIndex("SHADOWS_DEPTH"));
    Program* shadowed = MakeProgram(kShaderFragment, {VariantDesc{}, VariantDesc{shadows, true, false, {}, {}}});
    state.SetProgram(kShaderFragment, shadowed);
    EXPECT_TRUE(state.UsesShadowKeywords());

    // Gives back only the state's references. The test's own reference on each program remains and
    // is released below, also for rejected, which the state never held.
    state.ReleasePrograms();
    EXPECT_EQ(vertex->GetRefCount(), 1);
    EXPECT_EQ(shadowed->GetRefCount(), 1);
    vertex->Release();
    rejected->Release();
    shadowed->Release();
}

// The blend checks read the first entry's descriptors against the device's capabilities.
TEST_F(ShaderStateTest, BlendStatesNeedTheDeviceCapabilities)
{
    struct Case
    {
        const char* what;
        int src, dst, srcAlpha, dstAlpha, op, opAlpha;
        const char* caps;
        bool supported;
    };
    // Factor 3 as source and factor 2 as destination need hasBlendSquare, while 2 as source does
    // not. Alpha may differ from colour in factors or operation only with hasSeparateAlphaBlend.
    // Subtract, min and max need their capability even when just the alpha operation uses them; a
    // logical operation on alpha alone passes without hasBlendLogicOps.
    const Case cases[] = {
        {"defaults", 1, 0, 1, 0, 0, 0, "", true},
        {"source colour", 3, 0, 3, 0, 0, 0, "hasBlendSquare=0", false},
        {"one minus source colour", 6, 0, 6, 0, 0, 0, "hasBlendSquare=1", true},
        {"destination colour as destination", 1, 2, 1, 2, 0, 0, "hasBlendSquare=0", false},
        {"destination colour as source", 2, 0, 2, 0, 0, 0, "hasBlendSquare=0", true},
        {"separate alpha", 5, 10, 1, 0, 0, 0, "hasSeparateAlphaBlend=0", false},
        {"separate alpha on", 5, 10, 1, 0, 0, 0, "hasSeparateAlphaBlend=1", true},
        {"alpha operation differs", 1, 0, 1, 0, 0, 1, "hasSeparateAlphaBlend=0", false},
        {"subtract", 1, 1, 1, 1, 1, 1, "hasBlendSubtract=0", false},
        {"reverse subtract on alpha", 1, 1, 1, 1, 0, 2, "hasBlendSubtract=0", false},
        {"min", 1, 1, 1, 1, 3, 3, "hasBlendMinMax=0", false},
        {"max on alpha", 1, 1, 1, 1, 0, 4, "hasBlendMinMax=0", false},
        {"max with the capability", 1, 1, 1, 1, 4, 4, "hasBlendMinMax=1", true},
        {"logical", 1, 1, 1, 1, 7, 7, "hasBlendLogicOps=0", false},
        {"logical with the capability", 1, 1, 1, 1, 7, 7, "hasBlendLogicOps=1", true},
        {"logical on alpha only", 1, 1, 1, 1, 0, 20, "hasBlendLogicOps=0", true},
    };
    const GraphicsCaps saved = gGraphicsCaps;
    for (const Case& c : cases)
    {
        // The capabilities are global, so without this reset one row's override would still hold
        // in the next. A row sets just the capability it names and takes the others from the saved
        // copy.
        gGraphicsCaps = saved;
        ASSERT_TRUE(ApplyGraphicsCapsOverrides(gGraphicsCaps, c.caps)) << c.what;
        ShaderState state;
        SetDefaultState(state);
        state.blend.srcBlend = Literal(float(c.src));
        state.blend.dstBlend = Literal(float(c.dst));
        state.blend.srcBlendAlpha = Literal(float(c.srcAlpha));
        state.blend.dstBlendAlpha = Literal(float(c.dstAlpha));
        state.blend.blendOp = Literal(float(c.op));
        state.blend.blendOpAlpha = Literal(float(c.opAlpha));
        Resolve(state);
        EXPECT_EQ(state.IsStateSupported(), c.supported) << c.what;
    }
    gGraphicsCaps = saved;
}
} // namespace
