// Immediate-mode drawing of the GLES devices: begin/end geometry collected in
// fixed records and drawn in one call through the draw preparation.
#include "Runtime/GfxDevice/GLES/ImmediateModeGLES.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/GfxDevice/GLES/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuMemory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The range tests come before the cast because converting an out-of-range float to an 8-bit
// integer is undefined. Truncation makes 0.5 give 127, from 127.5.
UInt8 ImmediateColorByte(float component)
{
    if (component < 0.0f)
        return 0;
    if (component > 1.0f)
        return 255;
    return UInt8(component * 255.0f);
}

namespace
{
// The quad index pattern of quadCount quads (a GL upload block).
dynamic_array<UInt16> MakeImmediateQuadIndices(UInt32 quadCount)
{
    dynamic_array<UInt16> indices(kMemTempAlloc);
    // Six indices, two triangles, per quad: 1024 quads make 6144 indices or 12288 bytes, and their
    // 4096 vertices fit 16-bit indices.
    indices.resize_uninitialized(size_t(quadCount) * 6);
    FillQuadIndexPattern(indices.data(), quadCount);
    return indices;
}

// Feeds the draw statistics. A quad counts as two triangles, so 8 vertices give 4, which is why
// quads share the formula of lines. The strip case is held at 0 for fewer than three vertices.
int ImmediatePrimitiveCount(GfxPrimitiveType mode, int vertices)
{
    switch (mode)
    {
    case kPrimitiveTriangles: return vertices / 3;
    case kPrimitiveTriangleStrip: return std::max(vertices - 2, 0);
    case kPrimitiveQuads:
    case kPrimitiveLines: return vertices / 2;
    default: return 0;
    }
}
} // namespace

// Deletes or releases the quad index buffers and zeroes the pending vertex state, so the context
// that owns the buffers must be current. The zeroed handles make the next quad draw build the
// indices again.
void GfxDeviceGLES::ResetImmediateMode()
{
    ImmediateModeBufferGLES& im = m_State.immediate;
    if (im.quadIndexBuffer != 0)
    {
        UnregisterGpuMemory(im.quadIndexBuffer, __FILE__, __LINE__);
        gGL.DeleteBuffers(1, &im.quadIndexBuffer);
        im.quadIndexBuffer = 0;
    }
    if (im.quadIndexBufferGLES3 != nullptr)
    {
        im.quadIndexBufferGLES3->Release();
        im.quadIndexBufferGLES3 = nullptr;
    }
    im.vertices.clear();
    im.current = ImmediateVertexGLES();
}

