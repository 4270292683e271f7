// velmo-shader: the shader module from the command line.
//   check FILE   parses the text as the build does (no device) and prints the
//                parse tree and the messages; exit 1 when the text has errors.
//   draw FILE    builds the shader asset and a material for it on the
//                headless display, draws one quad per pass of the material
//                over the whole view and writes the frame as a PNG; --check
//                compares pixels of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/GfxDevice/Testing/GfxDemoSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Parser/ParserShaderDump.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// The text of the build's parse (no device: every labelled program is read).
constexpr int kNoDeviceRenderer = 4;

// The return value is the exit code: 2 for a command line that was not understood, which keeps it
// apart from 1, a run that failed.
int Usage()
{
    fprintf(stderr,
            "usage: velmo-shader check FILE\n"
            "       velmo-shader draw FILE --level 2|3 --png OUT [--set NAME=VALUES]... [--size N]\n"
            "                         [--clear R,G,B,A] [--check X,Y=R,G,B,A]... [--error-shader FILE] [--caps TEXT]\n"
            "  --set NAME=F         a float property\n"
            "  --set NAME=R,G,B[,A] a colour or vector property (alpha 1 when left out)\n"
            "  --set NAME=@PNG      a texture property from a PNG file\n"
            "  --clear, --check     0-255 components; --check compares a pixel within 1 (x, y from the lower left)\n");
    return 2;
}

