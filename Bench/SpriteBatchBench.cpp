// 2 000 sprites per frame through the OpenGL ES device's dynamic batching
// (a run of one material given to BatchRenderer, the sprite renderer's batch
// function appending the run with DynamicBatchSprites, the level-3 dynamic
// VBO) against the same triangles from a minimal raw GL program in the same
// process, on the headless 256x256 RGBA8 display, each frame ending in
// glFinish. Besides the frame ratio, the engine-only ratio: the device's time
// outside GL (GL calls timed through the function table) against the raw
// side's time outside GL, which is its vertex writing. The per-sprite path
// (BatchRenderer::Add and DynamicBatchSprite for each sprite) is timed beside
// it for comparison.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include "Bench/BenchMain.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

namespace
{
// Four corners each make 8,000 vertices, which 16-bit indices can still address; more than 16,384
// sprites would not fit the raw side's index buffer.
constexpr int kSprites = 2000;
constexpr int kColumns = 50;
// One bit per channel. The set has to agree with the fields of SpriteStreamVertex, or the two
// sides would no longer write the same amount of data.
constexpr UInt32 kSpriteChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// The streaming layout of kSpriteChannels, which both sides write.
struct SpriteStreamVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates; padding would shift the raw
// side's stride away from this packed layout.
static_assert(sizeof(SpriteStreamVertex) == 24);

// A unit square with its origin at the lower left corner, so a sprite's translation places that
// corner and its scale is the sprite's size.
const SpriteVertex kQuad[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)},
                               {Vector3f(1, 0, 0), Vector2f(1, 0)},
                               {Vector3f(1, 1, 0), Vector2f(1, 1)},
                               {Vector3f(0, 1, 0), Vector2f(0, 1)}};
// Two triangles sharing the diagonal from corner 0 to corner 2.
const UInt16 kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
const SpriteRenderData kSprite{kQuad, 4, kQuadIndices, 6};

// A sprite's own state is just its colour. RenderMultiple draws a whole run and reaches the other
// sprites through the entries, not through this.
class BenchSprite : public BatchRenderable
{
public:
    ColorRGBA32 color;

    UInt8 GetRendererType() const override { return kBatchRendererSprite; }
    void Render(int, const ChannelAssigns&) override {} // every frame batches all sprites
    // As a sprite renderer's batch function: the run's sprites in one call.
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) override
    {
        GfxDevice& device = GetGfxDevice();
        // Room is asked for the whole run at once: 2,000 sprites need 8,000 vertices and 12,000
        // indices. If the device refuses, nothing is drawn and EndDynamicBatching is not called.
        if (!device.BeginDynamicBatching(channels, kSpriteChannels, UInt32(count * 4), UInt32(count * 6),
                                         kPrimitiveTriangles))
            return;
        if (s_PerSprite)
        {
            for (size_t i = 0; i < count; ++i)
            {
                // The cast holds because DeviceFrame queues nothing but elements of s_Sprites.
                const BenchSprite& sprite = *static_cast<const BenchSprite*>(entries[i].renderer);
                device.DynamicBatchSprite(entries[i].world, kSprite, 4, kQuadIndices, 6, sprite.color);
            }
        }
        else
        {
            // The elements may start uninitialized since the loop below assigns each one before
            // the device reads them.
            s_Run.resize_uninitialized(count);
            // An instance keeps the address of the entry's matrix, so s_Run is good only while
            // entries is alive; it is refilled on every call.
            for (size_t i = 0; i < count; ++i)
                s_Run[i] = SpriteBatchInstance{&entries[i].world, &kSprite,
                                               static_cast<const BenchSprite*>(entries[i].renderer)->color};
            device.DynamicBatchSprites(s_Run.data(), count);
        }
        device.EndDynamicBatching(kNoScaleTransform);
    }

    // Chooses the path both here and in DeviceFrame. Whoever sets it to true puts it back to
    // false, so the other benchmarks time the run path.
    static bool s_PerSprite;
    static dynamic_array<SpriteBatchInstance> s_Run; // kept between frames
};
bool BenchSprite::s_PerSprite = false;
dynamic_array<SpriteBatchInstance> BenchSprite::s_Run(kMemTempAlloc);

