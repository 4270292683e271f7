// velmo-gfxdemo: one frame through the graphics device on the headless
// display, written as PNG. Each feature draws into its own cell of a 3 x 2
// grid (its own viewport), so a check can read a few known pixels per cell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUnitsGLES.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Skinning.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/Testing/GfxDemoSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

namespace
{
// The frame is kColumns * kCell by kRows * kCell, 384 x 256 pixels. The probe positions are
// derived from the same cell size, so changing it moves shapes and probes together.
const int kCell = 128;
const int kColumns = 3, kRows = 2;
using gfxdemo::Rgba;

// A pixel the check expects, in display coordinates (y from the bottom).
struct Probe
{
    // Held as a bare pointer, so it must outlive the probe list; the callers in this program pass
    // string literals.
    const char* region;
    int x, y;
    Rgba color;
};

// The grid's cells, and the one-colour textures it makes (deleted with it).
class Demo : public gfxdemo::Cells
{
public:
    explicit Demo(GfxDeviceGLES& device) : Cells(device, kCell) {}
    ~Demo()
    {
        // Needs a live device, which is why main closes the block holding the demo before it calls
        // StopDevice.
        for (TextureID texture : m_Textures)
            m_Device.DeleteTexture(texture);
    }

    // Display coordinates of a clip-space point of a cell.
    Probe At(const char* region, int column, int row, float x, float y, Rgba color) const
    {
        return {region, DisplayX(column, x), DisplayY(row, y), color};
    }