// A missing file and a failed read give the same message and false. Image files are read through
// this too, so callers must go by the string's size and not by a terminating zero.
bool ReadText(const char* path, EngineString& text)
{
    if (!IsFileCreated(path) || !ReadStringFromFile(&text, path))
    {
        fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    return true;
}

// The caller picks the stream: Check sends the messages to stdout, so that they follow the parse
// tree in one output.
void PrintErrors(const ShaderErrors& errors, FILE* out)
{
    for (const ShaderError& error : errors)
        fprintf(out, "%s: line %d: %s\n", error.warning ? "warning" : "error", error.line, error.message.c_str());
}

int Check(const char* path)
{
    EngineString text;
    if (!ReadText(path, text))
        return 1;
    ShaderErrors errors;
    std::unique_ptr<ShaderKit::ParserShader> tree(
        ShaderKit::ParseShaderText(text.data(), text.size(), kNoDeviceRenderer, errors));
    if (tree)
        fputs(ShaderKit::DumpParserShader(*tree).c_str(), stdout);
    else
        printf("no parse tree\n");
    PrintErrors(errors, stdout);
    // The tree is tested as well as the messages, so a parse that gives no tree fails even when no
    // error was recorded.
    return tree && !errors.HasErrors() ? 0 : 1;
}

// Comma-separated numbers; false on anything else.
bool ParseNumbers(const std::string& text, std::vector<float>& out)
{
    // The numbers of an earlier call are dropped first. After a failure out can hold what was read
    // before the bad character: "1,2,x" returns false with 1 and 2 in it, so callers must go by
    // the result.
    out.clear();
    const char* at = text.c_str();
    while (*at != '\0')
    {
        char* end = nullptr;
        const float value = std::strtof(at, &end);
        // strtof leaves end where it began when it finds no number. Without this test ",1" would
        // be read as 0 and 1.
        if (end == at)
            return false;
        out.push_back(value);
        at = end;
        // strtof skips blanks before a number, so "1, 2" passes, while "1 2" fails: after the 1
        // stands neither a comma nor the end.
        if (*at == ',')
            ++at;
        else if (*at != '\0')
            return false;
    }
    // An empty text never enters the loop and is refused here.
    return !out.empty();
}

// The colour is written only on success, so a default in it survives a bad text. Fractions are cut
// off, not rounded: "12.9,0,0" gives 12, 0, 0 with alpha 255.
bool ParseColor255(const std::string& text, gfxdemo::Rgba& color)
{
    std::vector<float> v;
    if (!ParseNumbers(text, v) || (v.size() != 3 && v.size() != 4))
        return false;
    color = {int(v[0]), int(v[1]), int(v[2]), v.size() == 4 ? int(v[3]) : 255};
    return true;
}

// The kind of property is not stored. ApplySettings tells it from the contents: a file name in png
// makes a texture, one number a float, three or four a colour or vector.
struct PropertySetting
{
    std::string name;
    std::vector<float> values;
    std::string png; // a texture from this file instead
};

// The origin is the lower left, as in the captured frame, so Draw can use y as the row number
// without turning it over.
struct Probe
{
    int x = 0, y = 0;
    gfxdemo::Rgba color{};
};

struct DrawOptions
{
    // Points into argv and is not a copy.
    const char* file = nullptr;
    EngineString png;
    // The path set at build time, used unless --error-shader names another.
    EngineString errorShader = VELMO_SHADERTOOL_ERROR_SHADER;
    gfxdemo::Rgba clear = {0, 0, 0, 255};
    std::vector<PropertySetting> settings;
    std::vector<Probe> probes;
};

// Starts at 3, after the program, the command and FILE. Options such as --level are not known here
// and would be refused, so Draw lets ParseGfxTestOptions handle the arguments first.
bool ParseDrawArguments(int argc, char** argv, DrawOptions& options)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches none of the branches below and ends
        // up as an unknown argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--png" && hasValue)
            options.png = argv[++i];
        else if (arg == "--error-shader" && hasValue)
            options.errorShader = argv[++i];
        else if (arg == "--clear" && hasValue)
        {
            if (!ParseColor255(argv[++i], options.clear))
                return false;
        }
        else if (arg == "--set" && hasValue)
        {
            const std::string value = argv[++i];
            // The first '=' splits the text, so a file name may hold more of them:
            // "_MainTex=@a=b.png" gives the name "_MainTex" and the file "a=b.png". A text that
            // starts with '=' has no name and is refused.
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                return false;
            PropertySetting setting;
            setting.name = value.substr(0, equals);
            const std::string values = value.substr(equals + 1);
            // Two numbers are refused because they are neither a float nor a colour: "_Color=1,0"
            // fails, "_Color=1,0,0" passes.
            if (!values.empty() && values[0] == '@')
                setting.png = values.substr(1);
            else if (!ParseNumbers(values, setting.values) || setting.values.size() == 2 || setting.values.size() > 4)
                return false;
            options.settings.push_back(setting);
        }
        else if (arg == "--check" && hasValue)
        {
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            std::vector<float> at;
            Probe probe;
            // "64,32=255,0,0" becomes x 64, y 32 and opaque red. Whether the point lies in the
            // frame is tested in Draw, where the frame size is known.
            if (equals == std::string::npos || !ParseNumbers(value.substr(0, equals), at) || at.size() != 2 ||
                !ParseColor255(value.substr(equals + 1), probe.color))
                return false;
            probe.x = int(at[0]);
            probe.y = int(at[1]);
            options.probes.push_back(probe);
        }
        else
        {
            fprintf(stderr, "unknown argument %s\n", argv[i]);
            return false;
        }
    }
    // --png is the one option that must be given. When it comes twice, the last one counts.
    return !options.png.empty();
}

// A shader made from code as a loaded one is: its text in place, then the
// post-load parse (no parse of an empty text first).
Shader* NewShaderFromText(const EngineString& text)
{
    // The object is built by hand in engine memory, which leaves the moment of the first parse to
    // this function. The caller owns the result and has to delete it.
    void* memory = AllocateObjectMemory(sizeof(Shader), alignof(Shader), kMemBaseObject);
    if (memory == nullptr)
        return nullptr;
    Shader* shader = new (memory) Shader(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(shader);
    // PostLoad parses whatever text is in place, so it has to come last, after the defaults and
    // SetScriptDirect.
    shader->Reset();
    shader->SetScriptDirect(text);
    shader->PostLoad(4);
    return shader;
}

// The error shader from its text, made on the first request and kept (the
// player loads it from the built-in resource file instead).
class ErrorShaderFromFile final : public BuiltinResourceHooks
{
public:
    explicit ErrorShaderFromFile(EngineString path) : m_Path(std::move(path)) {}
    // Answers for one class and one file name; other requests get null. The hook keeps returning
    // the same object, which Draw deletes at the end.
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        if (classID != kShaderClassID || strcmp(fileName, "Internal-ErrorShader.shader") != 0)
            return nullptr;
        // m_Tried tells "not asked yet" from "asked and failed". A file that cannot be read is
        // reported once, and later requests get null without reading it again.
        if (m_Shader == nullptr && !m_Tried)
        {
            // Set before the work starts, so a request made while the shader is being built gets
            // null instead of building a second one.
            m_Tried = true;
            EngineString text;
            if (!ReadText(m_Path.c_str(), text))
                return nullptr;
            m_Shader = NewShaderFromText(text);
            if (m_Shader != nullptr)
                m_Shader->SetHideFlags(13);
        }
        return m_Shader;
    }
    // Gives the shader without making one, so asking for it during the shutdown does not start a
    // load.
    Shader* GetShader() const { return m_Shader; }

private:
    EngineString m_Path;
    Shader* m_Shader = nullptr;
    bool m_Tried = false;
};

