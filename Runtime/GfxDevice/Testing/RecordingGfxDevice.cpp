/*
 * Takes the place of a drawing device by writing down the calls it gets, so tests can check what
 * was asked and in which order. Most methods turn their arguments into text and hand it to Record,
 * which appends to one list shared by the device, its VBOs and its dynamic VBO. Some state is kept
 * as well, for getters such as GetViewport and GetWorldViewMatrix, and vertex data lives in
 * ordinary memory. The scoped classes at the end make such a device current, or offer it through
 * the device chooser, and later put back the device it replaced.
 */
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/StandInGpuPrograms.h"

namespace
{
// Builds a comma-separated list: the separator is added only when something is already there, so
// "3" followed by "4" gives "3, 4". The other overloads end here.
void Append(std::string& out, const char* text)
{
    if (!out.empty())
        out += ", ";
    out += text;
}

// Integers come this way too. %g keeps six significant digits, so 0.5 stays "0.5" but 1234567
// becomes "1.23457e+06"; larger numbers that differ only in later digits read alike.
void Append(std::string& out, double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    Append(out, static_cast<const char*>(text));
}

// An address changes from run to run, so only null or not null is noted and entries can be
// compared with fixed text.
void Append(std::string& out, const void* pointer)
{
    Append(out, pointer != nullptr ? "ptr" : "null");
}

// The numbers are joined in a string of their own, then added as one bracketed item: 1, 0, 0, 1
// becomes "[1, 0, 0, 1]". A null array is written as count zeros.
void Append(std::string& out, const float* values, int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        Append(list, double(values != nullptr ? values[i] : 0.0f));
    Append(out, ("[" + list + "]").c_str());
}

// Turns a call's arguments into one text, left to right, choosing the form by type at compile
// time: Arguments(3, true, nullptr) gives "3, true, null". Arrays passed as pointers come out as
// "ptr", so callers that want the numbers use the float list overload of Append or Matrix.
template<class... Args>
std::string Arguments(const Args&... args)
{
    std::string out;
    auto one = [&out](const auto& arg) {
        using T = std::decay_t<decltype(arg)>;
        // Only the branch that fits the type is compiled, which keeps pointers and surface handles
        // away from the conversion to double at the end. The bool test must come before that
        // conversion, or true would be written as 1.
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
            Append(out, static_cast<const void*>(arg));
        else if constexpr (std::is_same_v<T, bool>)
            Append(out, arg ? "true" : "false");
        else if constexpr (std::is_same_v<T, RenderSurfaceHandle>)
            Append(out, static_cast<const void*>(arg.object));
        else
            Append(out, double(arg));
    };
    (one(args), ...);
    return out;
}

// Writes the 16 floats in memory order as a single bracketed item.
std::string Matrix(const float* m)
{
    std::string out;
    Append(out, m, 16);
    return out;
}

// Equal descriptors get the same state object, found by a linear search. The container is a deque
// because push_back there leaves existing elements in place, so pointers handed out earlier stay
// valid as states are added.
template<class State, class Descriptor>
const State* FindOrAdd(std::deque<State>& states, const Descriptor& descriptor)
{
    for (const State& state : states)
        if (state.sourceState == descriptor)
            return &state;
    states.push_back(State());
    states.back().sourceState = descriptor;
    return &states.back();
}
} // namespace

// ---- VBOs

void RecordingVBO::UpdateVertexData(const VertexUpload& data)
{
    // Only the sizes go into the list; the bytes of stream 0 are kept in vertexData.
    m_Device.Record("VBO.UpdateVertexData", Arguments(data.vertexCount, data.bufferSize));
    stride = data.streams[0].stride;
    vertexCount = data.vertexCount;
    // Zero filling covers whatever the upload does not supply, including the case of a null
    // buffer.
    vertexData.assign(size_t(stride) * vertexCount, 0);
    if (data.buffer != nullptr)
    {
        // Copies no more than either side holds. With a stride of 12 and 10 vertices there is room
        // for 120 bytes; a bufferSize of 100 with an offset of 4 supplies 96, and the last 24 stay
        // zero. An offset beyond the buffer counts as 0 bytes.
        size_t bytes = std::min(vertexData.size(), size_t(std::max(0, data.bufferSize - int(data.streams[0].offset))));
        // An empty upload (no stride or no vertices) has no storage to copy into.
        if (bytes != 0)
            std::memcpy(vertexData.data(), data.buffer + data.streams[0].offset, bytes);
    }
    // The layout of every stream is kept, though only stream 0 has its data stored;
    // MapVertexStream takes the channel mask from here.
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        m_Streams[stream] = data.streams[stream];
}