    // A 2x2 point-sampled texture of one colour.
    TextureID MakeTexture(Rgba c)
    {
        const TextureID texture = m_Device.CreateTextureID();
        UInt8 texels[16];
        const UInt8 texel[4] = {UInt8(c.r), UInt8(c.g), UInt8(c.b), UInt8(c.a)};
        // i % 4 repeats the four channel bytes over the 16 bytes of the 2 x 2 texels, so the point
        // sampled within the quad does not matter.
        for (int i = 0; i < 16; ++i)
            texels[i] = texel[i % 4];
        m_Device.UploadTexture2D(texture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        m_Device.SetTextureParams(texture, 2, 0, 1, 1, false);
        m_Textures.push_back(texture);
        return texture;
    }
    // Texture x colour; the generated program becomes current.
    void UseTexture(TextureID texture) { Cells::UseTexture(texture, kTexDim2D); }

    // Filled by MakeTexture alone. An ID taken straight from the device, as in DrawRenderTexture,
    // is not in this list and is not deleted by the destructor.
    std::vector<TextureID> m_Textures;
};

// Both the clear colour and the value expected next to each shape: a probe that still reads it
// shows that the shape did not spill over its edge.
const Rgba kBackground = {32, 32, 48, 255};
const Rgba kWhite = {255, 255, 255, 255};

// Cell (0, 0): a fixed-function quad, texture (200, 100, 50) x vertex colour (255, 128, 255).
void DrawFixedFunction(Demo& demo, std::vector<Probe>& probes)
{
    demo.Cell(0, 0);
    demo.UseTexture(demo.MakeTexture({200, 100, 50, 255}));
    demo.Rect(-0.5f, -0.5f, 0.5f, 0.5f, {255, 128, 255, 255});
    // Each channel is texture * vertex / 255: 200 * 255 / 255 = 200, 100 * 128 / 255 = 50.2, so
    // 50, and 50 * 255 / 255 = 50.
    probes.push_back(demo.At("fixed function", 0, 0, 0, 0, {200, 50, 50, 255}));
    // The quad's left edge is at x -0.5, so -0.8 lies outside it and must keep the clear colour.
    probes.push_back(demo.At("fixed function edge", 0, 0, -0.8f, 0, kBackground));
}

// A GLSL program text of the level from ES 1.00 sections.
std::string ProgramText(int level, const char* vertex, const char* fragment)
{
    // Below level 3 the sections go in unchanged, as they are already ES 1.00; both stages share
    // one text, parted by the VERTEX and FRAGMENT blocks.
    if (level != 3)
        return std::string("!!GLES#ifdef VERTEX\n") + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
    auto replace = [](std::string text, const std::string& what, const std::string& with) {
        // The search resumes behind the inserted text, so a replacement that contained its own
        // search word could not loop forever.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        return text;
    };
    // Plain text replacement, not parsing: "attribute vec4 _glesVertex" becomes "in vec4
    // _glesVertex", but a match inside a longer name would be changed as well. A varying leaves
    // the vertex stage as "out" and enters the fragment stage as "in".
    std::string v = replace(replace(vertex, "attribute ", "in "), "varying ", "out ");
    std::string f = replace(replace(fragment, "varying ", "in "), "gl_FragColor", "_glesFragColor");
    // GLSL ES 3.00 wants #version ahead of all other code, so it stands outside the #ifdef blocks.
    // That version has no gl_FragColor, hence the declared output, which carries its own precision
    // because fragment floats have no default one.
    return "!!GLES3#version 300 es\n#ifdef VERTEX\n" + v + "#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\n" +
           f + "#endif\n";
}

// Cell (1, 0): a GLSL quad of one colour with linear fog from clip z -1 (none) to 1 (all fog colour);
// the quad's z of 0 gives half the fog colour.
bool DrawGlslFog(Demo& demo, int level, std::vector<Probe>& probes)
{
    demo.Cell(1, 0);
    const std::string text = ProgramText(
        level,
        "attribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n",
        "void main() { gl_FragColor = vec4(0.2, 0.4, 0.6, 1.0); }\n");
    CreateGpuProgramOutput output;
    GpuProgram* program = demo.m_Device.CreateGpuProgram(text.c_str(), output);
    // Nothing owns the program yet at this point, so this exit deletes it directly; deleting null
    // does nothing. After Adopt the exits go through DestroySubProgram instead.
    if (program == nullptr || !program->IsSupported() || !output.parameters)
    {
        fprintf(stderr, "the GLSL program was refused\n");
        delete program;
        return false;
    }
    ShaderKit::SubProgram* sub = new ShaderKit::SubProgram();
    sub->Adopt(program, output);
    // Fog is a variant of the program's parameters: this call builds the linear one, and the draw
    // below must use that set together with the same fog mode in the device.
    const GpuProgramParameters* linear = demo.m_Device.CreateShaderParameters(sub, kFogLinear);
    if (linear == nullptr)
    {
        fprintf(stderr, "no linear fog variant\n");
        demo.m_Device.DestroySubProgram(sub);
        return false;
    }
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color[0] = fog.color[1] = fog.color[2] = fog.color[3] = 1.0f;
    // The range -1 to 1 puts a quad at z 0 halfway, so fog and shader colour count one half each.
    fog.start = -1;
    fog.end = 1;
    demo.m_Device.EnableFog(fog);
    GpuProgramParameters& variant = *sub->GetParams(kFogLinear); // the set just built
    // Sized by the variant and zeroed before PrepareValues fills it. The vector lives to the end
    // of the function, so the raw pointer placed in buffers stays valid through the draw.
    std::vector<UInt8> values(size_t(variant.GetValuesSize()), 0);
    variant.PrepareValues(nullptr, values.data(), values.data(), nullptr, nullptr);
    // All slots start null and the vertex slot alone is filled, since the one program text holds
    // both the vertex and the fragment stage.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const UInt8* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = sub->GetGpuProgram();
    params[kShaderVertex] = linear;
    buffers[kShaderVertex] = values.data();
    demo.m_Device.SetShadersThreadable(programs, params, buffers);
    demo.Rect(-0.5f, -0.5f, 0.5f, 0.5f, kWhite);
    // Fog is device state, not part of the program; left on, it could tint the cells that follow,
    // whose probes expect unfogged colours.
    demo.m_Device.DisableFog();
    // Empty slots replace the program before DestroySubProgram, so the device does not keep a
    // destroyed program as its current one.
    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParameters* noParams[kShaderTypeCount] = {};
    const UInt8* noBuffers[kShaderTypeCount] = {};
    demo.m_Device.SetShadersThreadable(none, noParams, noBuffers);
    demo.m_Device.DestroySubProgram(sub);
    // Half shader colour, half white fog: 0.2 * 255 = 51 gives (51 + 255) / 2 = 153, 102 gives
    // 178.5, so 179, and 153 gives 204.
    probes.push_back(demo.At("GLSL fog", 1, 0, 0, 0, {153, 179, 204, 255}));
    probes.push_back(demo.At("GLSL fog edge", 1, 0, 0.8f, 0, kBackground));
    return true;
}

// Cell (2, 0): four sprites of four colours in one dynamic batch.
bool DrawBatchedSprites(Demo& demo, std::vector<Probe>& probes)
{
    demo.Cell(2, 0);
    demo.UseTexture(demo.MakeTexture(kWhite));
    ChannelAssigns channels;
    for (ShaderChannel channel : {kShaderChannelVertex, kShaderChannelColor, kShaderChannelTexCoord0})
        channels.Bind(channel, ChannelAssigns::GetStandardComponent(channel));
    // One bit per channel, for the same three channels as bound above; the two lists have to be
    // changed together.
    const UInt32 present =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // A 0.6-wide square whose corner is at the origin.
    const SpriteVertex vertices[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)},
                                      {Vector3f(0.6f, 0, 0), Vector2f(1, 0)},
                                      {Vector3f(0.6f, 0.6f, 0), Vector2f(1, 1)},
                                      {Vector3f(0, 0.6f, 0), Vector2f(0, 1)}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    const SpriteRenderData sprite{vertices, 4, indices, 6};
    struct Sprite
    {
        float x, y;
        Rgba color;
    };
    // Each position is a lower left corner. Squares starting at -0.7 end at -0.1 and the next
    // start at 0.1, which leaves a gap 0.2 wide around the cell's centre.
    const Sprite sprites[4] = {{-0.7f, -0.7f, {255, 0, 0, 255}},
                               {0.1f, -0.7f, {0, 255, 0, 255}},
                               {-0.7f, 0.1f, {0, 0, 255, 255}},
                               {0.1f, 0.1f, {255, 255, 0, 255}}};
    // 16 vertices and 24 indices are the totals of four sprites with 4 vertices and 6 indices
    // each; another sprite needs both raised.
    if (!demo.m_Device.BeginDynamicBatching(channels, present, 16, 24, kPrimitiveTriangles))
    {
        fprintf(stderr, "no dynamic batch\n");
        return false;
    }
    int batched = 0;
    for (const Sprite& s : sprites)
    {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(s.x, s.y, 0));
        // The result replaces batched instead of being added to it, so the value tested at the end
        // is what the last call returned.
        batched = demo.m_Device.DynamicBatchSprite(world, sprite, 4, indices, 6,
                                                   ColorRGBA32(UInt8(s.color.r), UInt8(s.color.g),
                                                               UInt8(s.color.b), UInt8(s.color.a)));
    }
    demo.m_Device.EndDynamicBatching(kNoScaleTransform);
    printf("batched sprites: %d in one draw\n", batched);
    // Adding 0.3, half the square's width, moves from the corner to the middle: the first sprite
    // is read at (-0.4, -0.4).
    for (const Sprite& s : sprites)
        probes.push_back(demo.At("batched sprite", 2, 0, s.x + 0.3f, s.y + 0.3f, s.color));
    probes.push_back(demo.At("between sprites", 2, 0, 0, 0, kBackground));
    // Any other count fails the run even without --check, because main combines this result into
    // its exit code.
    return batched == 4;
}