// Handed to StartEngineClasses as its callback. Both sets are needed: a --set with a file makes a
// Texture2D, and NewShaderFromText makes a Shader.
void DeclareShaderToolClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
}

// The caller owns the texture. When the bytes cannot be decoded the new object is deleted here, so
// null leaves nothing to clean up.
Texture2D* LoadPNGTexture(const std::string& path)
{
    EngineString bytes;
    if (!ReadText(path.c_str(), bytes))
        return nullptr;
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (!texture->LoadImage(bytes.data(), bytes.size()))
    {
        fprintf(stderr, "%s is not an image\n", path.c_str());
        DeleteObject(texture);
        return nullptr;
    }
    return texture;
}

// Applies the --set values; textures made for them are added to made.
bool ApplySettings(Material& material, const std::vector<PropertySetting>& settings, std::vector<Object*>& made)
{
    for (const PropertySetting& setting : settings)
    {
        // The material is addressed by the index of the name, not by the text.
        const int name = FastPropertyName(setting.name.c_str()).index;
        if (!setting.png.empty())
        {
            Texture2D* texture = LoadPNGTexture(setting.png);
            if (texture == nullptr)
                return false;
            // Recorded at once, so that Draw deletes the texture even when a later setting fails.
            made.push_back(texture);
            material.SetTexture(name, texture);
        }
        else if (setting.values.size() == 1)
            material.SetFloat(name, setting.values[0]);
        else
        {
            const std::vector<float>& v = setting.values;
            // Values go in as given, not as 0-255 like --clear: "_Color=1,0.5,0" becomes (1, 0.5,
            // 0, 1).
            material.SetColor(name, ColorRGBAf(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f));
        }
    }
    return true;
}

// One quad over the whole view (clip space, identity matrices) in the
// channels the pass reads: position, normal towards the viewer, white,
// texture coordinates 0..1, tangent along x.
void DrawPassQuad(GfxDevice& device, const ChannelAssigns& channels)
{
    // The position is added even when the pass does not list it, because the quad has no shape
    // without it.
    UInt32 mask = channels.GetSourceMap() | (1u << kShaderChannelVertex);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Four vertices and no indices: as a quad the corners are taken in the order they are written.
    // When no chunk is given there is nothing to release or draw.
    if (!vbo.GetChunk(mask, 4, 0, kDrawQuads, &vertices, &indices))
        return;
    // Clockwise as the viewer sees it: the engine's front faces.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    // Same corner order as the positions, so (0, 0) of the texture lies at the lower left of the
    // view.
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    UInt8* out = static_cast<UInt8*>(vertices);
    // The vertices are interleaved: for each corner the channels of the mask follow one another in
    // rising channel number. Another order would put the data where the device expects a different
    // channel.
    for (int i = 0; i < 4; ++i)
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if ((mask & (1u << channel)) == 0)
                continue;
            // The step to the next channel comes from the streaming layout and not from the bytes
            // written below, so the offsets stay those of the vertex buffer.
            const int size = GetStreamingChannelSize(ShaderChannel(channel));
            switch (channel)
            {
                case kShaderChannelVertex:
                {
                    const float p[3] = {corners[i][0], corners[i][1], 0.0f};
                    memcpy(out, p, sizeof(p));
                    break;
                }
                case kShaderChannelNormal:
                {
                    const float n[3] = {0.0f, 0.0f, -1.0f};
                    memcpy(out, n, sizeof(n));
                    break;
                }
                case kShaderChannelColor:
                    // Four bytes of 0xFF are opaque white in whatever order the components are
                    // stored.
                    memset(out, 0xFF, 4);
                    break;
                case kShaderChannelTangent:
                {
                    const float t[4] = {1.0f, 0.0f, 0.0f, 1.0f};
                    memcpy(out, t, sizeof(t));
                    break;
                }
                default: // texture coordinates
                    // Each texture coordinate set of the pass gets the same corner value.
                    memcpy(out, uv[i], sizeof(uv[i]));
                    break;
            }
            out += size;
        }
    // The counts are those really written. The chunk has to be released before it is drawn, since
    // the writing ends there.
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(channels);
}

