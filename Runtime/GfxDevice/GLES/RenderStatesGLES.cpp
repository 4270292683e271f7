// Render-state objects, the blend, depth, stencil and raster caches, the front
// face and Clear of both OpenGL ES devices.
#include <iterator>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Descriptor values that get special treatment below. They are indices into the kGL tables, not GL
// enums.
enum : int
{
    kRenderStateBlendZero = 0,
    kRenderStateBlendOne = 1,
    kRenderStateBlendOpMin = 3,
    kRenderStateBlendOpMax = 4,
    kRenderStateCompareGreater = 5,
};

// The length comes from the array's type, so the check follows a table that grows. With N entries,
// 0 to N-1 pass; -1 and N do not.
template<size_t N>
bool InRenderStateTable(const GLenum (&)[N], int value)
{
    return value >= 0 && value < int(N);
}

// Logs and answers false for a descriptor value outside its table.
template<size_t N>
bool CheckRenderStateValue(const GLenum (&table)[N], int value, const char* what)
{
    if (InRenderStateTable(table, value))
        return true;
    ErrorString(FormatString("Invalid %s %d in a render state", what, value).c_str());
    return false;
}
} // namespace

// Equal descriptors share one object: try_emplace finds the existing entry or adds one, and only a
// new entry is filled in. All seven table indices are checked here because SetBlendState indexes
// the tables without a check. A bad value gives null and adds nothing.
const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    if (!CheckRenderStateValue(kGLBlendFactors, state.srcBlend, "blend factor") ||
        !CheckRenderStateValue(kGLBlendFactors, state.dstBlend, "blend factor") ||
        !CheckRenderStateValue(kGLBlendFactors, state.srcBlendAlpha, "blend factor") ||
        !CheckRenderStateValue(kGLBlendFactors, state.dstBlendAlpha, "blend factor") ||
        !CheckRenderStateValue(kGLBlendOps, state.blendOp, "blend operation") ||
        !CheckRenderStateValue(kGLBlendOps, state.blendOpAlpha, "blend operation") ||
        !CheckRenderStateValue(kGLCompareFunctions, state.alphaTest, "compare function"))
        return nullptr;
    auto [at, added] = m_State.blendStates.try_emplace(state);
    if (added)
        at->second.sourceState = state;
    return &at->second;
}

// Works like CreateBlendState, but also translates the compare function once, so that
// SetDepthState can pass glFunc on without a lookup.
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    if (!CheckRenderStateValue(kGLCompareFunctions, state.depthFunc, "compare function"))
        return nullptr;
    auto [at, added] = m_State.depthStates.try_emplace(state);
    if (added)
    {
        at->second.sourceState = state;
        at->second.glFunc = kGLCompareFunctions[state.depthFunc];
    }
    return &at->second;
}

// All eight table indices are checked before anything is added, so a descriptor with one bad value
// leaves no half-filled entry behind.
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    const int functions[] = {state.frontFunc, state.backFunc};
    const int ops[] = {state.frontPassOp, state.frontFailOp, state.frontZFailOp,
                       state.backPassOp, state.backFailOp, state.backZFailOp};
    for (int function : functions)
        if (!CheckRenderStateValue(kGLCompareFunctions, function, "compare function"))
            return nullptr;
    for (int op : ops)
        if (!CheckRenderStateValue(kGLStencilOps, op, "stencil operation"))
            return nullptr;
    auto [at, added] = m_State.stencilStates.try_emplace(state);
    if (added)
    {
        DeviceStencilState& object = at->second;
        object.sourceState = state;
        // Four values for the front, then four for the back, each as function, fail, depth fail,
        // pass. That is the argument order of glStencilOp, and SetStencilState reads them by these
        // positions, so the order here must not change alone.
        const UInt32 values[8] = {kGLCompareFunctions[state.frontFunc], kGLStencilOps[state.frontFailOp],
                                  kGLStencilOps[state.frontZFailOp],   kGLStencilOps[state.frontPassOp],
                                  kGLCompareFunctions[state.backFunc],  kGLStencilOps[state.backFailOp],
                                  kGLStencilOps[state.backZFailOp],    kGLStencilOps[state.backPassOp]};
        std::copy(std::begin(values), std::end(values), object.glValues);
    }
    return &at->second;
}

