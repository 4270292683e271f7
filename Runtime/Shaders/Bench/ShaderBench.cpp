// Scan and parse, and parse and build on the recording device, of one
// shader text of 200 lines and about 8 KB (a GLSL subshader of two passes
// with programs for both GLES levels, a fixed-function subshader of two
// passes), against reading the same bytes from a file the system has cached.
// Goals: the parse within 10x the read, parse and build within 25x. The
// recording device is a GLES 3 one whose GLSL programs are stand-ins: the
// build is measured, not the GL driver's compiler.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include "Bench/BenchMain.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/ShaderKit/ParsedShader.h"
#include "Runtime/Shaders/ShaderKit/ParserShader.h"
#include "Runtime/Shaders/ShaderKit/ShaderBuild.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"

namespace
{
// A raw string: quotes, line ends and the // remarks inside it are all part of the measured text,
// so editing a remark changes the byte count as well. The text must not contain the closing
// sequence of the literal. Both subshaders have to stay, since BM_ParseAndBuild expects exactly
// two. The text spans 200 lines, a number that SetUp and Report print as fixed text, so adding a
// line means changing both of those by hand.
const char kShaderText[] = R"shader(// A shader of the size and mix the benchmark parses and builds: a GLSL subshader of two passes with programs for
// both GLES levels, then a fixed-function subshader of two passes with texture stages, lighting, fog and stencil.
Shader "Bench/Mixed" {
  Properties {
    _Color ("Main Color (tints the base texture in every pass)", Color) = (1, 1, 1, 1)
    _SpecColor ("Specular Color (fixed-function subshader only)", Color) = (0.5, 0.5, 0.5, 1)
    _Emission ("Emissive Color (added after the lighting)", Color) = (0, 0, 0, 0)
    _Shininess ("Shininess (specular exponent, 0.01 to 1)", Range (0.01, 1)) = 0.7
    _Cutoff ("Alpha cutoff (fragments below it are discarded)", Range (0, 1)) = 0.5
    _Offset ("Depth offset (polygon offset factor)", Float) = 0
    _Tiling ("Tiling of the base texture (xy scale, zw offset)", Vector) = (1, 1, 0, 0)
    _MainTex ("Base (RGB) Transparency (A) sampled with the tiling", 2D) = "white" {}
    _DetailTex ("Detail (RGB) multiplied over the base pass", 2D) = "gray" {}
    _BumpMap ("Normal map (unused by these passes, kept for tools)", 2D) = "bump" {}
  }
  SubShader {
    Tags { "Queue" = "AlphaTest" "RenderType" = "TransparentCutout" "IgnoreProjector" = "True" }
    LOD 300 // the GLSL subshader, for capable devices
    Pass {
      Name "BASE" // UsePass finds it as Bench/Mixed/BASE
      Tags { "LightMode" = "Vertex" }
      Cull Back // back faces culled for the cutout pass
      ZWrite On // depth written: cutouts sort like opaque geometry
      ZTest LEqual // the default depth test, spelled out
      Offset [_Offset], 0 // the factor from the material, no units
      Blend SrcAlpha OneMinusSrcAlpha // edges of the cutout blend over what is behind
      ColorMask RGB // the destination alpha is left alone
      Program "vp" {
        SubProgram "gles " {
          Keywords { "FOG_OFF" }
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp; // model-view-projection of the draw
uniform highp mat4 _Object2World; // object to world, for the normal
uniform highp vec4 _Tiling; // xy scale, zw offset of the base
varying highp vec2 texcoordMainTexture;
varying lowp vec3 vertexLightingTerm;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  texcoordMainTexture = _glesMultiTexCoord0.xy * _Tiling.xy + _Tiling.zw;
  highp vec3 worldSpaceNormal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vertexLightingTerm = vec3(max(0.0, dot(worldSpaceNormal, vec3(0.0, 0.0, -1.0))));
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex; // the base texture, unit 0
uniform lowp vec4 _Color; // the tint, linear when the project is
uniform lowp float _Cutoff; // alpha below it is discarded
varying highp vec2 texcoordMainTexture;
varying lowp vec3 vertexLightingTerm;
void main() {
  lowp vec4 baseColor = texture2D(_MainTex, texcoordMainTexture) * _Color;
  if (baseColor.a < _Cutoff) discard;
  gl_FragColor = vec4(baseColor.rgb * vertexLightingTerm, baseColor.a);
}
#endif
"
        }
        SubProgram "gles3 " {
          Keywords { "FOG_OFF" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp; // model-view-projection of the draw
uniform highp mat4 _Object2World; // object to world, for the normal
uniform highp vec4 _Tiling; // xy scale, zw offset of the base
out highp vec2 texcoordMainTexture;
out lowp vec3 vertexLightingTerm;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  texcoordMainTexture = _glesMultiTexCoord0.xy * _Tiling.xy + _Tiling.zw;
  highp vec3 worldSpaceNormal = normalize((_Object2World * vec4(_glesNormal, 0.0)).xyz);
  vertexLightingTerm = vec3(max(0.0, dot(worldSpaceNormal, vec3(0.0, 0.0, -1.0))));
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex; // the base texture, unit 0
uniform lowp vec4 _Color; // the tint, linear when the project is
uniform lowp float _Cutoff; // alpha below it is discarded
in highp vec2 texcoordMainTexture;
in lowp vec3 vertexLightingTerm;
out lowp vec4 _glesFragColor;
void main() {
  lowp vec4 baseColor = texture(_MainTex, texcoordMainTexture) * _Color;
  if (baseColor.a < _Cutoff) discard;
  _glesFragColor = vec4(baseColor.rgb * vertexLightingTerm, baseColor.a);
}
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
    Pass {
      Name "DETAIL" // UsePass finds it as Bench/Mixed/DETAIL
      Tags { "LightMode" = "Vertex" }
      ZWrite Off // detail passes never write depth
      Blend DstColor SrcColor // a 2x multiply of the detail over the base
      Program "vp" {
        SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp; // model-view-projection of the draw
varying highp vec2 texcoordMainTexture;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; texcoordMainTexture = _glesMultiTexCoord0.xy * 4.0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _DetailTex; // the detail texture, unit 0 of its pass
varying highp vec2 texcoordMainTexture;
void main() { gl_FragColor = texture2D(_DetailTex, texcoordMainTexture); }
#endif
"
        }
        SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp; // model-view-projection of the draw
out highp vec2 texcoordMainTexture;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; texcoordMainTexture = _glesMultiTexCoord0.xy * 4.0; }
#endif
#ifdef FRAGMENT
uniform sampler2D _DetailTex; // the detail texture, unit 0 of its pass
in highp vec2 texcoordMainTexture;
out lowp vec4 _glesFragColor;
void main() { _glesFragColor = texture(_DetailTex, texcoordMainTexture); }
#endif
"
        }
      }
      Program "fp" {
        SubProgram "gles " { "!!GLES" }
        SubProgram "gles3 " { "!!GLES3" }
      }
    }
  }
  SubShader {
    Tags { "Queue" = "AlphaTest" "RenderType" = "TransparentCutout" }
    LOD 100 // the fixed-function subshader, the fallback within the shader
    Pass {
      Name "BASE" // UsePass finds it as Bench/Mixed/BASE
      Tags { "LightMode" = "Vertex" }
      AlphaTest Greater [_Cutoff] // the cutout without a program
      Material {
        Diffuse [_Color]
        Ambient [_Color]
        Shininess [_Shininess]
        Specular [_SpecColor]
        Emission [_Emission]
      }
      Lighting On // vertex lighting of the fixed-function path
      SeparateSpecular On // specular added after the texture stages
      Fog { Mode Linear Range 10, 100 Color (0.5, 0.5, 0.5, 1) }
      BindChannels {
        Bind "Vertex", vertex // positions as they are
        Bind "Normal", normal // normals for the vertex lighting
        Bind "TexCoord", texcoord0 // the first uv set for both stages
      }
      SetTexture [_MainTex] {
        constantColor [_Color] // the tint as the stage constant
        Combine texture * primary DOUBLE, texture * constant // lit base, tinted alpha
      }
      SetTexture [_MainTex] {
        Combine previous * constant, previous // the tint again, alpha kept
      }
    }
    Pass {
      Name "DETAIL" // UsePass finds it as Bench/Mixed/DETAIL
      ZWrite Off // detail passes never write depth
      Blend DstColor SrcColor // a 2x multiply of the detail over the base
      Stencil {
        Ref 1 // marks the pixels the detail touched
        Comp Always // every fragment passes the stencil test
        Pass Replace // and writes the reference
      }
      SetTexture [_DetailTex] {
        Matrix [_DetailMatrix] // the detail transform, set by scripts
        Combine texture // the detail alone
      }
      SetTexture [_DetailTex] {
        ConstantColor (0.5, 0.5, 0.5, 0.5) // the lerp weight
        Combine previous lerp (constant) texture // half of each
      }
    }
  }
  Fallback Off
}
)shader";
// sizeof counts the terminating zero of the literal, which is not shader text, hence the minus
// one: for "ab" it gives 3, and the length is 2. The file written by SetUp, the read buffer and
// both parse benchmarks use this one length, so the ratios compare work on the same bytes.
constexpr size_t kShaderLength = sizeof(kShaderText) - 1;

// Owns the device for the whole run. SetGfxDevice is handed only the raw pointer, so this must
// outlive the time it is installed; TearDown resets it last for that reason.
std::unique_ptr<RecordingGfxDevice> s_Device;
// The device that was installed before SetUp, or null if there was none. Not owned here; TearDown
// puts it back.
GfxDevice* s_PreviousDevice = nullptr;
// Set by SetUp, read by BM_ReadCachedFile and removed by TearDown.
EngineString s_Path;

// The denominator of both ratios: one iteration reads the whole file that SetUp wrote. A change
// that makes this read slower or faster moves both ratios, even when the parser is unchanged.
void BM_ReadCachedFile(benchmark::State& state)
{
    // Allocated once outside the loop, so that the timing holds the file read and not the
    // allocation or the zero fill of the vector.
    std::vector<char> buffer(kShaderLength);
    for (auto _ : state)
    {
        // SkipWithError marks the run as failed and does not leave the function, so the line after
        // it still runs in this iteration.
        if (!ReadFileIntoBuffer(s_Path, buffer.data(), SInt32(buffer.size())))
            state.SkipWithError("the file could not be read");
        // Makes the buffer's address count as used, so that the optimiser cannot treat the result
        // of the read as dead.
        benchmark::DoNotOptimize(buffer.data());
    }
}
// The benchmark is registered under its function name, and Report looks it up by that name as a
// string. Renaming the function means changing the strings in Report too.
BENCHMARK(BM_ReadCachedFile)->Unit(benchmark::kMicrosecond);

// Measures the text to parse tree step alone. Nothing is built from the tree, so the difference to
// BM_ParseAndBuild is roughly the cost of the build.
void BM_ScanAndParse(benchmark::State& state)
{
    // Read before the loop, so that the query is not part of the measured time.
    const int renderer = s_Device->GetRenderer();
    for (auto _ : state)
    {
        // A new list in each iteration: HasErrors then speaks of this parse alone, and no
        // iteration pays for messages gathered by an earlier one.
        ShaderErrors errors;
        // The unique_ptr takes ownership of the returned tree and frees it at the end of the
        // iteration. The time therefore includes destroying the tree, and memory does not grow
        // with the iteration count.
        std::unique_ptr<ShaderKit::ParserShader> tree(
            ShaderKit::ParseShaderSource(kShaderText, kShaderLength, renderer, errors));
        // Both tests are needed: a tree can come back together with reported errors, and timing a
        // parse that went wrong would give a meaningless ratio.
        if (tree == nullptr || errors.HasErrors())
            state.SkipWithError("the text did not parse");
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_ScanAndParse)->Unit(benchmark::kMicrosecond);

// Measures the full way from text to built shader. ParseShader starts from the text again, so this
// time contains the parse as well; it is not the build alone. Two objects come back, the shader as
// the result and the parse tree through parsed, and both are freed within the iteration.
void BM_ParseAndBuild(benchmark::State& state)
{
    const int renderer = s_Device->GetRenderer();
    for (auto _ : state)
    {
        ShaderErrors errors;
        ShaderDependencyList dependencies;
        // Starts as null so that the delete below does nothing if the call leaves it unset.
        ShaderKit::ParserShader* parsed = nullptr;
        ShaderKit::ParsedShader* shader = ShaderKit::ParseShader(kShaderText, kShaderLength, dependencies, false,
                                                                 parsed, errors, renderer, nullptr);
        // The tree is deleted here with plain delete, unlike the shader, which goes back through
        // the engine's allocator under its label.
        delete parsed;
        // The text has two subshaders, the GLSL one (LOD 300) and the fixed-function one (LOD
        // 100). If one were dropped, the build would do less work and the ratio would look better
        // than it is, so any other count fails the run.
        if (shader == nullptr || shader->GetSubShaderCount() != 2)
            state.SkipWithError("the shader was not built with both subshaders");
        benchmark::DoNotOptimize(shader);
        VELMO_DELETE(shader, kMemShader); // made under the shader label, as the asset frees it
        // Empties the device's record of calls, so that it does not grow with the iteration count.
        // It comes after the deletion, so that calls the deletion may record are dropped too.
        s_Device->ClearCalls();
    }
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMicrosecond);

// The device is configured before it is installed, and installed before the shader kit is
// initialised. The file comes last; if it cannot be written the set-up reports failure, since
// there would be no baseline to compare with.
bool SetUp()
{
    // GLES 3 with stand-in programs: the build's own work, no GL.
    s_Device = std::make_unique<RecordingGfxDevice>();
    s_Device->SetRenderer(11);
    s_Device->UseStandInPrograms();
    // GetGfxDevice yields a reference, which cannot express "none", hence the test first. This
    // must run before SetGfxDevice, or the benchmark would remember its own device as the previous
    // one.
    s_PreviousDevice = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(s_Device.get());
    ShaderKit::InitShaderKit();
    // The process id keeps two runs at the same time from sharing a file: process 4711 uses
    // velmo-shader-bench-4711.shader.
    s_Path = (std::filesystem::temp_directory_path() / ("velmo-shader-bench-" + std::to_string(getpid()) + ".shader"))
                 .string();
    // Writes the text without its terminating zero, so the file is exactly as long as the buffer
    // that BM_ReadCachedFile fills.
    if (!WriteBytesToFile(kShaderText, SInt32(kShaderLength), s_Path))
        return false;
    std::printf("shader text: %d lines, %d bytes\n", 200, int(kShaderLength));
    return true;
}

// Each ratio names the measured benchmark first and the baseline second. With a parse of 40
// microseconds and a read of 5, the first ratio is 8 and meets its goal of 10.
void Report(const RatioReporter& reporter)
{
    std::printf("Ratios (one 200-line shader text against reading its bytes from a cached file):\n");
    bench::PrintRatio(reporter, "scan + parse / cached read (goal <= 10)", "BM_ScanAndParse", "BM_ReadCachedFile");
    bench::PrintRatio(reporter, "parse + build on the recording device / cached read (goal <= 25)",
                      "BM_ParseAndBuild", "BM_ReadCachedFile");
}

// Undoes SetUp. The previous device is installed again before the recording one is destroyed, so
// that the global device never points to a destroyed object.
void TearDown()
{
    // With an error code argument, remove reports a failure there instead of throwing, so a file
    // that cannot be removed does not stop the device from being restored.
    std::error_code ignored;
    std::filesystem::remove(s_Path.c_str(), ignored);
    SetGfxDevice(s_PreviousDevice);
    s_Device.reset();
}

// Its initialiser runs during static initialisation and hands the three hooks over before main
// starts; the value itself is not read here.
const bool s_Registered = bench::Register({.setUp = SetUp, .report = Report, .tearDown = TearDown});
} // namespace