std::unique_ptr<GfxDeviceGLES30> s_Device;
DisplaySurfaces s_Display;
// Sized once and not resized afterwards: s_Draws holds the addresses of these elements.
std::vector<BenchSprite> s_Sprites(kSprites);
std::vector<Matrix4x4f> s_Worlds(kSprites);
std::vector<BatchInstanceData> s_Draws; // the render loop's run of one material
ChannelAssigns s_Channels;
std::unique_ptr<BatchRenderer> s_Batcher;
const DeviceBlendState* s_Blend = nullptr;
const DeviceDepthState* s_Depth = nullptr;
const DeviceRasterState* s_Raster = nullptr;

GLuint s_RawProgram = 0;
GLuint s_RawArray = 0;
GLuint s_RawVertices = 0;
GLuint s_RawIndices = 0;

void PrintGLError(const std::string& message)
{
    std::fprintf(stderr, "GL error: %s\n", message.c_str());
}

// The steady clock does not run backwards, so the difference of two readings cannot wrap below
// zero.
uint64_t NowNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Sprites of 6x6 pixels in a grid over the display, clip coordinates; colours vary.
void MakeSprites()
{
    // Clip space is 2 units wide over 256 pixels, so 6 pixels are 12/256 = 0.046875 units.
    const float size = 12.0f / 256.0f;
    for (int i = 0; i < kSprites; ++i)
    {
        const int column = i % kColumns, row = i / kColumns;
        Matrix4x4f scale, world;
        scale.SetScale(Vector3f(size, size, 1));
        // The last column, 49, lands at 1 - size, so its right edge meets the display's edge; the
        // 40 rows do the same vertically. Columns are about 5.1 pixels apart, less than a sprite's
        // 6, so neighbours overlap and the drawing order shows in the pixels.
        world.SetTranslate(Vector3f(-1 + column * (2.0f - size) / (kColumns - 1),
                                    -1 + row * (2.0f - size) / (kSprites / kColumns - 1), 0));
        // Scale first, then translation; the other way round the grid positions would shrink with
        // the sprite.
        MultiplyMatrices4x4(world, scale, s_Worlds[size_t(i)]);
        // The casts wrap at 256: sprite 100 gets red 700 - 512 = 188, green 155 and blue 1300 -
        // 1280 = 20.
        s_Sprites[size_t(i)].color = ColorRGBA32(UInt8(i * 7), UInt8(255 - i % 256), UInt8(i * 13), 255);
        s_Draws.push_back(BatchInstanceData{s_Worlds[size_t(i)], &s_Sprites[size_t(i)], 0, kNoScaleTransform});
    }
    // Only position and colour are bound, matching the raw program's two attributes. Texture
    // coordinates are still written to the stream on both sides, but neither binds them.
    s_Channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
    s_Channels.Bind(kShaderChannelColor, ChannelAssigns::GetStandardComponent(kShaderChannelColor));
}

