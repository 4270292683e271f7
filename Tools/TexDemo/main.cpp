// velmo-texdemo: the texture module end to end on the headless display. It
// loads a PNG and a JPEG into textures, builds a cube map from six PNG faces
// and a volume texture, renders into a render texture and reads it back into
// a texture, draws each into its own cell of a 3 x 2 grid, reads the frame
// back and writes it and the textures as PNGs. --check compares known pixels
// (on the device's frame, in the PNG written, in the textures' CPU copies).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/GfxDevice/Testing/GfxDemoSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// Side of a cell in pixels. With three columns and two rows the frame is 384 x 256.
const int kCell = 128;
const int kColumns = 3, kRows = 2;
using gfxdemo::Rgba;
// No source colour comes within 1 of it, so a probe beside a picture notices when something was
// drawn too far out.
const Rgba kBackground = {32, 32, 48, 255};
// The colour given to the textured rectangles. The probes expect the colours of the textures
// themselves, so it must not tint them.
const Rgba kWhite = {255, 255, 255, 255};

// The demo sources' colours (Content/Textures/make-textures.py).
const Rgba kQuadrants[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}},      // top: left, right
                               {{0, 0, 255, 255}, {255, 255, 0, 255}}};   // bottom
// Indexed like kQuadrants: row first, the top one being 0, then column.
const Rgba kJpegBlocks[2][2] = {{{200, 40, 40, 255}, {40, 200, 40, 255}},
                                {{40, 40, 200, 255}, {220, 220, 220, 255}}};
// The index is the number in the file name, the face number in the cube map and the row of
// kFaceDirections, so the tables must keep the same order.
const Rgba kCubeFaces[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                            {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
const float kFaceDirections[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The volume's four slices, front to back.
const Rgba kSlices[4] = {{255, 128, 0, 255}, {0, 128, 255, 255}, {128, 255, 0, 255}, {255, 0, 128, 255}};

// A pixel the check expects, in display coordinates (y from the bottom).
struct Probe
{
    std::string what;
    int x, y;
    Rgba color;
};

// Alpha counts like the other components. The values are compared as ints, so the differences can
// be negative: 160 accepts 159 to 161.
bool Near(const UInt8* at, const Rgba& want)
{
    const int got[4] = {at[0], at[1], at[2], at[3]};
    const int expected[4] = {want.r, want.g, want.b, want.a};
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - expected[c]) > 1)
            return false;
    return true;
}

// The grid's cells on the device of a level.
class Demo : public gfxdemo::Cells
{
public:
    // The base class holds the device and the cell size. The level is kept because the render
    // texture's antialiasing and the volume's program text depend on it.
    Demo(GfxDeviceGLES& device, int level) : Cells(device, kCell), m_Level(level) {}

    // Display coordinates of a clip-space point of a cell.
    Probe At(const std::string& what, int column, int row, float x, float y, Rgba color) const
    {
        // Probes are given in the same cell coordinates as the rectangles, so both move together
        // when the grid or the cell size changes.
        return {what, DisplayX(column, x), DisplayY(row, y), color};
    }

    // A full-cell quad of a 2D texture, and a probe at each quadrant's centre.
    void DrawQuadrants(Texture& texture, int column, int row, const Rgba (&colors)[2][2], const char* what,
                       std::vector<Probe>& probes)
    {
        // The cell has to be chosen first: the coordinates of Rect are relative to it.
        Cell(column, row);
        UseTexture(texture.GetTextureID(), kTexDim2D);
        Rect(-0.8f, -0.8f, 0.8f, 0.8f, kWhite);
        // Row 0 of the colour table is the top, which is positive y here. The quad reaches from
        // -0.8 to 0.8, so the centres of its quadrants lie at 0.4 on either side of 0.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                probes.push_back(At(std::string(what) + (y == 0 ? " top" : " bottom") + (x == 0 ? " left" : " right"),
                                    column, row, x == 0 ? -0.4f : 0.4f, y == 0 ? 0.4f : -0.4f, colors[y][x]));
        // y 0.9 lies between the quad's top edge at 0.8 and the cell's border at 1, so the
        // background must still show there.
        probes.push_back(At(std::string(what) + " edge", column, row, 0, 0.9f, kBackground));
    }

    int m_Level;
};