void RecordingVBO::UpdateIndexData(const IndexUpload& data)
{
    m_Device.Record("VBO.UpdateIndexData", Arguments(data.count));
}

void RecordingVBO::DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 firstVertex, UInt32 count)
{
    // The device hook comes first, so a BeforeDrawCall entry precedes the draw's own entry in the
    // list. The other draw methods here keep the same order.
    m_Device.BeforeDrawCall(false);
    m_Device.Record("VBO.DrawVBO", Arguments(firstIndexByte, indexCount, int(topology), firstVertex, count));
}

void RecordingVBO::DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                                     GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                                     UInt32 drawVertexCount)
{
    m_Device.BeforeDrawCall(false);
    m_Device.Record("VBO.DrawCustomIndexed",
                    Arguments(indexCount, int(topology), vertexRangeBegin, vertexRangeEnd, drawVertexCount));
    // Keeps a copy that tests can look at after the caller's array is gone. The array must hold
    // indexCount entries.
    lastCustomIndices.assign(indices, indices + indexCount);
}

void RecordingVBO::Recreate()
{
    // Nothing is rebuilt, so vertexData keeps its contents; the entry shows that a reload reached
    // this VBO.
    m_Device.Record("VBO.Recreate");
}

// Hands out the stored bytes themselves, so writes through the mapping change vertexData at once.
// The pointer holds only until the next UpdateVertexData, which refills the storage. The attempt
// is recorded even when it fails: on request through failMapping, for a stream other than 0, or
// when there is no vertex data.
bool RecordingVBO::MapVertexStream(MappedStream& out, int stream)
{
    m_Device.Record("VBO.MapVertexStream", Arguments(stream));
    if (failMapping || stream != 0 || vertexData.empty())
        return false;
    out.data = vertexData.data();
    out.channelMask = m_Streams[0].channelMask;
    out.stride = stride;
    out.vertexCount = vertexCount;
    m_StreamMapped[0] = 1;
    return true;
}