// The device's state for the sprites; also after the raw side used GL behind its back.
void PrepareDevice()
{
    GfxDeviceGLES30& device = *s_Device;
    // Comes first so that the settings below are not skipped as already current when raw calls
    // have changed GL since.
    device.InvalidateState();
    const Matrix4x4f identity;
    // All three matrices are identity because the sprites' own matrices already lead to clip
    // coordinates.
    device.SetProjectionMatrix(identity.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    device.SetBlendState(s_Blend, 0);
    device.SetDepthState(s_Depth);
    device.SetRasterState(s_Raster);
    device.SetViewport(0, 0, 256, 256);
}

// A whole device frame: its end lets the buffer pool reuse the buffers of two frames ago.
void DeviceFrame()
{
    GfxDeviceGLES30& device = *s_Device;
    device.BeginFrame();
    const float black[4] = {0, 0, 0, 0};
    device.Clear(kClearColor, black, 1, 0);
    BatchRenderer& batcher = *s_Batcher;
    // Queues either sprite by sprite or as one prepared run. Both go through the sprites in index
    // order, so overlapping sprites cover each other the same way.
    if (BenchSprite::s_PerSprite)
        for (int i = 0; i < kSprites; ++i)
            batcher.Add(&s_Sprites[size_t(i)], 0, &s_Channels, s_Worlds[size_t(i)], kNoScaleTransform);
    else
        batcher.Add(s_Draws.data(), s_Draws.size(), &s_Channels);
    // The queued sprites have to be drawn before the frame ends.
    batcher.Flush();
    device.EndFrame();
    // Waits until GL has finished, so the frame's whole cost falls inside its own iteration;
    // RawFrame ends the same way.
    gGL.Finish();
}

// What a minimal program writes: each corner through its sprite's matrix.
void WriteRawVertices(SpriteStreamVertex* out)
{
    // The matrices are column-major with the translation in elements 12 to 14. For sprite 0 the
    // corner (1, 1, 0) gives x = 0.046875 - 1 = -0.953125. The output is only written, in
    // ascending order, and never read back, as it is memory mapped for writing; it needs room for
    // kSprites * 4 vertices.
    for (int i = 0; i < kSprites; ++i)
    {
        const float* m = s_Worlds[size_t(i)].GetPtr();
        const ColorRGBA32 color = s_Sprites[size_t(i)].color;
        for (const SpriteVertex& corner : kQuad)
        {
            const Vector3f& p = corner.position;
            out->x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            out->y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            out->z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
            out->color = color;
            out->u = corner.uv.x;
            out->v = corner.uv.y;
            ++out;
        }
    }
}

void RawFrame()
{
    // The same transparent black as in DeviceFrame, so uncovered pixels compare equal. Viewport,
    // blend and depth state are not set here: the frame draws with what the context holds.
    gGL.ClearColor(0, 0, 0, 0);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    gGL.UseProgram(s_RawProgram);
    gGL.BindVertexArray(s_RawArray);
    gGL.BindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    const GLsizeiptr bytes = kSprites * 4 * sizeof(SpriteStreamVertex);
    // All 192,000 bytes are rewritten, so the old contents can be thrown away, which lets the
    // driver hand out fresh storage instead of waiting for earlier draws.
    void* vertices = gGL.MapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    WriteRawVertices(static_cast<SpriteStreamVertex*>(vertices));
    gGL.UnmapBuffer(GL_ARRAY_BUFFER);
    // The null pointer is offset 0 in the index buffer that the vertex array remembers.
    gGL.DrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_SHORT, nullptr);
    gGL.BindVertexArray(0);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.Finish();
}

// Frame time less the time inside GL calls (a timing wrapper on the function table).
template<void (*Frame)()>
void TimeOutsideGL(benchmark::State& state)
{
    GLCallTimer timer;
    GLFunctionsWrapper wrapper(&timer);
    uint64_t calls = 0;
    for (auto _ : state)
    {
        // Reset for every frame, so the time subtracted below belongs to this frame alone.
        timer.Reset();
        const uint64_t start = NowNanoseconds();
        Frame();
        const uint64_t total = NowNanoseconds() - start;
        calls = timer.GetCalls();
        // The minimum keeps the unsigned subtraction from wrapping: 900 ns in total with 1,000 ns
        // counted in GL gives 0, not a huge number. The result is handed over in seconds.
        state.SetIterationTime(double(total - std::min(total, timer.GetNanoseconds())) * 1e-9);
    }
    state.counters["gl_calls"] = double(calls);
}

void BM_DeviceSpriteFrame(benchmark::State& state)
{
    // Before the loop, so setting the state is not timed; it then has to last through all the
    // frames.
    PrepareDevice();
    for (auto _ : state)
        DeviceFrame();
}
BENCHMARK(BM_DeviceSpriteFrame)->Unit(benchmark::kMicrosecond);

void BM_RawGLSpriteFrame(benchmark::State& state)
{
    for (auto _ : state)
        RawFrame();
}
BENCHMARK(BM_RawGLSpriteFrame)->Unit(benchmark::kMicrosecond);