// Cell (0, 1): a 64x64 render texture cleared red with a green left half, then shown on a quad.
bool DrawRenderTexture(Demo& demo, std::vector<Probe>& probes)
{
    GfxDeviceGLES& device = demo.m_Device;
    const int size = 64;
    const TextureID texture = device.CreateTextureID();
    RenderSurfaceHandle color = device.CreateRenderColorSurface(texture, size, size, 1, 0, 2, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, size, size, 1, 2, 2, 0);
    if (!color.IsValid() || !depth.IsValid())
    {
        fprintf(stderr, "no render texture\n");
        return false;
    }
    const TextureID white = demo.MakeTexture(kWhite);
    // From here until the back buffer is set again, clears and draws go to the 64 x 64 surface.
    device.SetRenderTargets(1, &color, depth, 0, kCubeFaceUnknown);
    demo.Cell(0, 0);
    // Must follow Cell, whose viewport is meant for the display grid; this one covers the whole
    // surface, so clip x -1 to 0 is exactly its left half.
    device.SetViewport(0, 0, size, size);
    demo.Clear({255, 0, 0, 255});
    demo.UseTexture(white);
    demo.Rect(-1, -1, 0, 1, {0, 255, 0, 255});

    // The back buffer returns before Cell(0, 1), so that the cell's viewport and the quad apply to
    // the display. The skinned strip drawn after this function relies on it too.
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &backColor, device.GetBackBufferDepthSurface(), 0, kCubeFaceUnknown);
    demo.Cell(0, 1);
    // The same arguments as in MakeTexture, so the surface is point-sampled as well and green and
    // red do not blend where they meet.
    device.SetTextureParams(texture, 2, 0, 1, 1, false);
    demo.UseTexture(texture);
    demo.Rect(-0.8f, -0.8f, 0.8f, 0.8f, kWhite);
    demo.UseTexture(white); // the surface's texture leaves the unit before it goes
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    // The quad runs from -0.8 to 0.8, so the colour boundary falls on x 0; -0.4 is a quarter of
    // the way across, in the green half, and 0.4 three quarters, in the red half.
    probes.push_back(demo.At("render texture left", 0, 1, -0.4f, 0, {0, 255, 0, 255}));
    probes.push_back(demo.At("render texture right", 0, 1, 0.4f, 0, {255, 0, 0, 255}));
    probes.push_back(demo.At("render texture edge", 0, 1, 0, 0.9f, kBackground));
    return true;
}