void RecordingVBO::UnmapVertexStream(int stream)
{
    m_Device.Record("VBO.UnmapVertexStream", Arguments(stream));
    // The call is recorded whatever the index, but the flag is touched only for an index inside
    // the array.
    if (stream >= 0 && stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}

// Opens a chunk in the device's own memory and returns pointers into it. They hold until the next
// successful GetChunk, which refills both arrays. When failChunks is set, the outputs are left
// untouched.
bool RecordingDynamicVBO::GetChunk(UInt32 mask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode chunkMode,
                                   void** outVertices, void** outIndices)
{
    m_Device.Record("DynamicVBO.GetChunk", Arguments(mask, maxVertices, maxIndices, int(chunkMode)));
    if (failChunks)
        return false;
    m_ChunkOpen = true;
    m_ChunkChannelMask = channelMask = mask;
    m_ChunkStride = GetStreamingStride(mask);
    mode = chunkMode;
    // A request for zero still makes room for one vertex and one index. With a stride of 24, a
    // maximum of 4 vertices gives 96 zeroed bytes.
    vertices.assign(size_t(m_ChunkStride) * std::max(maxVertices, 1u), 0);
    indices.assign(std::max(maxIndices, 1u), 0);
    *outVertices = vertices.data();
    if (outIndices != nullptr)
        *outIndices = indices.data();
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    m_Device.Record("DynamicVBO.ReleaseChunk", Arguments(actualVertices, actualIndices));
    m_ChunkOpen = false;
    // The counts really used replace the maximums from GetChunk; DrawChunk records these, so
    // ReleaseChunk has to come before it.
    m_LastChunkVertices = releasedVertices = actualVertices;
    m_LastChunkIndices = releasedIndices = actualIndices;
}

void RecordingDynamicVBO::DrawChunk(const ChannelAssigns& channels)
{
    m_Device.BeforeDrawCall(false);
    m_Device.Record("DynamicVBO.DrawChunk", Arguments(releasedVertices, releasedIndices));
}

// ---- the device

RecordingGfxDevice::RecordingGfxDevice() : m_DynamicVBO(*this)
{
    // Code that asks the device what it is gets the answers of a threadable OpenGL ES 3 device.
    // Programs come from the GLES factory until UseStandInPrograms swaps it.
    m_IsThreadable = true;
    m_UsesOpenGLTextureCoords = true;
    m_Renderer = kGfxRendererOpenGLES30;
    SetGpuProgramFactory(&GetGLESProgramFactory());
}

RecordingGfxDevice::~RecordingGfxDevice() = default;

void RecordingGfxDevice::UseStandInPrograms(bool recordCreations)
{
    m_StandInPrograms = std::make_unique<StandInGpuProgramFactory>(recordCreations ? this : nullptr);
    SetGpuProgramFactory(m_StandInPrograms.get());
}

// The whole name must match, including the prefix of VBO calls: "VBO.DrawVBO" is counted,
// "DrawVBO" finds nothing.
size_t RecordingGfxDevice::CountCalls(const char* name) const
{
    return size_t(std::count_if(m_Calls.begin(), m_Calls.end(), [name](const RecordedCall& c) { return c.name == name; }));
}

// Joins the names in call order without their arguments, as in "BeginFrame|Clear|EndFrame", so a
// test can compare a whole sequence with one string.
std::string RecordingGfxDevice::GetCallNames() const
{
    std::string names;
    for (const RecordedCall& call : m_Calls)
        names += (names.empty() ? "" : "|") + call.name;
    return names;
}

// The entry is stored before onRecord runs, so a hook that looks at the list already finds the
// current call at its end.
void RecordingGfxDevice::Record(const char* name, std::string arguments)
{
    m_Calls.push_back(RecordedCall{name, std::move(arguments)});
    if (onRecord)
        onRecord(m_Calls.back());
}

void RecordingGfxDevice::InvalidateState()
{
    Record("InvalidateState");
}

void RecordingGfxDevice::Clear(UInt32 clearFlags, const float color[4], float depth, int stencil)
{
    Record("Clear", Arguments(clearFlags, color[0], color[1], color[2], color[3], depth, stencil));
}

// Creating a state leaves no entry, here and in the three methods below. Equal descriptors return
// the same pointer, so tests may compare pointers to see whether two states are the same.
const DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return FindOrAdd(m_BlendStates, state);
}

const DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return FindOrAdd(m_DepthStates, state);
}

const DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return FindOrAdd(m_StencilStates, state);
}

const DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return FindOrAdd(m_RasterStates, state);
}

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The entry tells a null state from a real one but not which state it was.
    Record("SetBlendState", Arguments(state, alphaRef));
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState", Arguments(state));
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState", Arguments(state));
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Record("SetStencilState", Arguments(state, stencilRef));
}

void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    Record("SetUserBackfaceMode", Arguments(enable));
}

void RecordingGfxDevice::SetWorldMatrix(const float matrix[16])
{
    // The matrix is stored before the call is recorded, so an onRecord hook already sees the new
    // value. The view and projection setters do the same.
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
    Record("SetWorldMatrix", Matrix(matrix));
}

void RecordingGfxDevice::SetViewMatrix(const float matrix[16])
{
    std::memcpy(m_View.m_Data, matrix, sizeof(m_View.m_Data));
    Record("SetViewMatrix", Matrix(matrix));
}