void BM_DeviceSpriteFrameOutsideGL(benchmark::State& state)
{
    PrepareDevice();
    TimeOutsideGL<DeviceFrame>(state);
}
// Manual time makes the library use the SetIterationTime values and adds "/manual_time" to the
// name, which Report has to spell out.
BENCHMARK(BM_DeviceSpriteFrameOutsideGL)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_DeviceSpriteFramePerSpriteOutsideGL(benchmark::State& state)
{
    PrepareDevice();
    BenchSprite::s_PerSprite = true;
    TimeOutsideGL<DeviceFrame>(state);
    BenchSprite::s_PerSprite = false;
}
BENCHMARK(BM_DeviceSpriteFramePerSpriteOutsideGL)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_RawGLSpriteFrameOutsideGL(benchmark::State& state)
{
    TimeOutsideGL<RawFrame>(state);
}
BENCHMARK(BM_RawGLSpriteFrameOutsideGL)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The compile status is not read here; a shader that fails to compile makes the link check in
// MakeRawProgram fail.
GLuint CompileRawShader(GLenum kind, const char* text)
{
    GLuint shader = gGL.CreateShader(kind);
    gGL.ShaderSource(shader, 1, &text, nullptr);
    gGL.CompileShader(shader);
    return shader;
}

bool MakeRawProgram()
{
    const GLuint vs = CompileRawShader(GL_VERTEX_SHADER, "attribute vec4 position;\nattribute vec4 color;\n"
                                                          "varying lowp vec4 v_color;\n"
                                                          "void main() { gl_Position = position; v_color = color; }\n");
    const GLuint fs = CompileRawShader(GL_FRAGMENT_SHADER, "varying lowp vec4 v_color;\n"
                                                            "void main() { gl_FragColor = v_color; }\n");
    s_RawProgram = gGL.CreateProgram();
    gGL.AttachShader(s_RawProgram, vs);
    gGL.AttachShader(s_RawProgram, fs);
    // Attribute locations take effect at linking, so they are bound before it; they match the
    // attribute numbers 0 and 1 set up below.
    gGL.BindAttribLocation(s_RawProgram, 0, "position");
    gGL.BindAttribLocation(s_RawProgram, 1, "color");
    gGL.LinkProgram(s_RawProgram);
    // GL keeps an attached shader until its program is deleted, so the names can be given up right
    // after linking.
    gGL.DeleteShader(vs);
    gGL.DeleteShader(fs);
    GLint linked = 0;
    gGL.GetProgramiv(s_RawProgram, GL_LINK_STATUS, &linked);
    if (!linked)
        return false;

    gGL.GenVertexArrays(1, &s_RawArray);
    // While bound, the vertex array records the attribute layout and the index buffer, so RawFrame
    // needs to bind only this to draw.
    gGL.BindVertexArray(s_RawArray);
    gGL.GenBuffers(1, &s_RawVertices);
    gGL.BindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    // Storage without contents; RawFrame fills it anew each frame.
    gGL.BufferData(GL_ARRAY_BUFFER, kSprites * 4 * sizeof(SpriteStreamVertex), nullptr, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(SpriteStreamVertex);
    gGL.EnableVertexAttribArray(0);
    // Three floats feed a vec4, and GL fills in the missing w as 1.
    gGL.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gGL.EnableVertexAttribArray(1);
    // Normalized: the bytes 0 to 255 reach the shader as 0.0 to 1.0.
    gGL.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(SpriteStreamVertex, color)));
    std::vector<UInt16> indices(kSprites * 6);
    // Each sprite's indices are the quad's moved up by four per sprite: sprite 1 gets 4, 5, 6, 4,
    // 6, 7, and the highest index is 7,999.
    for (int i = 0; i < kSprites; ++i)
        for (int k = 0; k < 6; ++k)
            indices[size_t(i * 6 + k)] = UInt16(i * 4 + kQuadIndices[k]);
    gGL.GenBuffers(1, &s_RawIndices);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_RawIndices);
    gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    // The vertex array is released first, so later changes of the index buffer binding do not
    // alter it.
    gGL.BindVertexArray(0);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool SetUp()
{
    PrepareGfxTestProcess();
    GfxTestOptions options; // level 3, 256x256 RGBA8
    if (!StartGfxTestDisplay(options, &PrintGLError))
    {
        std::fprintf(stderr, "No OpenGL ES 3 display\n");
        return false;
    }
    // The context has to be current before the device is created and before any direct GL call.
    GetGfxTestDisplay()->MakeCurrent();
    s_Device.reset(new GfxDeviceGLES30());
    // RenderMultiple fetches its device through GetGfxDevice, so the device has to be installed
    // before the first frame.
    SetGfxDevice(s_Device.get());
    s_Display = RegisterGfxTestDisplay(*s_Device);
    s_Device->PrepareForPluginEvent();
    GfxBlendState opaque;
    opaque.srcBlend = opaque.srcBlendAlpha = 1; // one, zero: no blending
    opaque.renderTargetWriteMask = 15;
    s_Blend = s_Device->CreateBlendState(opaque);
    s_Depth = s_Device->CreateDepthState(GfxDepthState{false, 0});
    s_Raster = s_Device->CreateRasterState(GfxRasterState{0, 0, 0});
    s_Batcher = std::make_unique<BatchRenderer>();
    MakeSprites();
    if (!MakeRawProgram())
    {
        std::fprintf(stderr, "The raw GL program does not link\n");
        return false;
    }
    return true;
}