// Nothing is checked here, as no field serves as a table index: SetRasterState compares the cull
// mode with constants.
const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto [at, added] = m_State.rasterStates.try_emplace(state);
    if (added)
        at->second.sourceState = state;
    return &at->second;
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    GLESDeviceState& s = m_State;
    // The reference belongs to the comparison, because the same state with another alphaRef still
    // has to reach the alpha test below.
    if (state == s.currentBlend && alphaRef == s.alphaRef)
        return;
    s.currentBlend = state;
    // Null only forgets the current state. GL and the cached values stay as they are, so the next
    // real state is compared with what GL still holds.
    if (state == nullptr)
        return;
    const GfxBlendState& desc = state->sourceState;
    // One and Zero for both colour and alpha count as blending off; the blend operations are not
    // looked at for this.
    const bool blending = !(desc.srcBlend == kRenderStateBlendOne && desc.dstBlend == kRenderStateBlendZero &&
                            desc.srcBlendAlpha == kRenderStateBlendOne && desc.dstBlendAlpha == kRenderStateBlendZero);

    // The mask is widened to all channels only on level 2, for a partial mask with blending on a
    // multisampled target, and only where the caps ask for it. Without a colour target it becomes
    // 0.
    int mask = desc.renderTargetWriteMask;
    if (!ActiveTargetHasColor())
        mask = 0;
    else if (m_Level == 2 && mask != 0 && mask != 15 && blending && gGraphicsCaps.needsFullColorMaskWhenBlending &&
             ActiveTargetIsMultisampled())
        mask = 15;
    if (mask != s.colorMask)
    {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha: a mask of 14 writes the colour and keeps the
        // alpha.
        gGL.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        s.colorMask = mask;
    }

    if (!blending)
    {
        // Compared with 0 here and with 1 further down, so any third value in blendEnabled forces
        // the GL call in both directions.
        if (s.blendEnabled != 0)
        {
            gGL.Disable(GL_BLEND);
            s.blendEnabled = 0;
        }
    }
    else
    {
        const int src = int(kGLBlendFactors[desc.srcBlend]), dst = int(kGLBlendFactors[desc.dstBlend]);
        const int srcAlpha = int(kGLBlendFactors[desc.srcBlendAlpha]);
        const int dstAlpha = int(kGLBlendFactors[desc.dstBlendAlpha]);
        if (src != s.srcBlend || dst != s.dstBlend || srcAlpha != s.srcBlendAlpha || dstAlpha != s.dstBlendAlpha)
        {
            gGL.BlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
            s.srcBlend = src;
            s.dstBlend = dst;
            s.srcBlendAlpha = srcAlpha;
            s.dstBlendAlpha = dstAlpha;
        }
        const int op = int(kGLBlendOps[desc.blendOp]), opAlpha = int(kGLBlendOps[desc.blendOpAlpha]);
        const bool minMax = desc.blendOp == kRenderStateBlendOpMin || desc.blendOp == kRenderStateBlendOpMax ||
                            desc.blendOpAlpha == kRenderStateBlendOpMin || desc.blendOpAlpha == kRenderStateBlendOpMax;
        // A min or max operation that level 2 lacks is not issued and not cached either, so
        // blendOp and blendOpAlpha keep matching what GL holds.
        const bool unsupported = m_Level == 2 && minMax && !gGraphicsCaps.hasBlendMinMax;
        if ((op != s.blendOp || opAlpha != s.blendOpAlpha) && !unsupported)
        {
            gGL.BlendEquationSeparate(op, opAlpha);
            s.blendOp = op;
            s.blendOpAlpha = opAlpha;
        }
        if (s.blendEnabled != 1)
        {
            gGL.Enable(GL_BLEND);
            s.blendEnabled = 1;
        }
    }

    int alphaTest = desc.alphaTest;
    // On devices with this cap, "greater than almost zero" turns the test off: a reference of 0.01
    // drops it, one of 0.5 keeps it.
    if (m_Level == 2 && gGraphicsCaps.disableAlphaTestNearZero && alphaTest == kRenderStateCompareGreater && alphaRef <= 0.01f)
        alphaTest = 0;
    // Without the QCOM entry point the generated fragment program tests alpha.
    if (gGraphicsCaps.hasAlphaTestQCOM && gGL.AlphaFuncQCOM != nullptr &&
        (alphaTest != s.alphaTestFunc || alphaRef != s.alphaRef))
    {
        // Compare function 0 stands for no test at all.
        if (alphaTest != 0)
        {
            gGL.AlphaFuncQCOM(kGLCompareFunctions[alphaTest], alphaRef);
            gGL.Enable(GL_ALPHA_TEST_QCOM);
        }
        else
            gGL.Disable(GL_ALPHA_TEST_QCOM);
    }
    // Stored even when no GL call was made, because the early return at the top relies on
    // alphaRef.
    s.alphaTestFunc = UInt8(alphaTest);
    s.alphaRef = alphaRef;
}

// Issues only the differences between the old and the new descriptor. The old state is read
// without a null check, so currentDepth must point to a state before the first call.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
    {
        ErrorString("SetDepthState needs a depth state");
        return;
    }
    const DeviceDepthState* old = m_State.currentDepth;
    if (state == old)
        return;
    m_State.currentDepth = state;
    const GfxDepthState& now = state->sourceState;
    const GfxDepthState& was = old->sourceState;
    if (now.depthFunc != was.depthFunc)
    {
        // Function 0 means the test is off. Enable is needed only when coming from 0; between two
        // real functions the test is already on and just the function changes.
        if (now.depthFunc == 0)
            gGL.Disable(GL_DEPTH_TEST);
        else
        {
            if (was.depthFunc == 0)
                gGL.Enable(GL_DEPTH_TEST);
            gGL.DepthFunc(state->glFunc);
        }
    }
    if (now.depthWrite != was.depthWrite)
        gGL.DepthMask(now.depthWrite ? GL_TRUE : GL_FALSE);
}