void RecordingGfxDevice::SetProjectionMatrix(const float matrix[16])
{
    std::memcpy(m_Projection.m_Data, matrix, sizeof(m_Projection.m_Data));
    Record("SetProjectionMatrix", Matrix(matrix));
}

// Multiplies view by world at each call, so the result follows the latest setter whichever of the
// two came last. The query itself is not recorded.
void RecordingGfxDevice::GetWorldViewMatrix(Matrix4x4f& out) const
{
    MultiplyMatrices4x4(m_View, m_World, out);
}

void RecordingGfxDevice::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    Record("SetNormalizationBackface", Arguments(int(mode), backface));
}

void RecordingGfxDevice::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    Record("SetFFLighting", Arguments(on, separateSpecular, int(colorMaterial)));
}

// Writes four bracketed colours in the order of the parameters, then the shininess. Arguments
// would reduce each colour to "ptr".
void RecordingGfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                     const float emissive[4], float shininess)
{
    std::string arguments;
    for (const float* color : {ambient, diffuse, specular, emissive})
        Append(arguments, color, 4);
    Append(arguments, double(shininess));
    Record("SetMaterial", arguments);
}

void RecordingGfxDevice::SetColor(const float color[4])
{
    std::string arguments;
    Append(arguments, color, 4);
    Record("SetColor", arguments);
}

void RecordingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    // The order x, y, width, height is the one GetViewport returns.
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
    Record("SetViewport", Arguments(x, y, width, height));
}

void RecordingGfxDevice::GetViewport(int out[4]) const
{
    std::copy(m_Viewport, m_Viewport + 4, out);
}

void RecordingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    m_ScissorEnabled = true;
    Record("SetScissorRect", Arguments(x, y, width, height));
}

// Only the flag changes. The rectangle stays, so GetScissorRect still returns the last one set.
void RecordingGfxDevice::DisableScissor()
{
    m_ScissorEnabled = false;
    Record("DisableScissor");
}

void RecordingGfxDevice::GetScissorRect(int out[4]) const
{
    std::copy(m_Scissor, m_Scissor + 4, out);
}

// The caller gets an object to release with DeleteTextureCombiners. With failTextureCombiners set
// the result is null, which lets a test follow the failure path; the attempt is still recorded.
TextureCombiners* RecordingGfxDevice::CreateTextureCombiners(int count, const ShaderKit::TextureBinding* bindings)
{
    Record("CreateTextureCombiners", Arguments(count, bindings));
    if (failTextureCombiners)
        return nullptr;
    return new TextureCombiners{count, bindings};
}

void RecordingGfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // Recorded before the deletion, while the entry can still say whether there was an object. The
    // caller's pointer is then cleared, so a second call deletes nothing.
    Record("DeleteTextureCombiners", Arguments(combiners));
    delete combiners;
    combiners = nullptr;
}

void RecordingGfxDevice::SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties)
{
    Record("SetTextureCombiners", Arguments(combiners, properties));
    // Real combiners take over from shaders, so no shader counts as active afterwards. Null leaves
    // the flag as it was.
    if (combiners != nullptr)
        m_ShaderActive = false;
}

void RecordingGfxDevice::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                                    float mipBias)
{
    Record("SetTexture", Arguments(int(shaderType), unit, samplerUnit, texture, dimension, mipBias));
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                          bool hasMipMap)
{
    Record("SetTextureParams", Arguments(texture, dimension, filter, wrap, anisoLevel, hasMipMap));
}

void RecordingGfxDevice::SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity,
                                             const float matrix[16])
{
    // The matrix is joined on by hand because Arguments would write "ptr" for it. The entry ends
    // in a bracketed list of 16 numbers.
    Record("SetTextureTransform", Arguments(unit, dimension, int(texGen), identity) + ", " + Matrix(matrix));
}

void RecordingGfxDevice::SetShadersMainThread(GpuProgram* programs[], const GpuProgramParameters* params[],
                                              const UInt8* paramBuffers[])
{
    Record("SetShadersMainThread");
    // A shader counts as active when at least one stage has a program. The array must have
    // kShaderTypeCount entries, with null for unused stages.
    m_ShaderActive = std::any_of(programs, programs + kShaderTypeCount, [](GpuProgram* p) { return p != nullptr; });
}