// Cell (1, 1): a strip of eight vertices, its left half on bone 0 and its right half on bone 1,
// drawn in the device colour. Level 3 skins it by transform feedback, level 2 on the CPU into the
// mapped vertex stream.
bool DrawSkinnedStrip(Demo& demo, int level, std::vector<Probe>& probes)
{
    GfxDeviceGLES& device = demo.m_Device;
    // Both conditions count: a level 3 device without transform feedback skinning takes the CPU
    // path.
    const bool onGPU = level == 3 && gGraphicsCaps.hasTransformFeedbackSkinning;
    demo.Cell(1, 1);
    const int vertexCount = 8;
    const float xs[4] = {-0.4f, -0.1f, 0.1f, 0.4f};
    float positions[vertexCount * 3];
    SInt32 influences[vertexCount];
    for (int i = 0; i < vertexCount; ++i)
    {
        // Vertices come in pairs, bottom then top, column by column, which is triangle strip
        // order. Vertex 5 has column 5 / 2 = 2 and is odd, so it sits at (0.1, 0.2) and follows
        // bone 1.
        positions[i * 3 + 0] = xs[i / 2];
        positions[i * 3 + 1] = (i % 2 == 0) ? -0.2f : 0.2f;
        positions[i * 3 + 2] = 0;
        influences[i] = i < 4 ? 0 : 1;
    }
    Matrix4x4f poses[2];
    // Bone 0 moves its half to x -0.8 to -0.5 and y -0.6 to -0.2; bone 1 moves the other half to x
    // 0.5 to 0.8 and y 0.2 to 0.6. The triangles in between stretch to join them.
    poses[0].SetTranslate(Vector3f(-0.4f, -0.4f, 0));
    poses[1].SetTranslate(Vector3f(0.4f, 0.4f, 0));

    VBO* vbo = device.CreateVBO();
    vbo->SetStreamAccess(0, kStreamModeDynamic);
    VertexUpload upload;
    upload.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    // 12 is the stride of three 4-byte floats. The skinning set-up of both paths repeats it, so a
    // further channel means changing it there too.
    upload.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
    upload.vertexCount = vertexCount;
    if (!onGPU) // the CPU path maps the stream, so it starts with the bind pose
    {
        upload.buffer = reinterpret_cast<const UInt8*>(positions);
        upload.bufferSize = int(sizeof(positions));
    }
    vbo->UpdateVertexData(upload);
    const UInt16 indices[vertexCount] = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexUpload indexUpload;
    indexUpload.indices = indices;
    indexUpload.count = vertexCount;
    vbo->UpdateIndexData(indexUpload);

    // Stays false when no skinning info can be created or SkinMesh fails, so both paths share the
    // error exit below.
    bool skinned = false;
    if (onGPU)
    {
        GPUSkinningInfo* info = device.CreateGPUSkinningInfo();
        if (info != nullptr)
        {
            info->SetVertexCount(vertexCount);
            info->SetChannelMask(1u << kShaderChannelVertex);
            info->SetStride(12);
            info->SetDestinationVBO(vbo);
            // With one bone per vertex the influences are plain bone indices without weights,
            // which is why an SInt32 array serves both paths.
            info->SetBonesPerVertex(1);
            device.UpdateSkinSourceData(info, positions, influences, true);
            device.UpdateSkinBonePoses(info, 2, poses);
            // Source vertices and poses must be in place before this call. The result goes to the
            // destination VBO, so the info can be deleted before the strip is drawn.
            device.SkinOnGPU(info, true);
            device.DeleteGPUSkinningInfo(info);
            skinned = true;
        }
    }
    else
    {
        SkinMeshInfo info;
        // The info points at the local arrays, which stay in scope until after EndSkinning.
        info.inVertices = positions;
        info.inStride = 12;
        info.outStride = 12;
        info.vertexCount = vertexCount;
        info.bonesPerVertex = 1;
        info.compactSkin = influences;
        info.cachedPose = poses;
        info.boneCount = 2;
        device.BeginSkinning(1);
        skinned = device.SkinMesh(info, vbo);
        device.EndSkinning();
    }
    if (!skinned)
    {
        fprintf(stderr, "the strip was not skinned\n");
        device.DeleteVBO(vbo);
        return false;
    }

    demo.UseTexture(demo.MakeTexture(kWhite));
    const float stripColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // The vertices carry positions alone, so the colour comes from the device; the white texture
    // leaves it unchanged. 0.5 * 255 is 127.5, and the probe's 128 allows either rounding.
    device.SetColor(stripColor);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
    vbo->DrawVBO(channels, 0, vertexCount, kPrimitiveTriangleStrip, 0, vertexCount);
    device.DeleteVBO(vbo);
    printf("skinned strip: %d vertices, 2 bones, on the %s\n", vertexCount, onGPU ? "GPU" : "CPU");
    const Rgba orange = {255, 128, 0, 255};
    probes.push_back(demo.At("skinned strip bone 0", 1, 1, -0.6f, -0.4f, orange));
    probes.push_back(demo.At("skinned strip bone 1", 1, 1, 0.6f, 0.4f, orange));
    // The unmoved strip would cover this point, with x 0.1 to 0.4 and y -0.2 to 0.2. After
    // skinning, the joining piece's lower edge is at y 0 for x 0.25, so -0.1 lies just below it.
    probes.push_back(demo.At("unskinned place", 1, 1, 0.25f, -0.1f, kBackground));
    return true;
}