// A failure is reported here but not returned as a flag. The loaders take an empty string as
// failure.
EngineString ReadFile(const EngineString& path)
{
    EngineString bytes;
    if (!IsFileCreated(path) || !ReadStringFromFile(&bytes, path))
        fprintf(stderr, "cannot read %s\n", path.c_str());
    return bytes;
}

// Texture pixels the check expects in a texture's CPU copy (x, y from the bottom).
struct TexelProbe
{
    std::string what;
    // Borrowed from main, which deletes the textures only after the texels have been checked.
    const Texture2D* texture;
    int x, y;
    Rgba color;
};

// Through GetPixel (as scripts read them) and GetPixels32 (the level as RGBA32).
bool CheckTexels(const std::vector<TexelProbe>& probes)
{
    bool ok = true;
    for (const TexelProbe& p : probes)
    {
        dynamic_array<ColorRGBA32> pixels;
        // The count is compared with the texture's size before indexing, because the offset below
        // relies on one pixel for each position of the level.
        if (!p.texture->GetPixels32(pixels, 0) ||
            pixels.size() != size_t(p.texture->GetDataWidth()) * p.texture->GetDataHeight())
        {
            fprintf(stderr, "check failed: %s has no readable pixels\n", p.what.c_str());
            ok = false;
            continue;
        }
        // Rows follow one another from the bottom: in a texture 16 wide, texel (4, 11) is pixel 11
        // * 16 + 4 = 180.
        const ColorRGBA32 level = pixels[size_t(p.y) * p.texture->GetDataWidth() + p.x];
        const ColorRGBAf pixel = p.texture->GetPixel(0, p.x, p.y);
        // Both ways of reading are brought to bytes, so that one comparison serves them. GetPixel
        // gives floats; adding 0.5 before the cut rounds them, so 0.5 becomes 128 and not 127.
        const struct
        {
            const char* how;
            UInt8 got[4];
        } reads[2] = {{"GetPixels32", {level.r, level.g, level.b, level.a}},
                      {"GetPixel", {UInt8(pixel.r * 255 + 0.5f), UInt8(pixel.g * 255 + 0.5f),
                                    UInt8(pixel.b * 255 + 0.5f), UInt8(pixel.a * 255 + 0.5f)}}};
        // Compared separately, so the message names the way of reading that went wrong.
        for (const auto& read : reads)
            if (!Near(read.got, p.color))
            {
                fprintf(stderr, "check failed: %s texel (%d, %d) by %s: got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-1\n",
                        p.what.c_str(), p.x, p.y, read.how, read.got[0], read.got[1], read.got[2], read.got[3],
                        p.color.r, p.color.g, p.color.b, p.color.a);
                ok = false;
            }
    }
    return ok;
}