// Takes ownership: the subprogram is gone after this call.
void RecordingGfxDevice::DestroySubProgram(ShaderKit::SubProgram* subProgram)
{
    Record("DestroySubProgram", Arguments(subProgram));
    delete subProgram;
}

void RecordingGfxDevice::DisableLights(int firstLight)
{
    Record("DisableLights", Arguments(firstLight));
}

void RecordingGfxDevice::SetLight(int index, const GfxVertexLight& light)
{
    // Of the light's settings, only the type reaches the entry.
    Record("SetLight", Arguments(index, light.type));
}

void RecordingGfxDevice::SetAmbient(const float ambient[4])
{
    std::string arguments;
    Append(arguments, ambient, 4);
    Record("SetAmbient", arguments);
}

void RecordingGfxDevice::EnableFog(const GfxFogParams& fog)
{
    // Keeps the full set of parameters. DisableFog changes just the mode, so the other values
    // remain from the last EnableFog.
    m_FogParams = fog;
    Record("EnableFog", Arguments(fog.mode, fog.start, fog.end, fog.density));
}

void RecordingGfxDevice::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
    Record("DisableFog");
}

// The device owns the VBO and returns a plain pointer, which is valid until DeleteVBO or the end
// of the device.
VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO");
    m_VBOs.push_back(std::make_unique<RecordingVBO>(*this));
    RegisterVBO(*m_VBOs.back());
    return m_VBOs.back().get();
}

void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO");
    auto it = std::find_if(m_VBOs.begin(), m_VBOs.end(), [vbo](const auto& owned) { return owned.get() == vbo; });
    // A null pointer or a VBO that this device does not own is recorded and otherwise ignored.
    if (it == m_VBOs.end())
        return;
    // Unregistering must come before the erase, which destroys the object.
    UnregisterVBO(**it);
    m_VBOs.erase(it);
}

void RecordingGfxDevice::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    Record("DeleteGPUSkinningInfo", Arguments(info));
}

void RecordingGfxDevice::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    // No skinning takes place; the entry shows that it was asked for and whether this was the last
    // time in the frame.
    Record("SkinOnGPU", Arguments(info, lastThisFrame));
}

void RecordingGfxDevice::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                                              bool dirty)
{
    Record("UpdateSkinSourceData", Arguments(info, vertices, boneInfluences, dirty));
}

void RecordingGfxDevice::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    Record("UpdateSkinBonePoses", Arguments(info, boneCount, poses));
}

// No surface is made and the default handle is returned, so the requested size, samples and format
// are found in the entry. The depth version works alike.
RenderSurfaceHandle RecordingGfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                                 int depth, int dimension, int format,
                                                                 UInt32 createFlags)
{
    Record("CreateRenderColorSurface", Arguments(texture, width, height, samples, depth, dimension, format, createFlags));
    return RenderSurfaceHandle();
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                                 int dimension, int depthFormat, UInt32 createFlags)
{
    Record("CreateRenderDepthSurface", Arguments(texture, width, height, samples, dimension, depthFormat, createFlags));
    return RenderSurfaceHandle();
}

void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // The entry is written first, while the handle still shows whether it held an object; the
    // caller's handle is then reset.
    Record("DestroyRenderSurface", Arguments(surface));
    surface = RenderSurfaceHandle();
}

void RecordingGfxDevice::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                          int mipLevel, CubemapFace face)
{
    // Only the first colour target is remembered. A count of 0 or a null array leaves the default
    // handle as the active colour.
    m_ActiveColor = count > 0 && colors != nullptr ? colors[0] : RenderSurfaceHandle();
    m_ActiveDepth = depth;
    // Counts each call, even one that sets the same targets again.
    m_Stats.counters[GfxDeviceStats::kRenderTargetChanges] += 1;
    Record("SetRenderTargets", Arguments(count, m_ActiveColor, depth, mipLevel, int(face)));
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    Record("ResolveColorSurface", Arguments(source, destination));
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceHandle& surface)
{
    Record("DiscardContents", Arguments(surface));
}