// Unlike the depth state, nothing is compared field by field: a new state or a new reference
// issues the whole stencil setup again. The reference must count because GL takes it together with
// the function.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_State.currentStencil && stencilRef == m_State.stencilRef)
        return;
    m_State.currentStencil = state;
    if (state == nullptr)
        return;
    const GfxStencilState& desc = state->sourceState;
    const UInt32* gl = state->glValues;
    if (desc.stencilEnable)
        gGL.Enable(GL_STENCIL_TEST);
    else
        gGL.Disable(GL_STENCIL_TEST);
    if (gGraphicsCaps.hasTwoSidedStencil)
    {
        // With separate faces, values 0 to 3 go to the front and 4 to 7 to the back. Otherwise the
        // front values serve both faces and the back ones are ignored.
        gGL.StencilFuncSeparate(GL_FRONT, gl[0], stencilRef, desc.readMask);
        gGL.StencilOpSeparate(GL_FRONT, gl[1], gl[2], gl[3]);
        gGL.StencilFuncSeparate(GL_BACK, gl[4], stencilRef, desc.readMask);
        gGL.StencilOpSeparate(GL_BACK, gl[5], gl[6], gl[7]);
    }
    else
    {
        gGL.StencilFunc(gl[0], stencilRef, desc.readMask);
        gGL.StencilOp(gl[1], gl[2], gl[3]);
    }
    gGL.StencilMask(desc.writeMask);
    m_State.stencilRef = stencilRef;
}

// The pointer is stored without an early return; the comparisons with the cached cull mode and
// offsets keep repeated calls from reaching GL.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    m_State.currentRaster = state;
    if (state == nullptr)
        return;
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_State.cullMode)
    {
        // A mode outside 0..2 is cached but issues nothing.
        if (desc.cullMode == 2 || desc.cullMode == 1)
        {
            gGL.CullFace(desc.cullMode == 2 ? GL_BACK : GL_FRONT);
            gGL.Enable(GL_CULL_FACE);
        }
        else if (desc.cullMode == 0)
            gGL.Disable(GL_CULL_FACE);
        m_State.cullMode = desc.cullMode;
    }
    // Both values have to match for the early exit. The offset is switched off only when both are
    // 0, so a slope factor of 0 with 2 units still enables it.
    const float factor = desc.slopeScaledDepthBias, units = float(desc.depthBias);
    if (factor == m_State.polygonOffsetFactor && units == m_State.polygonOffsetUnits)
        return;
    gGL.PolygonOffset(factor, units);
    if (factor == 0.0f && units == 0.0f)
        gGL.Disable(GL_POLYGON_OFFSET_FILL);
    else
        gGL.Enable(GL_POLYGON_OFFSET_FILL);
    m_State.polygonOffsetFactor = factor;
    m_State.polygonOffsetUnits = units;
}

// The two flags cancel each other: both 0 or both 1 give clockwise fronts, and just one of them
// set gives counter-clockwise. Both setters below call this after changing their flag.
void GfxDeviceGLES::ApplyFrontFace()
{
    gGL.FrontFace(m_State.drawBackface == m_State.userBackface ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (UInt8(enable) == m_State.userBackface)
        return;
    m_State.userBackface = UInt8(enable);
    ApplyFrontFace();
}

void GfxDeviceGLES::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    // Stored before the early return, since the mode can change while the winding stays the same.
    m_State.normalization = mode;
    if (UInt8(backface) == m_State.drawBackface)
        return;
    m_State.drawBackface = UInt8(backface);
    ApplyFrontFace();
}

// Issues the calls without comparing, then SetDepthState can go on from here: currentDepth is a
// real cached state with function 0, so the next state with a test sees a difference and issues
// Enable and its own function.
void GfxDeviceGLES::SetDepthStateForClear(bool depthWrite)
{
    m_State.currentDepth = CreateDepthState(GfxDepthState{depthWrite, 0});
    gGL.DepthFunc(GL_NEVER);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    // glClear works on the bound framebuffer, so a target set that is still waiting must be bound
    // first.
    ApplyPendingTargets();
    if (!ActiveTargetHasColor())
        clearFlags &= ~UInt32(kClearColor);
    GLbitfield mask = 0;
    if (clearFlags & kClearColor)
    {
        // glClear obeys the colour write mask. With a mask of 14 left from a draw, the alpha would
        // keep its old value.
        if (m_State.colorMask != 15)
        {
            gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorMask = 15;
            m_State.currentBlend = nullptr; // the next SetBlendState puts its mask back
        }
        gGL.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kClearDepth)
    {
        // glClear obeys the depth mask too, so depth writes have to be on before the clear.
        SetDepthStateForClear(true);
        gGL.ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kClearStencil)
    {
        gGL.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gGL.Clear(mask);
}
