#pragma once
// The immediate-mode buffer of the GLES devices: vertices collected one by one
// in fixed 220-byte records (also the GL stride) and drawn at ImmediateEnd.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class DataBufferGLES30;

enum
{
    kImmediateTexCoordCount = 16,
    kImmediateSettableTexCoords = 8, // units ImmediateTexCoord takes
    kImmediateSplitVertices = 2043,  // beyond this many, ImmediateVertex draws whole primitives first
    kImmediateQuadsGLES2 = 1024,     // quads of the level-2 index buffer
    kImmediateQuadsGLES3 = 512,
    kImmediateClientBytesGLES3 = 2048, // smaller level-3 data is drawn from client memory
};

struct ImmediateVertexGLES
{
    float position[3];
    float normal[3];
    UInt8 color[4]; // red in the lowest byte
    float texCoords[kImmediateTexCoordCount][3];
};
static_assert(sizeof(ImmediateVertexGLES) == 220, "immediate vertices are 220-byte records");

struct ImmediateModeBufferGLES
{
    dynamic_array<ImmediateVertexGLES> vertices = dynamic_array<ImmediateVertexGLES>(kMemDynamicGeometry);
    ImmediateVertexGLES current = {};
    GfxPrimitiveType mode = kPrimitiveTriangles;
    GLuint quadIndexBuffer = 0;                  // level 2, made at the first quad draw
    DataBufferGLES30* quadIndexBufferGLES3 = nullptr; // level 3, from the buffer pool
};

// The stored colour byte of an immediate colour component: below 0 gives 0,
// above 1 gives 255, otherwise the component times 255 truncated.
UInt8 ImmediateColorByte(float component);