// Targets past the first are not kept, so any index other than 0 gives the default handle.
RenderSurfaceHandle RecordingGfxDevice::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? m_ActiveColor : RenderSurfaceHandle();
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width,
                                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                         int colorSpace)
{
    // The pixels are neither copied nor read. The entry holds the sizes and settings and leaves
    // out the data pointer, as do the other upload methods.
    Record("UploadTexture2D", Arguments(texture, dimension, dataSize, width, height, format, mipCount, uploadFlags,
                                        skipMipLevels, colorSpace));
}

void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y,
                                                int width, int height, int format, int colorSpace)
{
    Record("UploadTextureSubData2D", Arguments(texture, mipLevel, x, y, width, height, format, colorSpace));
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format,
                                           int mipCount, UInt32 uploadFlags, int colorSpace)
{
    Record("UploadTextureCube", Arguments(texture, faceDataSize, size, format, mipCount, uploadFlags, colorSpace));
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth,
                                         int format, int mipCount)
{
    Record("UploadTexture3D", Arguments(texture, width, height, depth, format, mipCount));
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    Record("DeleteTexture", Arguments(texture));
}

void RecordingGfxDevice::BeginFrame()
{
    // The flag changes before the entry is written, so an onRecord hook at BeginFrame is already
    // inside the frame, and at EndFrame already outside it.
    m_InsideFrame = true;
    Record("BeginFrame");
}

void RecordingGfxDevice::EndFrame()
{
    m_InsideFrame = false;
    Record("EndFrame");
}

void RecordingGfxDevice::PresentBackBuffer()
{
    Record("PresentBackBuffer");
}

bool RecordingGfxDevice::HandleInvalidState()
{
    Record("HandleInvalidState");
    // The test decides the answer through handlesInvalidState, so both outcomes can be tried.
    return handlesInvalidState;
}

void RecordingGfxDevice::FinishRendering()
{
    Record("FinishRendering");
}

void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record("ImmediateVertex", Arguments(x, y, z));
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record("ImmediateNormal", Arguments(x, y, z));
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    Record("ImmediateColor", Arguments(r, g, b, a));
}

void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Record("ImmediateTexCoordAll", Arguments(x, y, z));
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Record("ImmediateTexCoord", Arguments(unit, x, y, z));
}

bool RecordingGfxDevice::ImmediateBegin(GfxPrimitiveType type)
{
    Record("ImmediateBegin", Arguments(int(type)));
    // True lets the caller go on to send its vertices, which are then recorded one by one.
    return true;
}

void RecordingGfxDevice::ImmediateEnd()
{
    Record("ImmediateEnd");
}

// False reports that there is no picture to give; rgba32 is left as it was. ReadbackImage treats
// its image the same way.
bool RecordingGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32)
{
    Record("CaptureScreenshot", Arguments(left, bottom, width, height));
    return false;
}

bool RecordingGfxDevice::ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                                       int destY)
{
    Record("ReadbackImage", Arguments(left, bottom, width, height, destX, destY));
    return false;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                               int width, int height)
{
    Record("GrabIntoRenderTexture", Arguments(color, depth, x, y, width, height));
}

void RecordingGfxDevice::BeforeDrawCall(bool immediateMode)
{
    Record("BeforeDrawCall", Arguments(immediateMode));
}

// Records itself first, then has each VBO in m_VBOList recreated, and reloads the other graphics
// resources last. With two recording VBOs in the list, the names begin
// "ReloadResources|VBO.Recreate|VBO.Recreate".
void RecordingGfxDevice::ReloadResources()
{
    Record("ReloadResources");
    for (IntrusiveList<VBO>::Node* node = m_VBOList.Front(); node != nullptr; node = m_VBOList.Next(*node))
        node->GetOwner()->Recreate();
    ReloadGraphicsResources(kReloadAll);
}