// Drops vertices left from an unfinished batch. The current normal, colour and texture coordinates
// are kept, so values set before this call still apply.
bool GfxDeviceGLES::ImmediateBegin(GfxPrimitiveType type)
{
    m_State.immediate.mode = type;
    m_State.immediate.vertices.clear();
    return true;
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeBufferGLES& im = m_State.immediate;
    // The split happens before the new vertex is stored. Quads first split at 2044 vertices, which
    // is 511 quads, and triangles at 2046, which is 682 triangles, since 2043 itself is not beyond
    // the limit.
    const size_t n = im.vertices.size();
    // Whole primitives only, so every draw stays within the quad index buffer and 16-bit indices.
    if (n > kImmediateSplitVertices && (im.mode == kPrimitiveTriangles ? n % 3 == 0 : n % 4 == 0))
    {
        const GfxPrimitiveType mode = im.mode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    im.current.position[0] = x;
    im.current.position[1] = y;
    im.current.position[2] = z;
    // The whole current record is copied, so attributes must be set before the vertex they belong
    // to, and they carry over to later vertices until changed.
    im.vertices.push_back(im.current);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_State.immediate.current.normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    UInt8* color = m_State.immediate.current.color;
    color[0] = ImmediateColorByte(r);
    color[1] = ImmediateColorByte(g);
    color[2] = ImmediateColorByte(b);
    color[3] = ImmediateColorByte(a);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
    // Can reach 16 units, more than the 8 that ImmediateTexCoord accepts. The clamp keeps the
    // writes inside texCoords whatever maxTexCoords holds.
    const int count = std::clamp(gGraphicsCaps.maxTexCoords, 0, int(kImmediateTexCoordCount));
    for (int i = 0; i < count; ++i)
    {
        float* uv = m_State.immediate.current.texCoords[i];
        uv[0] = x;
        uv[1] = y;
        uv[2] = z;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Units 8 to 15 exist in the record but are refused here, and the current vertex stays as it
    // was.
    if (unit < 0 || unit >= kImmediateSettableTexCoords)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    float* uv = m_State.immediate.current.texCoords[unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

// Chooses where GL reads the vertices, describes the record layout, runs the draw preparation,
// issues one draw call and empties the batch. Level 3 uses client memory or a pooled buffer; other
// levels borrow scratch memory from the dynamic VBO. An empty batch returns without touching GL.
void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateModeBufferGLES& im = m_State.immediate;
    const int n = int(im.vertices.size());
    if (n == 0)
        return;
    const UInt64 start = GetAbsoluteTime();
    const size_t bytes = size_t(n) * sizeof(ImmediateVertexGLES);
    const bool quads = im.mode == kPrimitiveQuads;

    // Where the vertices are read: a GL buffer (offset 0) or client memory.
    GLuint vertexBuffer = 0;
    const UInt8* vertexBase = nullptr;
    DataBufferGLES30* pooledVertices = nullptr;
    GLuint quadIndices = 0;
    if (m_Level == 3)
    {
        // At 220 bytes a record, 9 vertices (1980 bytes) are drawn from client memory and 10 (2200
        // bytes) go through a pooled buffer.
        if (bytes < kImmediateClientBytesGLES3)
            vertexBase = reinterpret_cast<const UInt8*>(im.vertices.data());
        else
        {
            pooledVertices = m_State.vertexInput.GetPool().Acquire(int(bytes), kDataBufferDynamicVertex);
            pooledVertices->Upload(int(bytes), im.vertices.data());
            vertexBuffer = pooledVertices->GetBuffer();
        }
        // Built at the first quad draw and kept for later ones. Its 512 quads suffice because
        // ImmediateVertex splits a quad batch at 511.
        if (quads && im.quadIndexBufferGLES3 == nullptr)
        {
            const dynamic_array<UInt16> pattern = MakeImmediateQuadIndices(kImmediateQuadsGLES3);
            im.quadIndexBufferGLES3 =
                m_State.vertexInput.GetPool().Acquire(int(pattern.size() * 2), kDataBufferStaticIndex);
            im.quadIndexBufferGLES3->Upload(int(pattern.size() * 2), pattern.data());
        }
        if (quads)
            quadIndices = im.quadIndexBufferGLES3->GetBuffer();
    }
    else
    {
        // The cast is unchecked: below level 3, GetDynamicVBO must return a DynamicGLES2VBO.
        DynamicGLES2VBO& scratch = static_cast<DynamicGLES2VBO&>(GetDynamicVBO());
        void* block = scratch.BorrowScratchBuffer(GL_ARRAY_BUFFER, bytes, false);
        if (block == nullptr)
        {
            // Without scratch memory the batch is dropped undrawn.
            im.vertices.clear();
            return;
        }
        std::memcpy(block, im.vertices.data(), bytes);
        if (quads && im.quadIndexBuffer == 0)
        {
            const dynamic_array<UInt16> pattern = MakeImmediateQuadIndices(kImmediateQuadsGLES2);
            gGL.GenBuffers(1, &im.quadIndexBuffer);
            gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.quadIndexBuffer);
            gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pattern.size() * 2), pattern.data(), GL_STATIC_DRAW);
            gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            RegisterGpuMemory(im.quadIndexBuffer, SInt32(pattern.size() * 2), this, __FILE__, __LINE__);
        }
        // A zero name means the data is in no GL buffer; the borrowed block is then read as client
        // memory and has to stay valid until the draw.
        vertexBuffer = scratch.ReturnScratchBuffer(bytes, false);
        if (vertexBuffer == 0)
            vertexBase = static_cast<const UInt8*>(block);
        quadIndices = im.quadIndexBuffer;
    }

    // Position 0, colour 1, normal 2, texture coordinates from 3, all at the record's stride.
    GLESVertexLayout layout;
    auto attrib = [&](int location, int offset, GLint components, GLenum type, GLboolean normalized) {
        GLESVertexAttrib& a = layout.attribs[location];
        a.buffer = vertexBuffer;
        // vertexBase is null when the records are in a buffer: the offset is summed as an integer.
        a.pointer = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(vertexBase) + uintptr_t(offset));
        a.type = type;
        a.components = components;
        a.stride = GLsizei(sizeof(ImmediateVertexGLES));
        a.normalized = normalized;
        layout.mask |= 1u << location;
    };
    attrib(0, offsetof(ImmediateVertexGLES, position), 3, GL_FLOAT, GL_FALSE);
    // Normalised, so the shader sees bytes 0 to 255 as 0.0 to 1.0.
    attrib(1, offsetof(ImmediateVertexGLES, color), 4, GL_UNSIGNED_BYTE, GL_TRUE);
    attrib(2, offsetof(ImmediateVertexGLES, normal), 3, GL_FLOAT, GL_FALSE);
    const int attribLimit = std::min(gGraphicsCaps.maxVertexAttribs, int(kGLESMaxVertexAttribs));
    const int unitLimit = std::min(gGraphicsCaps.maxTexImageUnits, m_Level == 3 ? 8 : int(kImmediateTexCoordCount));
    // Units stop at whichever limit comes first. With 8 attributes, units 0 to 4 take locations 3
    // to 7; at level 3 with 11 attributes and at least 8 image units, units 0 to 7 take locations
    // 3 to 10.
    for (int unit = 0; unit < unitLimit && 3 + unit < attribLimit; ++unit)
        attrib(3 + unit, int(offsetof(ImmediateVertexGLES, texCoords) + 12 * unit), 3, GL_FLOAT, GL_FALSE);

    // The primitive type and vertex colour flag are set before BeforeDrawCall so that the draw
    // preparation works from this batch's values.
    m_State.vertexInput.primitiveType = im.mode;
    m_State.vertexInput.hasVertexColor = true;
    SetDrawPrimitiveType(im.mode);
    SetDrawHasVertexColor(true);
    BeforeDrawCall(true);
    ApplyGLESVertexLayout(layout, m_State.vertexInput.enabledAttribs);

    switch (im.mode)
    {
    case kPrimitiveQuads:
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
        // The integer division drops an incomplete quad: 10 vertices give 2 quads and 12 indices.
        // The null pointer is offset 0 in the bound index buffer.
        gGL.DrawElements(GL_TRIANGLES, GLsizei(n / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        // While an index buffer is bound, GL reads index pointers as offsets into it, so a later
        // draw from client indices needs it unbound.
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (im.quadIndexBufferGLES3 != nullptr)
            im.quadIndexBufferGLES3->MarkRendered();
        break;
    case kPrimitiveTriangleStrip: gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, n); break;
    case kPrimitiveLines: gGL.DrawArrays(GL_LINES, 0, n); break;
    default: gGL.DrawArrays(GL_TRIANGLES, 0, n); break;
    }
    // The time covers the vertex upload and draw preparation as well as the draw call.
    m_Stats.AddDrawCall(ImmediatePrimitiveCount(im.mode, n), n, GetAbsoluteTime() - start);

    if (pooledVertices != nullptr)
    {
        pooledVertices->MarkRendered();
        pooledVertices->Release();
    }
    // The attributes go off again: the next draw of any kind sets its own.
    ApplyGLESVertexLayout(GLESVertexLayout(), m_State.vertexInput.enabledAttribs);
    // Cleared only after the draw, because at level 3 a small batch is read straight from this
    // array.
    im.vertices.clear();
}

// Drops the buffers without asking GL to delete their names, unlike ResetImmediateMode. The level
// 3 buffer forgets its name and is deleted here instead of being released. Collected vertices and
// the current attributes are left alone.
void GfxDeviceGLES::ForgetImmediateModeBuffers()
{
    ImmediateModeBufferGLES& im = m_State.immediate;
    if (im.quadIndexBuffer != 0)
    {
        UnregisterGpuMemory(im.quadIndexBuffer, __FILE__, __LINE__);
        im.quadIndexBuffer = 0;
    }
    if (im.quadIndexBufferGLES3 != nullptr)
    {
        im.quadIndexBufferGLES3->ForgetName();
        delete im.quadIndexBufferGLES3;
        im.quadIndexBufferGLES3 = nullptr;
    }
}
