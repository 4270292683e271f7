/*
 * Supplies what graphics devices have in common: frame statistics, built-in shader parameters,
 * default behaviour and simple immediate shapes. Around it stand the global pointer to the current
 * device and the factories and chooser that make one. Lists of callbacks serve plug-in events and
 * resource reloads, and a sorted map leads from texture identifiers to native names. The device
 * pointer, the callback lists and the map are global and have no locking here; only the texture
 * identifier counter is atomic.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

static const char kNoRecording[] = "GfxDevice does not support recording";

// ---- statistics

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytes, int frontBytes, int depthBytes,
                                     int sampleCount)
{
    screenWidth = width;
    screenHeight = height;
    // A negative figure means "leave as it was", so a caller can change the size alone.
    if (backBytes >= 0)
        backBytesPerPixel = backBytes;
    if (frontBytes >= 0)
        frontBytesPerPixel = frontBytes;
    if (depthBytes >= 0)
        depthBytesPerPixel = depthBytes;
    if (sampleCount >= 0)
        samples = sampleCount;
    // Back buffer and depth are held per sample, the front buffer once. With 4 bytes each, 4
    // samples and 100 x 100 pixels this is 10000 * (4 + 4 * 8) = 360000 bytes. Zero samples count
    // as one.
    screenBytes = width * height * (frontBytesPerPixel + std::max(samples, 1) * (backBytesPerPixel + depthBytesPerPixel));
}

void GfxDeviceStats::ResetCounters()
{
    std::fill(counters, counters + kCounterCount, 0u);
}

// The sum is split over two neighbouring 32-bit counters, so lowWord must be followed by its high
// word. Adding 1 to a low word of 0xFFFFFFFF leaves 0 there and carries 1 into the high word.
void GfxDeviceStats::AddTicks(Counter lowWord, UInt64 ticks)
{
    UInt64 sum = GetTicks(lowWord) + ticks;
    counters[lowWord] = UInt32(sum);
    counters[lowWord + 1] = UInt32(sum >> 32);
}

UInt64 GfxDeviceStats::GetTicks(Counter lowWord) const
{
    // The high word is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    return UInt64(counters[lowWord]) | (UInt64(counters[lowWord + 1]) << 32);
}

void GfxDeviceStats::AddDrawCall(int primitives, int vertices, UInt64 ticks)
{
    counters[kDrawCalls] += 1;
    counters[kPrimitives] += primitives;
    counters[kPrimitivesSecondTally] += primitives;
    counters[kVertices] += vertices;
    AddTicks(kDrawTimeLow, ticks);
}

void GfxDeviceStats::AddBatch(int primitives, int vertices, int batchedCalls)
{
    counters[kBatches] += 1;
    counters[kBatchedDrawCalls] += batchedCalls;
    counters[kBatchedPrimitives] += primitives;
    counters[kBatchedVertices] += vertices;
}

// Screen sizes and the start of the running client frame are not copied, so restoring figures
// leaves the present screen setup alone.
void GfxDeviceStats::CopyFrameFiguresFrom(const GfxDeviceStats& other)
{
    std::copy(other.counters, other.counters + kCounterCount, counters);
    clientFrameTime = other.clientFrameTime;
    clientFrameWord = other.clientFrameWord;
}

// ---- construction

GfxDevice::GfxDevice()
{
    // Makes this device's values the ones that GetBuiltinShaderParamValues returns, until another
    // object's values are installed.
    SetBuiltinShaderParamValues(&m_BuiltinParamValues);
    // Called only for its effect: the map's static is built now and not at the first texture.
    TextureIDMap::Get();
    ResetBaseState();
}

GfxDevice::~GfxDevice()
{
    m_VBOList.Clear();
    VELMO_FREE(kMemBatchedGeometry, m_StaticBatch.indices);
    // Another device may have installed its own values meanwhile; those must stay, so the pointer
    // is cleared only if it still leads here.
    if (&GetBuiltinShaderParamValues() == &m_BuiltinParamValues)
        SetBuiltinShaderParamValues(nullptr);
}

void GfxDevice::ResetBaseState()
{
    m_Stats.ResetCounters();
    m_SavedStats.ResetCounters();
    m_InsideFrame = false;
    m_IsRecording = false;
    m_IsThreadable = false; // the device kinds set their own flags after the base
    m_ActiveRenderTexture = nullptr;
    m_InvertProjectionMatrix = false;
    m_DeviceResetWord = 0;
    // The loop variable is a reference to the pointer, so this redirects the table entries
    // themselves to the default indices.
    for (const GpuProgramParameters::BuiltinParamIndex*& indices : m_BuiltinParamIndices)
        indices = m_DefaultBuiltinParamIndices;
}

// ---- defaults

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The sign changes below are toggles, so setting the same state twice would undo the flip.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetVectorParam(kShaderVecProjectionParams).x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

// The four recording calls of the base only report an error and change no state.
void GfxDevice::RecordSetBlendState()
{
    ErrorString(kNoRecording);
}

void GfxDevice::RecordSetMaterial()
{
    ErrorString(kNoRecording);
}

void GfxDevice::RecordSetColor()
{
    ErrorString(kNoRecording);
}

void GfxDevice::RecordEnableFog()
{
    ErrorString(kNoRecording);
}

void GfxDevice::SetWorldMatrixAndType(const float matrix[16], TransformType type)
{
    SetWorldMatrix(matrix);
    // The low two bits of the type are the normalization mode and the third is the backface flag:
    // type 6 gives mode 2 with backface on.
    SetNormalizationBackface(NormalizationMode(type & 3), ((type >> 2) & 1) != 0);
}

void GfxDevice::SetInverseScale(float invScale)
{
    // Only w carries the value; x, y and z are reset to zero each time.
    m_BuiltinParamValues.GetScaleParam() = Vector4f(0, 0, 0, invScale);
}

void GfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    m_PendingProperties.properties = block.properties;
    m_PendingProperties.values = block.values;
}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, CreateGpuProgramOutput& output)
{
    // The factory must be installed before the first program is made. Without one the caller gets
    // null and output is left untouched.
    if (m_ProgramFactory == nullptr)
    {
        ErrorString("GfxDevice has no GPU program factory installed; no program made");
        return nullptr;
    }
    return m_ProgramFactory->CreateGpuProgram(m_Renderer, source, output);
}

void GfxDevice::DeleteGpuProgram(GpuProgram* program)
{
    delete program; // programs are made with new; null is ignored
}

void GfxDevice::SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                          int mipLevel, CubemapFace face, UInt32 flags)
{
    // The flags have no effect in this version.
    SetRenderTargets(count, colors, depth, mipLevel, face);
}

// Sizes equal to the limit pass. There is no lower bound here, so zero or negative sizes pass too.
bool GfxDevice::IsValidRenderTargetSize(int width, int height) const
{
    int limit = gGraphicsCaps.maxRenderTextureSize;
    return width <= limit && height <= limit;
}

static std::atomic<SInt32> s_TextureIDCounter{10};

// fetch_add returns the value before the addition, so the first identifier is 11. The atomic step
// gives callers on different threads different identifiers.
TextureID AllocateTextureID() { return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1; }

TextureID GfxDevice::CreateTextureID() { return AllocateTextureID(); }

void GfxDevice::RegisterNativeTexture(TextureID texture, UInt32 nativeTexture)
{
    TextureIDMap::Get().Set(texture, nativeTexture);
}

UInt32 GfxDevice::GetNativeTextureID(TextureID texture)
{
    return TextureIDMap::Get().Find(texture);
}

void GfxDevice::AddBatchingStats(int primitives, int vertices, int batchedCalls)
{
    m_Stats.AddBatch(primitives, vertices, batchedCalls);
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.insideClientFrame = true;
    m_Stats.clientFrameStart = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.insideClientFrame = false;
    // Adds to the total instead of replacing it: client frames of 5 and 7 ms give 12 ms.
    // BeginFrameStats must have set the start time first.
    m_Stats.clientFrameTime += float(GetTimeSinceStartup() - m_Stats.clientFrameStart);
}

// There is one saved set, so saves don't nest: a second one overwrites the first.
void GfxDevice::SaveStats()
{
    m_SavedStats.CopyFrameFiguresFrom(m_Stats);
}

void GfxDevice::RestoreStats()
{
    m_Stats.CopyFrameFiguresFrom(m_SavedStats);
}

// ---- immediate shapes

namespace
{
// Corners of an axis-aligned cube, four per face, counter-clockwise from outside.
const SInt8 kImmediateCubeCorners[24][3] = {
    {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},     // +z
    {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, // -z
    {1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1},     // +x
    {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, // -x
    {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1},     // +y
    {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}, // -y
};

// The unit dodecahedron as 12 pentagons of 3 triangles (108 corners): its
// corners are pentagons at heights +-0.795 (radius 0.607) and +-0.188
// (radius 0.982); a face's corners are the five nearest its face direction.
struct ImmediateDodecahedron
{
    // 12 faces * 3 triangles * 3 corners, stored ready to be sent without indices.
    Vector3f triangles[108];

    ImmediateDodecahedron()
    {
        const float pi = 3.14159265f;
        Vector3f corners[20];
        for (int k = 0; k < 5; ++k)
        {
            // Each ring has corners 72 degrees apart, and the lower two rings are turned by 36
            // degrees: for k = 1, a is 72 and b is 108.
            float a = k * 2 * pi / 5, b = a + pi / 5;
            corners[k] = Vector3f(0.607f * std::cos(a), 0.607f * std::sin(a), 0.795f);
            corners[5 + k] = Vector3f(0.982f * std::cos(a), 0.982f * std::sin(a), 0.188f);
            corners[10 + k] = Vector3f(0.982f * std::cos(b), 0.982f * std::sin(b), -0.188f);
            corners[15 + k] = Vector3f(0.607f * std::cos(b), 0.607f * std::sin(b), -0.795f);
        }
        // Face directions: the poles and two rings at elevation +-26.57 degrees.
        Vector3f faces[12];
        faces[0] = Vector3f(0, 0, 1);
        faces[1] = Vector3f(0, 0, -1);
        for (int k = 0; k < 5; ++k)
        {
            float up = k * 2 * pi / 5 + pi / 5, down = k * 2 * pi / 5;
            faces[2 + k] = Vector3f(0.894f * std::cos(up), 0.894f * std::sin(up), 0.447f);
            faces[7 + k] = Vector3f(0.894f * std::cos(down), 0.894f * std::sin(down), -0.447f);
        }
        int out = 0;
        for (const Vector3f& face : faces)
        {
            int order[20];
            for (int i = 0; i < 20; ++i)
                order[i] = i;
            // A larger dot product means nearer to the face direction. For the face towards +z,
            // corners 0 to 4 score 0.795 and the next ring only 0.188. The order after the first
            // five is unspecified and not used.
            std::partial_sort(order, order + 5, order + 20,
                              [&](int l, int r) { return Dot(corners[l], face) > Dot(corners[r], face); });
            // Counter-clockwise around the outward face direction.
            Vector3f u = Normalize(Cross(face, std::fabs(face.z) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1)));
            // u and v span the plane of the face. For the two poles u is made from the x axis,
            // because the cross product with z would have no length and couldn't be normalized.
            Vector3f v = Cross(face, u);
            std::sort(order, order + 5, [&](int l, int r) {
                return std::atan2(Dot(corners[l], v), Dot(corners[l], u)) < std::atan2(Dot(corners[r], v), Dot(corners[r], u));
            });
            // A fan from the first sorted corner: 0 1 2, then 0 2 3, then 0 3 4.
            for (int t = 1; t <= 3; ++t)
            {
                triangles[out++] = corners[order[0]];
                triangles[out++] = corners[order[t]];
                triangles[out++] = corners[order[t + 1]];
            }
        }
    }
};
} // namespace

void GfxDevice::ImmediateShape(float x, float y, float z, float scale, ImmediateShapeType shape)
{
    // Here scale is half the edge length: a cube at x = 5 with scale 2 reaches from 3 to 7.
    if (shape == kShapeCube)
    {
        ImmediateBegin(kPrimitiveQuads);
        ImmediateNormal(0, 0, 0);
        for (const SInt8* corner : kImmediateCubeCorners)
            ImmediateVertex(x + corner[0] * scale, y + corner[1] * scale, z + corner[2] * scale);
        ImmediateEnd();
    }
    else if (shape == kShapeDodecahedron)
    {
        // Built at the first use and then shared by all later calls.
        static const ImmediateDodecahedron dodecahedron;
        // The faces lie 0.795 from the centre of the unit shape, and 0.795 * 1.258408 is about 1.
        const float radius = scale * 1.258408f; // the faces enclose the sphere of radius scale
        ImmediateBegin(kPrimitiveTriangles);
        ImmediateNormal(0, 0, 0);
        for (const Vector3f& corner : dodecahedron.triangles)
            ImmediateVertex(x + corner.x * radius, y + corner.y * radius, z + corner.z * radius);
        ImmediateEnd();
    }
    else
        ErrorString("Unknown ImmediateShape");
}

// ---- plug-in events

static dynamic_array<PluginRenderEventCallback>& GetPluginCallbacks()
{
    // Being local to the function, the list exists before its first use, even if that comes from
    // another module's static initializer.
    static dynamic_array<PluginRenderEventCallback> callbacks(kMemGfxDevice);
    return callbacks;
}

// Duplicates are kept: a callback added twice runs twice per event, and one removal takes out
// both.
void AddPluginRenderEventCallback(PluginRenderEventCallback callback)
{
    if (callback != nullptr)
        GetPluginCallbacks().push_back(callback);
}

void RemovePluginRenderEventCallback(PluginRenderEventCallback callback)
{
    dynamic_array<PluginRenderEventCallback>& callbacks = GetPluginCallbacks();
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}

// The callbacks run between preparation and restoring, so that the device can put its state in
// order around foreign code. They must not add or remove callbacks, since that would invalidate
// the loop's iterators.
void GfxDevice::IssuePluginEvent(int eventID)
{
    PrepareForPluginEvent();
    for (PluginRenderEventCallback callback : GetPluginCallbacks())
        callback(eventID);
    RestoreAfterPluginEvent();
}

void IssuePluginRenderEvent(int eventID)
{
    if (IsGfxDevicePresent())
        GetGfxDevice().IssuePluginEvent(eventID);
}

// ---- the one device, its creation

static GfxDevice* s_GfxDevice = nullptr;
static GfxDeviceFactory s_Factories[2] = {nullptr, nullptr}; // levels 2 and 3
static GfxDeviceChooser s_Chooser = nullptr;

// There is no null check, so callers that may run without a device ask IsGfxDevicePresent first.
GfxDevice& GetGfxDevice()
{
    return *s_GfxDevice;
}

bool IsGfxDevicePresent()
{
    return s_GfxDevice != nullptr;
}

// The previous device is not deleted; whoever replaces it remains responsible for it.
void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}

void SetGfxDeviceFactory(int apiLevel, GfxDeviceFactory factory)
{
    if (apiLevel != 2 && apiLevel != 3)
    {
        ErrorString("Graphics device factories exist for API levels 2 and 3 only");
        return;
    }
    // Level 2 goes to slot 0 and level 3 to slot 1, the slots that the two create functions read.
    s_Factories[apiLevel - 2] = factory;
}

GfxDevice* CreateGfxDeviceGLES20()
{
    return s_Factories[0] != nullptr ? s_Factories[0]() : nullptr;
}

GfxDevice* CreateGfxDeviceGLES30()
{
    return s_Factories[1] != nullptr ? s_Factories[1]() : nullptr;
}

GfxDevice* CreateGfxDeviceForAPILevel(int apiLevel)
{
    if (apiLevel == 3)
        return CreateGfxDeviceGLES30();
    if (apiLevel == 2)
        return CreateGfxDeviceGLES20();
    return nullptr;
}

void SetGfxDeviceChooser(GfxDeviceChooser chooser)
{
    s_Chooser = chooser;
}

// Returns false when no chooser is set or the chooser returns null. The lighting capabilities are
// computed in either case, after the chooser has run.
bool InitializeGfxDevice()
{
    SetGfxDevice(s_Chooser != nullptr ? s_Chooser() : nullptr);
    ComputeDeferredLightingCaps(gGraphicsCaps);
    return IsGfxDevicePresent();
}

// ---- reloads

namespace
{
struct ReloadCallback
{
    UInt32 kind;
    GfxReloadCallback callback;
    void* userData;
    // All three fields count, so one function can be registered for several objects, told apart by
    // userData, and removed for just one of them.
    bool operator==(const ReloadCallback& other) const
    {
        return kind == other.kind && callback == other.callback && userData == other.userData;
    }
};

dynamic_array<ReloadCallback>& GetReloadCallbacks()
{
    // Never destroyed: a static's destructor, registered at its first use (after the runtime
    // registered its clean-up), would free the storage before the clean-up below swaps it.
    static dynamic_array<ReloadCallback>* callbacks = new dynamic_array<ReloadCallback>(kMemGfxDevice);
    return *callbacks;
}

// The list's storage goes with the runtime's clean-up, while the allocators
// still free (the program's modules register for its whole life).
void ReleaseReloadCallbacks()
{
    // Swapping hands the storage to this local list, which frees it on return; the global list is
    // left empty but still usable.
    dynamic_array<ReloadCallback> empty(kMemGfxDevice);
    GetReloadCallbacks().swap(empty);
}
// There is no initialization step, hence the null first argument.
RegisterRuntimeInitializeAndCleanup s_RegisterReloadCallbacks(nullptr, &ReleaseReloadCallbacks);
} // namespace

void AddGfxReloadCallback(UInt32 kind, GfxReloadCallback callback, void* userData)
{
    if (callback != nullptr)
        GetReloadCallbacks().push_back({kind, callback, userData});
}

// Needs the same kind, callback and userData as the registration, and removes every equal entry.
// If there is none, nothing happens.
void RemoveGfxReloadCallback(UInt32 kind, GfxReloadCallback callback, void* userData)
{
    dynamic_array<ReloadCallback>& callbacks = GetReloadCallbacks();
    const ReloadCallback removed = {kind, callback, userData};
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), removed), callbacks.end());
}

void ReloadGraphicsResources(UInt32 kinds)
{
    // Textures first: materials and render textures refer to them.
    for (UInt32 kind : {kReloadTextures, kReloadShadersAndMaterials, kReloadMeshes, kReloadRenderTextures})
    {
        // kinds is a bit mask and may ask for several reloads at once; the order comes from the
        // list above and not from the bits.
        if ((kinds & kind) == 0)
            continue;
        // By index: a reload may register further callbacks.
        dynamic_array<ReloadCallback>& callbacks = GetReloadCallbacks();
        // The size is read again on each pass, so a callback of the same kind added during the
        // reload is still called in this loop.
        for (size_t i = 0; i < callbacks.size(); ++i)
            if (callbacks[i].kind == kind)
                callbacks[i].callback(callbacks[i].userData);
    }
}

// ---- texture identifiers to native names

TextureIDMap& TextureIDMap::Get()
{
    static TextureIDMap map;
    return map;
}

void TextureIDMap::Set(TextureID texture, UInt32 nativeTexture)
{
    // Entries stay sorted by identifier, which the binary searches depend on. The search gives the
    // place of an equal entry or the place to insert: with 11 and 14 present, 12 goes in before
    // 14.
    Entry* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), texture,
                                 [](const Entry& e, TextureID id) { return e.texture < id; });
    if (at != m_Entries.end() && at->texture == texture)
        at->nativeTexture = nativeTexture;
    else
        m_Entries.insert(at, Entry{texture, nativeTexture});
}

void TextureIDMap::Clear()
{
    // Swapping with an empty temporary also gives back the storage.
    dynamic_array<Entry>(kMemGfxDevice).swap(m_Entries);
}

void TextureIDMap::Remove(TextureID texture)
{
    Entry* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), texture,
                                 [](const Entry& e, TextureID id) { return e.texture < id; });
    // An unknown identifier is ignored.
    if (at != m_Entries.end() && at->texture == texture)
        m_Entries.erase(at);
}

UInt32 TextureIDMap::Find(TextureID texture) const
{
    const Entry* at = std::lower_bound(m_Entries.begin(), m_Entries.end(), texture,
                                       [](const Entry& e, TextureID id) { return e.texture < id; });
    // The end test must come first, as there is nothing to read there. Zero stands for "not
    // found", so an identifier registered with native name 0 looks the same as a missing one.
    return at != m_Entries.end() && at->texture == texture ? at->nativeTexture : 0;
}