void RecordingGfxDevice::SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                                       const Vector4f* colors)
{
    // A name of its own lets tests tell this path from SetTextureCombiners; the effect on the
    // shader flag is the same.
    Record("SetTextureCombinersThreadable", Arguments(combiners, textures, colors));
    if (combiners != nullptr)
        m_ShaderActive = false;
}

void RecordingGfxDevice::SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                                              const UInt8* paramBuffers[])
{
    Record("SetShadersThreadable");
    // Follows the same rule as SetShadersMainThread: one program in any stage is enough.
    m_ShaderActive = std::any_of(programs, programs + kShaderTypeCount, [](GpuProgram* p) { return p != nullptr; });
}

// Looks up existing parameters and creates none. Null means there is no subprogram or it has no
// program.
const GpuProgramParameters* RecordingGfxDevice::CreateShaderParameters(ShaderKit::SubProgram* subProgram, FogMode fog)
{
    Record("CreateShaderParameters", Arguments(subProgram, int(fog)));
    if (subProgram == nullptr || subProgram->GetGpuProgram() == nullptr)
        return nullptr;
    const GpuProgramParameters* own = subProgram->GetParams(int(fog));
    // A fog mode without parameters of its own falls back to entry 0: if mode 2 has none,
    // GetParams(0) is returned, which may itself be null.
    return own != nullptr ? own : subProgram->GetParams(0);
}

// ---- installing it

ScopedRecordingGfxDevice::ScopedRecordingGfxDevice() : m_Previous(IsGfxDevicePresent() ? &GetGfxDevice() : nullptr)
{
    // The device current until now was noted in the initialiser, with null for none, so it must be
    // read before this line replaces it.
    SetGfxDevice(&m_Device);
}

ScopedRecordingGfxDevice::~ScopedRecordingGfxDevice()
{
    // Puts the earlier device back, or none if there was none. Nested scopes must therefore end in
    // reverse order, as local variables do.
    SetGfxDevice(m_Previous);
}

namespace
{
// Owns the device made by the chooser. It is kept at file level because the chooser is a plain
// function with no object to hold it.
std::unique_ptr<RecordingGfxDevice> s_ChosenDevice;
// The device the chosen one replaced (a test process's real device, say): it
// is current again when the chosen one goes, so later tests still find it.
GfxDevice* s_ReplacedDevice = nullptr;

// Gives up the chosen device. The replaced one returns only if the chosen device is still current;
// a device installed since then stays. The switch comes before the reset, so the current device is
// not left pointing at a destroyed object.
void DropChosenDevice()
{
    if (s_ChosenDevice != nullptr && IsGfxDevicePresent() && &GetGfxDevice() == s_ChosenDevice.get())
        SetGfxDevice(s_ReplacedDevice);
    s_ChosenDevice.reset();
    s_ReplacedDevice = nullptr;
}

// Drops an earlier chosen device first, so that s_ReplacedDevice is read after the original device
// is back and not from the one about to go. The new device is only returned here; making it
// current is left to the caller.
GfxDevice* ChooseRecordingDevice()
{
    DropChosenDevice();
    s_ReplacedDevice = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    s_ChosenDevice = std::make_unique<RecordingGfxDevice>();
    return s_ChosenDevice.get();
}
} // namespace

ScopedRecordingGfxDeviceChooser::ScopedRecordingGfxDeviceChooser()
{
    SetGfxDeviceChooser(&ChooseRecordingDevice);
}

ScopedRecordingGfxDeviceChooser::~ScopedRecordingGfxDeviceChooser()
{
    // The chooser is removed first, so no new device can be chosen through it once the last one is
    // dropped.
    SetGfxDeviceChooser(nullptr);
    DropChosenDevice();
}

// Null until the chooser has run. The pointer ends with the next choice or with the scope of the
// chooser.
RecordingGfxDevice* ScopedRecordingGfxDeviceChooser::Get()
{
    return s_ChosenDevice.get();
}