// Pixels (any channel off by more than 1) that differ between a device frame and a raw frame.
int CountDifferingPixels(bool perSprite)
{
    // Draws one frame each way on the same display and compares the results. The device frame goes
    // first, so the raw frame that follows draws with the viewport and states it leaves.
    BenchSprite::s_PerSprite = perSprite;
    PrepareDevice();
    DeviceFrame();
    // Has to be read back before RawFrame clears and overwrites the display.
    const std::vector<UInt8> device = GetGfxTestDisplay()->ReadPixels();
    BenchSprite::s_PerSprite = false;
    RawFrame();
    const std::vector<UInt8> raw = GetGfxTestDisplay()->ReadPixels();
    int differing = 0;
    for (size_t i = 0; i + 4 <= device.size() && i + 4 <= raw.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(device[i + c]) - int(raw[i + c])) > 1)
            {
                // Counted once, then on to the next pixel, however many of its channels differ.
                ++differing;
                break;
            }
    // Only the length common to both images is compared, so a size mismatch adds one and cannot
    // pass as 0.
    return differing + int(device.size() != raw.size());
}

void Report(const RatioReporter& reporter)
{
    bench::PrintRatio(reporter, "device sprite frame / raw GL frame (goal within 1.3)", "BM_DeviceSpriteFrame",
                      "BM_RawGLSpriteFrame");
    bench::PrintRatio(reporter, "device outside GL / raw vertex writing (goal within 1.3)",
                      "BM_DeviceSpriteFrameOutsideGL/manual_time", "BM_RawGLSpriteFrameOutsideGL/manual_time");
    bench::PrintRatio(reporter, "per-sprite path outside GL / raw vertex writing (no goal)",
                      "BM_DeviceSpriteFramePerSpriteOutsideGL/manual_time", "BM_RawGLSpriteFrameOutsideGL/manual_time");
    // The two calls may be evaluated in either order; each sets the path it needs and then resets
    // it. They still draw, so the device and the raw GL objects have to be alive here.
    std::printf("  pixels differing between a device and a raw frame: %d (goal 0); per-sprite path: %d\n",
                CountDifferingPixels(false), CountDifferingPixels(true));
}

void TearDown()
{
    // The raw objects are deleted while the display's context still exists.
    gGL.DeleteBuffers(1, &s_RawVertices);
    gGL.DeleteBuffers(1, &s_RawIndices);
    gGL.DeleteVertexArrays(1, &s_RawArray);
    gGL.DeleteProgram(s_RawProgram);
    s_Batcher.reset();
    // The global pointer is cleared before the device is destroyed, so it is not left dangling;
    // the display goes last.
    SetGfxDevice(nullptr);
    s_Device.reset();
    DeleteGfxTestDisplaySurfaces(s_Display);
    StopGfxTestDisplay();
}

// Runs during static initialization; SetUp, Report and TearDown are handed over as callbacks.
const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