// A difference of 1 per component, alpha included, is let through for rounding: 128 accepts 127 to
// 129.
bool Near(const UInt8* at, const gfxdemo::Rgba& c)
{
    return std::abs(at[0] - c.r) <= 1 && std::abs(at[1] - c.g) <= 1 && std::abs(at[2] - c.b) <= 1 &&
           std::abs(at[3] - c.a) <= 1;
}

int Draw(int argc, char** argv)
{
    GfxTestOptions gfx;
    gfx.width = gfx.height = 128;
    // --size is handled before the other options, because the frame size has to be set when the
    // test options are parsed, and it is taken out because ParseDrawArguments does not know it.
    for (int i = 3; i + 1 < argc; ++i)
        if (strcmp(argv[i], "--size") == 0)
        {
            gfx.width = gfx.height = std::atoi(argv[i + 1]);
            // The later arguments move down by two. With "draw f --size 64 --png o" argc is 7;
            // argv[5] and argv[6] move to 3 and 4, and argc becomes 5.
            for (int j = i; j + 2 < argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    // atoi gives 0 for a text that is no number, so "--size abc" is refused by the lower bound.
    if (gfx.width < 1 || gfx.width > 4096 || !ParseGfxTestOptions(argc, argv, gfx))
        return Usage();
    DrawOptions options;
    options.file = argv[2];
    if (!ParseDrawArguments(argc, argv, options))
        return Usage();
    // Read before the device is started, so a wrong path fails without a display.
    EngineString text;
    if (!ReadText(options.file, text))
        return 1;

    GfxDevice* device = gfxdemo::StartDevice(gfx);
    if (device == nullptr)
        return 1;
    StartEngineClasses(&DeclareShaderToolClasses);
    InstallPropertyNameHooks();
    InitializeBuiltinTextures();
    ErrorShaderFromFile errorShader(options.errorShader);
    SetBuiltinResourceHooks(&errorShader);
    // Asked for here, through the hook just set, so a missing error shader fails the run even if
    // nothing would use it. The shader is still built and its support printed, but drawing is
    // skipped.
    bool ok = Shader::GetErrorShader() != nullptr;
    if (!ok)
        fprintf(stderr, "no error shader (%s)\n", options.errorShader.c_str());

    std::vector<Object*> made;
    Shader* shader = NewShaderFromText(text);
    if (shader == nullptr)
    {
        fprintf(stderr, "no shader could be made\n");
        gfxdemo::StopDevice(device);
        return 1;
    }
    made.push_back(shader);
    printf("shader '%s': %s, %d subshader(s)\n", shader->GetName(), shader->IsSupported() ? "supported" : "unsupported",
           shader->GetSubShaderCount());
    Material* material = Material::CreateForShader(shader, 0);
    made.push_back(material);
    // The call stands left of && so that the settings are applied, and their errors shown, even
    // when ok is already false.
    ok = ApplySettings(*material, options.settings, made) && ok;

    // Four bytes per pixel without gaps between rows: 128 x 128 needs 65536 bytes.
    std::vector<UInt8> frame(size_t(gfx.width) * gfx.height * 4);
    if (ok)
    {
        device->BeginFrame();
        device->PrepareForPluginEvent(); // level 2 binds the display at its first apply
        // A grid with one cell as wide as the frame: cell (0, 0) is the whole view.
        gfxdemo::Cells view(static_cast<GfxDeviceGLES&>(*device), gfx.width);
        view.Cell(0, 0);
        view.Clear(options.clear);
        const int passes = material->GetPassCount();
        int drawn = 0;
        for (int pass = 0; pass < passes; ++pass)
            if (const ChannelAssigns* channels = material->SetPass(pass))
            {
                DrawPassQuad(*device, *channels);
                ++drawn;
            }
        printf("drew %d of %d pass(es)\n", drawn, passes);
        device->EndFrame();
        // The viewport is put back to the whole frame, and the pixels are read before the present,
        // while the back buffer still holds the picture.
        device->SetViewport(0, 0, gfx.width, gfx.height);
        if (!device->CaptureScreenshot(0, 0, gfx.width, gfx.height, frame.data()))
        {
            fprintf(stderr, "the frame could not be read back\n");
            ok = false;
        }
        device->PresentFrame();
    }
    if (ok)
    {
        Image image(gfx.width, gfx.height, kTexFormatRGBA32);
        // Copied row by row because a row of the image may take more bytes than its pixels.
        for (int y = 0; y < gfx.height; ++y)
            memcpy(image.GetData() + size_t(y) * image.GetRowBytes(), &frame[size_t(y) * gfx.width * 4],
                   size_t(gfx.width) * 4);
        if (WriteImageToPNGFile(image, options.png))
            printf("wrote %s (%dx%d)\n", options.png.c_str(), gfx.width, gfx.height);
        else
        {
            fprintf(stderr, "cannot write %s\n", options.png.c_str());
            ok = false;
        }
    }
    // The checks go on after a miss, so one run reports each pixel that differs.
    if (ok)
        for (const Probe& probe : options.probes)
        {
            if (probe.x < 0 || probe.y < 0 || probe.x >= gfx.width || probe.y >= gfx.height)
            {
                fprintf(stderr, "check: (%d, %d) is outside the frame\n", probe.x, probe.y);
                ok = false;
                continue;
            }
            // Rows come first: in a frame 128 wide, pixel (10, 2) starts at byte (2 * 128 + 10) *
            // 4 = 1064.
            const UInt8* at = &frame[(size_t(probe.y) * gfx.width + probe.x) * 4];
            if (!Near(at, probe.color))
            {
                fprintf(stderr, "check failed at (%d, %d): got (%d, %d, %d, %d), want (%d, %d, %d, %d) +-1\n",
                        probe.x, probe.y, at[0], at[1], at[2], at[3], probe.color.r, probe.color.g, probe.color.b,
                        probe.color.a);
                ok = false;
            }
            else
                printf("check: (%d, %d) is (%d, %d, %d, %d)\n", probe.x, probe.y, at[0], at[1], at[2], at[3]);
        }

    // Deleted in reverse order of making: textures, then the material that uses them, then the
    // shader the material was made for.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    // The hook is removed while errorShader still exists, so nothing in the rest of the teardown
    // can ask it for a shader about to be deleted.
    SetBuiltinResourceHooks(nullptr);
    // This shader belongs to the hook object and is not in made, so it is deleted separately.
    if (Shader* error = errorShader.GetShader())
        DeleteObject(error);
    Shader::CleanupErrorShader();
    CleanupBuiltinTextures();
    // GL errors fail the run even when the pixels matched; the PNG is already written by then.
    const int glErrors = gfxdemo::StopDevice(device);
    if (glErrors != 0)
    {
        fprintf(stderr, "%d GL errors\n", glErrors);
        ok = false;
    }
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    if (argc == 3 && strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    // Draw reads argv[2] without a test of its own, so FILE has to be there when it is called.
    if (argc >= 3 && strcmp(argv[1], "draw") == 0)
        return Draw(argc, argv);
    return Usage();
}