bool CheckProbes(const std::vector<Probe>& probes, const std::vector<UInt8>& pixels, int width, int height)
{
    bool ok = true;
    for (const Probe& p : probes)
    {
        // Probes count rows from the bottom, the pixels from the top: in a frame 256 high, y 64 is
        // row 191. The index is not range-checked, so a probe must lie inside the frame.
        const UInt8* at = &pixels[(size_t(height - 1 - p.y) * width + p.x) * 4]; // top row first
        const int got[4] = {at[0], at[1], at[2], at[3]};
        const int want[4] = {p.color.r, p.color.g, p.color.b, p.color.a};
        // One step of difference per channel is allowed, alpha included, because results such as
        // 178.5 may round either way.
        bool near = true;
        for (int c = 0; c < 4; ++c)
            near = near && std::abs(got[c] - want[c]) <= 1;
        if (!near)
        {
            fprintf(stderr, "check failed: %s at (%d, %d): got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-1\n",
                    p.region, p.x, p.y, got[0], got[1], got[2], got[3], want[0], want[1], want[2], want[3]);
            // The loop goes on after a mismatch, so one run reports every failing probe.
            ok = false;
        }
    }
    if (ok)
        printf("check: %d pixels within 1 of their expected values\n", int(probes.size()));
    return ok;
}