// Loads an image file into a new texture through the module's loader.
Texture2D* LoadTexture(const EngineString& path)
{
    const EngineString bytes = ReadFile(path);
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    // The texture exists before the bytes are tested, so an unreadable file and a failed decode
    // share one branch that deletes it. On success the caller owns it.
    if (bytes.empty() || !texture->LoadImage(bytes.data(), bytes.size()))
    {
        fprintf(stderr, "%s did not load\n", path.c_str());
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetFilterMode(0); // point sampling: exact colours up to the quadrant edges
    printf("loaded %s: %dx%d, format %d\n", path.c_str(), texture->GetDataWidth(), texture->GetDataHeight(),
           int(texture->GetTextureFormat()));
    return texture;
}

// Cell (2, 0): a cube map from the six face PNGs, each face shown by a rectangle whose
// coordinate points at the face's centre.
Cubemap* DrawCubemap(Demo& demo, const EngineString& content, std::vector<Probe>& probes)
{
    Cubemap* cube = CreateObjectFromCode<Cubemap>();
    // Stays false until the last face has been copied, so a break at whatever step leads to the
    // failure branch below.
    bool ok = false;
    for (int face = 0; face < 6; ++face)
    {
        const EngineString bytes = ReadFile(AppendPathName(content, "face" + std::to_string(face) + ".png"));
        Image image;
        if (bytes.empty() || !DecodePNGToImage(bytes.data(), bytes.size(), image))
            break;
        // The first face sets the size of the cube map and reserves the storage for the six faces,
        // so it has to happen before a face can be viewed.
        if (face == 0 && !cube->InitTexture(image.GetWidth(), image.GetHeight(), kTexFormatRGBA32, 0, 6, 0))
            break;
        // The view refers to the cube map's own pixels. Copying into it fills the face and
        // converts the decoded image to the cube map's format.
        ImageView view;
        if (!cube->GetImageView(view, face, 0))
            break;
        view.CopyConverted(image, 0);
        ok = face == 5;
    }
    if (!ok)
    {
        fprintf(stderr, "the cube map was not made\n");
        DeleteObject(cube);
        return nullptr;
    }
    cube->SetFilterMode(0);
    // The upload comes after the sixth face, when the CPU copy is complete, and before the texture
    // is bound for drawing.
    cube->Apply(false, false);
    demo.Cell(2, 0);
    demo.UseTexture(cube->GetTextureID(), kTexDimCube);
    for (int face = 0; face < 6; ++face)
    {
        // Three faces per row, 0 to 2 above and 3 to 5 below. Face 4 has x0 = -0.9 + 1 * 0.6 =
        // -0.3 and y0 = -0.7, so its probe is at (-0.05, -0.4).
        const float x0 = -0.9f + (face % 3) * 0.6f, y0 = face < 3 ? 0.1f : -0.7f;
        // The whole rectangle gets one direction, so it shows a single colour, that of the face's
        // centre.
        demo.Rect(x0, y0, x0 + 0.5f, y0 + 0.6f, kWhite, kFaceDirections[face]);
        probes.push_back(
            demo.At("cube face " + std::to_string(face), 2, 0, x0 + 0.25f, y0 + 0.3f, kCubeFaces[face]));
    }
    // The upper row ends at 0.1 + 0.6 = 0.7, so 0.95 is clear of the faces.
    probes.push_back(demo.At("cube edge", 2, 0, 0, 0.95f, kBackground));
    return cube;
}

// A GLSL program text of the level from ES 1.00 sections (as the graphics demo writes them).
std::string ProgramText(int level, const char* vertex, const char* fragment)
{
    // Outside level 3 the sections are used as written. The two stages share one text and are told
    // apart by the VERTEX and FRAGMENT defines.
    if (level != 3)
        return std::string("!!GLES#ifdef VERTEX\n") + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // word cannot loop forever.
    auto replace = [](std::string text, const std::string& what, const std::string& with) {
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        return text;
    };
    // The same keyword turns into different ones: a varying leaves the vertex stage as "out" and
    // enters the fragment stage as "in". Hence each section is rewritten on its own before they
    // are joined.
    std::string v = replace(replace(vertex, "attribute ", "in "), "varying ", "out ");
    std::string f = replace(replace(replace(fragment, "varying ", "in "), "gl_FragColor", "_glesFragColor"),
                            "texture3D", "texture");
    // GLSL ES 3.00 has no gl_FragColor, so the output is declared here under the name put in its
    // place. The version line has to stand before the rest of the GLSL text, ahead of the first
    // #ifdef.
    return "!!GLES3#version 300 es\n#ifdef VERTEX\n" + v + "#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\n" +
           f + "#endif\n";
}

// Cell (2, 1): a 4x4x4 volume of four slices, sampled through a GLSL program at each slice's
// depth (level 3: the device has no volume textures on level 2).
Texture3D* DrawVolume(Demo& demo, std::vector<Probe>& probes, bool& drawn)
{
    // Tells the two null results apart: null with drawn true means the device has no volume
    // textures, which is no failure; null with drawn false means that making one failed.
    drawn = true;
    if (!gGraphicsCaps.has3DTextures)
    {
        printf("volume texture: not supported on level %d (cell left empty)\n", demo.m_Level);
        // The empty cell is checked too: its middle must still have the background colour.
        probes.push_back(demo.At("no volume", 2, 1, 0, 0, kBackground));
        return nullptr;
    }
    Texture3D* volume = CreateObjectFromCode<Texture3D>();
    const int size = 4;
    if (!volume->InitTexture(size, size, size, kTexFormatRGBA32, false))
    {
        fprintf(stderr, "the volume texture was not made\n");
        DeleteObject(volume);
        drawn = false;
        return nullptr;
    }
    UInt8* texels = volume->GetImageData();
    for (int z = 0; z < size; ++z)
        for (int i = 0; i < size * size; ++i)
        {
            // Slices follow one another, 16 texels of 4 bytes each: texel 3 of slice 2 starts at
            // byte (2 * 16 + 3) * 4 = 140.
            UInt8* at = texels + (z * size * size + i) * 4;
            at[0] = UInt8(kSlices[z].r), at[1] = UInt8(kSlices[z].g), at[2] = UInt8(kSlices[z].b),
            at[3] = UInt8(kSlices[z].a);
        }
    volume->SetFilterMode(0);
    // Uploads the slices just written; the texture is bound later by its ID, so the device has to
    // have them by then.
    volume->Apply(false);

    GfxDeviceGLES& device = demo.m_Device;
    demo.Cell(2, 1);
    const std::string text = ProgramText(
        demo.m_Level,
        "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nuniform mat4 glstate_matrix_mvp;\n"
        "varying highp vec3 uvw;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uvw = _glesMultiTexCoord0.xyz; }\n",
        "precision highp float;\nprecision highp sampler3D;\nuniform sampler3D _Volume;\nvarying highp vec3 uvw;\n"
        "void main() { gl_FragColor = texture3D(_Volume, uvw); }\n");
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(text.c_str(), output);
    // Exactly one texture parameter is demanded because the code below writes one texture record
    // at the end of the value buffer.
    if (program == nullptr || !program->IsSupported() || !output.parameters ||
        output.parameters->GetTextureParams().size() != 1)
    {
        fprintf(stderr, "the volume program was refused\n");
        // The program is not yet adopted, so it is deleted here; deleting null does nothing. After
        // Adopt it is released through DestroySubProgram instead.
        delete program;
        DeleteObject(volume);
        drawn = false;
        return nullptr;
    }
    ShaderKit::SubProgram* sub = new ShaderKit::SubProgram();
    sub->Adopt(program, output);
    GpuProgramParameters& params = *sub->GetParams(0);
    std::vector<UInt8> values(size_t(params.GetValuesSize()), 0);
    // Run before the texture record is written, so that it cannot overwrite the record at the end
    // of the buffer.
    params.PrepareValues(nullptr, values.data(), values.data(), nullptr, nullptr);
    // The one texture record ends the buffer: it binds the volume.
    ShaderKit::TexEnvData record{};
    record.textureID = volume->GetTextureID();
    record.flags = UInt16(kTexDim3D | 0x100);
    // The record is copied as bytes to size minus sizeof(record), because the buffer is a plain
    // byte array and may not be aligned for the struct.
    memcpy(values.data() + values.size() - sizeof(record), &record, sizeof(record));
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* paramSets[kShaderTypeCount] = {};
    const UInt8* buffers[kShaderTypeCount] = {};
    // One text holds both stages, so the program goes in the vertex slot and the other slots stay
    // null.
    programs[kShaderVertex] = sub->GetGpuProgram();
    paramSets[kShaderVertex] = &params;
    buffers[kShaderVertex] = values.data();
    // The device is given pointers to local arrays and to values, so these have to live on while
    // the slices are drawn.
    device.SetShadersThreadable(programs, paramSets, buffers);
    for (int z = 0; z < size; ++z)
    {
        // The depth is the middle of a slice: 0.125, 0.375, 0.625 and 0.875. On a border such as
        // 0.25 rounding could pick the neighbouring slice.
        const float coord[3] = {0.5f, 0.5f, (z + 0.5f) / size};
        // The four strips start at -0.9, -0.45, 0 and 0.45 and are 0.35 wide, so the last one ends
        // at 0.8, inside the cell.
        const float x0 = -0.9f + z * 0.45f;
        demo.Rect(x0, -0.5f, x0 + 0.35f, 0.5f, kWhite, coord);
        probes.push_back(demo.At("volume slice " + std::to_string(z), 2, 1, x0 + 0.175f, 0, kSlices[z]));
    }
    // The program is taken off the device before it is destroyed, so that no later draw uses it.
    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParameters* noParams[kShaderTypeCount] = {};
    const UInt8* noBuffers[kShaderTypeCount] = {};
    device.SetShadersThreadable(none, noParams, noBuffers);
    device.DestroySubProgram(sub);
    probes.push_back(demo.At("volume edge", 2, 1, 0, 0.8f, kBackground));
    return volume;
}

// Cells (0, 1) and (1, 1): a 64x64 render texture (4x antialiased on level 3) cleared green,
// the PNG texture drawn over its left half; shown on a quad, then read back into a texture
// (ReadPixels) that is shown beside it.
bool DrawRenderTexture(Demo& demo, Texture2D& png, std::vector<Probe>& probes, RenderTexture*& target,
                       Texture2D*& readBack)
{
    GfxDeviceGLES& device = demo.m_Device;
    const int size = 64;
    // Both textures are stored in the caller's pointers as soon as they exist, so main can delete
    // them even when a later step returns false.
    target = CreateObjectFromCode<RenderTexture>();
    target->SetWidth(size);
    target->SetHeight(size);
    target->SetColorFormat(kRTFormatARGB32);
    target->SetDepthFormat(1);
    if (demo.m_Level == 3)
        target->SetAntiAliasing(4);
    target->SetFilterMode(0);
    // The size, format and antialiasing are set before Create, which makes the surfaces from them;
    // only then can the target be made active.
    if (!target->Create() || !RenderTexture::SetActive(target))
    {
        fprintf(stderr, "no render texture\n");
        return false;
    }
    // The viewport covers the whole target and the matrices are identity, so Rect takes clip
    // coordinates of the target here and not of a grid cell.
    device.SetViewport(0, 0, size, size);
    const Matrix4x4f identity;
    device.SetProjectionMatrix(identity.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());
    demo.Clear({0, 160, 0, 255});
    demo.UseTexture(png.GetTextureID(), kTexDim2D);
    demo.Rect(-1, -1, 0, 1, kWhite); // the PNG's left half in x, all of it in y
    // Follows the last draw into the target: the resolved texture is what the cells sample, so
    // drawing after this would be missing from it.
    target->ResolveAntiAliasedSurface();

    readBack = CreateObjectFromCode<Texture2D>();
    if (!readBack->InitTexture(size, size, kTexFormatARGB32, 0, 1, 0))
        return false;
    readBack->SetFilterMode(0);
    // Reads from the active render texture, so it has to run before SetActive(nullptr) below.
    readBack->ReadPixels(0, 0, 0, size, size, 0, 0, false, false);
    // ReadPixels fills the CPU copy; Apply sends it to the device so that the texture can be
    // drawn.
    readBack->Apply(false, false);
    RenderTexture::SetActive(nullptr);

    // The PNG squeezed into the left half: its left quadrants cover x -1..-0.5, its right ones -0.5..0.
    const Rgba green = {0, 160, 0, 255};
    struct Shown
    {
        TextureID texture;
        int column;
        const char* what;
    } shown[2] = {{target->GetTextureID(), 0, "render texture"}, {readBack->GetTextureID(), 1, "read back"}};
    // The two cells get the same probes because the texture read back must show the same picture
    // as the target.
    for (const Shown& s : shown)
    {
        demo.Cell(s.column, 1);
        demo.UseTexture(s.texture, kTexDim2D);
        demo.Rect(-0.8f, -0.8f, 0.8f, 0.8f, kWhite);
        const std::string what = s.what;
        // The target's range of -1 to 1 is drawn at 0.8 of the cell. The left quadrants have their
        // middle at -0.75, so the probe is at -0.75 * 0.8 = -0.6; the right ones at -0.25 give
        // -0.2, and y 0.5 gives 0.4.
        probes.push_back(demo.At(what + " top left", s.column, 1, -0.6f, 0.4f, kQuadrants[0][0]));
        probes.push_back(demo.At(what + " top right", s.column, 1, -0.2f, 0.4f, kQuadrants[0][1]));
        probes.push_back(demo.At(what + " bottom left", s.column, 1, -0.6f, -0.4f, kQuadrants[1][0]));
        probes.push_back(demo.At(what + " bottom right", s.column, 1, -0.2f, -0.4f, kQuadrants[1][1]));
        probes.push_back(demo.At(what + " cleared half", s.column, 1, 0.4f, 0, green));
        probes.push_back(demo.At(what + " edge", s.column, 1, 0, 0.9f, kBackground));
    }
    demo.UseTexture(png.GetTextureID(), kTexDim2D); // the target's texture leaves the unit
    return true;
}

// Used for the device's frame and for the decoded PNG. Both must be RGBA with 4 bytes per pixel
// and the bottom row first; source names the one meant in the messages.
bool CheckFrame(const char* source, const std::vector<Probe>& probes, const UInt8* bottomFirst, int width, int height)
{
    bool ok = true;
    for (const Probe& p : probes)
    {
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
            continue;
        // In the frame 384 wide, pixel (10, 2) starts at byte (2 * 384 + 10) * 4 = 3112.
        const UInt8* at = bottomFirst + (size_t(p.y) * width + p.x) * 4;
        if (!Near(at, p.color))
        {
            fprintf(stderr, "check failed (%s): %s at (%d, %d): got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-1\n",
                    source, p.what.c_str(), p.x, p.y, at[0], at[1], at[2], at[3], p.color.r, p.color.g, p.color.b,
                    p.color.a);
            ok = false;
        }
    }
    return ok;
}

// A null texture counts as a failed write, so a caller need not test for it.
bool WriteTexturePNG(const Texture2D* texture, const EngineString& path)
{
    dynamic_array<UInt8> bytes;
    if (texture == nullptr || !texture->EncodeToPNG(bytes) ||
        !WriteBytesToFile(bytes.data(), SInt32(bytes.size()), path))
    {
        fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    printf("wrote %s (%d bytes)\n", path.c_str(), int(bytes.size()));
    return true;
}

int Usage()
{
    fprintf(stderr, "usage: velmo-texdemo --level 2|3 --out DIR [--check] [--content DIR] [--caps TEXT] [--samples N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    GfxTestOptions options;
    options.width = kColumns * kCell;
    options.height = kRows * kCell;
    // The frame size has to be set before this call. Options such as --level are handled here; the
    // loop below would refuse them as unknown.
    if (!ParseGfxTestOptions(argc, argv, options))
        return Usage();
    EngineString out, content = VELMO_TEXDEMO_CONTENT;
    bool check = false;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (strcmp(argv[i], "--content") == 0 && i + 1 < argc)
            content = argv[++i];
        else if (strcmp(argv[i], "--check") == 0)
            check = true;
        else
        {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return Usage();
        }
    }
    if (out.empty())
        return Usage();
    // Done before the device is started, so a folder that cannot be made ends the run with nothing
    // to shut down.
    if (!IsDirectoryCreated(out) && !CreateDirectoryRecursive(out))
    {
        fprintf(stderr, "cannot make %s\n", out.c_str());
        return 1;
    }

    GfxDevice* device = gfxdemo::StartDevice(options);
    if (device == nullptr)
        return 1;
    // The texture classes have to be declared before the first texture is created below.
    StartEngineClasses(&DeclareTexturesClasses);

    bool ok = true;
    std::vector<Probe> probes;
    std::vector<TexelProbe> texels;
    Texture2D* png = LoadTexture(AppendPathName(content, "quadrants.png"));
    Texture2D* jpeg = LoadTexture(AppendPathName(content, "blocks.jpg"));
    // Null until made, so the cleanup at the end works no matter which step failed.
    Cubemap* cube = nullptr;
    Texture3D* volume = nullptr;
    RenderTexture* target = nullptr;
    Texture2D* readBack = nullptr;
    // Both files have been tried by now, so a run with two bad files reports both.
    ok = png != nullptr && jpeg != nullptr;
    std::vector<UInt8> frame(size_t(options.width) * options.height * 4);
    if (ok)
    {
        // CPU copies: file rows are top first, texture rows bottom first.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                // The top row of the table maps to the higher texel row: y 0 gives 11 and y 1
                // gives 3, with x at 4 and 12. The points stay clear of the borders between the
                // colours.
                texels.push_back({"PNG", png, 4 + x * 8, 11 - y * 8, kQuadrants[y][x]});
                texels.push_back({"JPEG", jpeg, 3 + x * 8, 12 - y * 8, kJpegBlocks[y][x]});
            }
        Demo demo(static_cast<GfxDeviceGLES&>(*device), options.level);
        device->BeginFrame();
        device->PrepareForPluginEvent(); // level 2 binds the display at its first apply
        device->SetViewport(0, 0, options.width, options.height);
        // The whole frame is cleared once, before the cells, because the edge probes expect this
        // colour around the pictures.
        demo.Clear(kBackground);
        demo.DrawQuadrants(*png, 0, 0, kQuadrants, "PNG", probes);
        demo.DrawQuadrants(*jpeg, 1, 0, kJpegBlocks, "JPEG", probes);
        cube = DrawCubemap(demo, content, probes);
        ok = cube != nullptr && ok;
        // The call stands left of && so that it runs even when the cube map failed; its own
        // messages then appear in the same run.
        ok = DrawRenderTexture(demo, *png, probes, target, readBack) && ok;
        bool volumeDrawn = false;
        volume = DrawVolume(demo, probes, volumeDrawn);
        ok = volumeDrawn && ok;
        device->EndFrame();
        // The back buffer read through the device (bottom row first), before the present.
        device->SetViewport(0, 0, options.width, options.height);
        if (!device->CaptureScreenshot(0, 0, options.width, options.height, frame.data()))
        {
            fprintf(stderr, "the frame could not be read back\n");
            ok = false;
        }
        // Presented even when the read-back failed, so the frame that was begun is finished.
        device->PresentFrame();
    }

    // The frame and the textures as PNGs; the frame's file is decoded again for the check.
    const EngineString framePath = AppendPathName(out, "frame.png");
    Image frameImage(options.width, options.height, kTexFormatRGBA32);
    // Copied row by row because the image's rows may be longer than the pixels in them. Without
    // image memory nothing is copied.
    for (int y = 0; y < options.height && frameImage.GetData() != nullptr; ++y)
        memcpy(frameImage.GetData() + size_t(y) * frameImage.GetRowBytes(), &frame[size_t(y) * options.width * 4],
               size_t(options.width) * 4);
    // After an earlier failure no frame file is written, and ok stays false.
    if (ok && WriteImageToPNGFile(frameImage, framePath))
        printf("frame: %dx%d written to %s\n", options.width, options.height, framePath.c_str());
    else
        ok = false;
    if (ok)
    {
        // Each write stands left of &&, so one that fails does not keep the others from being
        // tried.
        ok = WriteTexturePNG(png, AppendPathName(out, "quadrants.png")) && ok;
        ok = WriteTexturePNG(jpeg, AppendPathName(out, "blocks.png")) && ok;
        if (readBack != nullptr)
            ok = WriteTexturePNG(readBack, AppendPathName(out, "render-texture.png")) && ok;
    }

    if (check && ok)
    {
        bool passed = CheckFrame("device read-back", probes, frame.data(), options.width, options.height);
        Image decoded;
        const EngineString written = ReadFile(framePath);
        // The size is compared first, because the probes are computed for this frame size and
        // would hit other pixels in an image of a different one.
        if (!DecodePNGToImage(written.data(), written.size(), decoded) || decoded.GetWidth() != options.width ||
            decoded.GetHeight() != options.height)
        {
            fprintf(stderr, "check failed: %s does not decode at %dx%d\n", framePath.c_str(), options.width,
                    options.height);
            passed = false;
        }
        else
        {
            // The decoder may give another pixel format, while CheckFrame reads four bytes per
            // pixel, so the image is converted first.
            Image rgba(options.width, options.height, kTexFormatRGBA32);
            rgba.GetView().CopyConverted(decoded, 0);
            passed = CheckFrame("frame.png", probes, rgba.GetData(), options.width, options.height) && passed;
        }
        // Needs the textures behind the probes, so it has to come before the deletion below.
        passed = CheckTexels(texels) && passed;
        if (passed)
            printf("check: %d frame pixels (read back and in frame.png) and %d texels within 1 of their expected "
                   "values\n",
                   int(probes.size()), int(texels.size()));
        ok = passed;
    }

    // Textures a failed step never made are null and skipped. The deletion comes before
    // StopDevice, while the device they were created on still runs.
    for (Object* object : std::initializer_list<Object*>{readBack, target, volume, cube, jpeg, png})
        if (object != nullptr)
            DeleteObject(object);
    // GL errors fail the run even when the pixels matched. They are counted after the textures are
    // deleted, so errors from the deletion are included.
    const int glErrors = gfxdemo::StopDevice(device);
    if (glErrors != 0)
    {
        fprintf(stderr, "%d GL errors\n", glErrors);
        ok = false;
    }
    return ok ? 0 : 1;
}