int Usage()
{
    fprintf(stderr, "usage: velmo-gfxdemo --level 2|3 --png FILE [--caps-dump] [--check] [--caps TEXT] [--samples N]\n");
    // Becomes the exit code: 2 for a wrong command line, against 1 for a failed run.
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    GfxTestOptions options;
    options.width = kColumns * kCell;
    options.height = kRows * kCell;
    // Comes before the loop below, which rejects whatever it does not know; --level, --caps and
    // --samples have to be taken out of the arguments here.
    if (!ParseGfxTestOptions(argc, argv, options))
        return Usage();
    const char* png = nullptr;
    bool capsDump = false, check = false;
    for (int i = 1; i < argc; ++i)
    {
        // A trailing --png without a file name fails this test and ends up as an unknown argument.
        // If the option is repeated, the last one counts.
        if (strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = argv[++i];
        else if (strcmp(argv[i], "--caps-dump") == 0)
            capsDump = true;
        else if (strcmp(argv[i], "--check") == 0)
            check = true;
        else
        {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return Usage();
        }
    }
    if (png == nullptr)
        return Usage();

    GfxDevice* device = gfxdemo::StartDevice(options);
    if (device == nullptr)
        return 1;
    if (capsDump)
        printf("%s", DumpGraphicsCaps(gGraphicsCaps).c_str());

    bool drawn = true;
    std::vector<Probe> probes;
    {
        // The block bounds the demo's life: its textures go after the frame is presented and
        // before the device stops.
        Demo demo(static_cast<GfxDeviceGLES&>(*device));
        device->BeginFrame();
        device->PrepareForPluginEvent(); // level 2 binds the display at its first apply
        device->SetViewport(0, 0, options.width, options.height);
        demo.Clear(kBackground);
        DrawFixedFunction(demo, probes);
        // The call stands left of &&, so an earlier failure does not skip it: each cell is tried
        // and one failure is still remembered.
        drawn = DrawGlslFog(demo, options.level, probes) && drawn;
        drawn = DrawBatchedSprites(demo, probes) && drawn;
        drawn = DrawRenderTexture(demo, probes) && drawn;
        drawn = DrawSkinnedStrip(demo, options.level, probes) && drawn;
        // No function draws into cell (2, 1), so its centre must still show the first clear.
        probes.push_back(demo.At("background", 2, 1, 0, 0, kBackground));
        device->EndFrame();
        device->PresentFrame();
    }
    if (!GetGfxTestFrameRecords().empty())
    {
        const GfxTestFrameRecord& frame = GetGfxTestFrameRecords().back();
        printf("presented: %u draw calls, %u primitives, %u vertices, %u batches\n", frame.drawCalls, frame.primitives,
               frame.vertices, frame.batches);
    }
    HeadlessDisplay& display = *GetGfxTestDisplay();
    display.Resolve();
    // A copy of the frame, taken while the display is up, so that CheckProbes can run after
    // StopDevice.
    const std::vector<UInt8> pixels = display.ReadPixels();
    // Written even when a cell failed, which leaves an image to look at.
    const bool written = display.WritePNG(png);
    if (written)
        printf("frame: %dx%d written to %s\n", options.width, options.height, png);

    const int glErrors = gfxdemo::StopDevice(device);

    bool ok = drawn && written;
    // CheckProbes is the left operand, so it reports mismatches even if drawing or writing already
    // failed. A cell that returned early has added no probes and is not compared.
    if (check)
        ok = CheckProbes(probes, pixels, options.width, options.height) && ok;
    if (glErrors != 0)
    {
        fprintf(stderr, "%d GL errors\n", glErrors);
        ok = false;
    }
    return ok ? 0 : 1;
}
