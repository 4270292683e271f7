#pragma once
// Test support of the procedural textures, materials, queue and linking.
//
// ProceduralTest (ProceduralGLTest on the real device): the engine's classes with the texture, shader and
// procedural ones (procedural materials enabled once per process), the
// recording device, and the queue's worker stopped, so that a test runs the
// worker's work on its own thread (Queue().RunWorkerPass()) and integrates
// with Queue().Update(0). Objects made through Make / MakeTexture /
// MakeMaterial are destroyed in TearDown; the queue is empty again then.
//
//     TEST_F(MyTest, Generates)
//     {
//         ProceduralTexture& texture = MakeTexture(kSolidOutput);
//         ProceduralMaterial& material = MakeMaterial({&texture});
//         Queue().RunWorkerPass();
//         Queue().Update(0);
//         EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadGenerated);
//     }
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/Procedural/Procedural.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Shaders/Procedural/PackSubstances.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralRegistration.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace proceduraltest
{
// Two graphs of one package; identifiers are unique across it.
// "Bricks": $time (1), $randomseed (2), tint (3), $outputsize (4);
//   outputs: solid 2x1 of tint (10), checker 4x4 (11), noise 8x8 (12), a
//   grey solid with alpha 0.5 (13).
// "Tiles": tint (20); output: solid 2x2 of tint (30).
inline const char* kPackage = R"({"graphs": [
  {"name": "Bricks", "inputs": [
     {"id": 1, "name": "$time", "type": "float", "value": [0], "min": 0, "max": 100000},
     {"id": 2, "name": "$randomseed", "type": "int", "value": [7]},
     {"id": 3, "name": "tint", "type": "float4", "value": [1, 0, 0, 1], "min": 0, "max": 1},
     {"id": 4, "name": "$outputsize", "type": "int2", "value": [3, 3]}],
   "outputs": [
     {"id": 10, "generator": "solid", "size": [1, 0], "color": {"input": 3}},
     {"id": 11, "generator": "checker", "size": [2, 2], "cell": 2, "colorA": [1, 0, 0, 1], "colorB": [0, 0, 1, 0.5]},
     {"id": 12, "generator": "noise", "size": [3, 3], "seed": {"input": 2}},
     {"id": 13, "generator": "solid", "size": [1, 1], "color": [0.25, 0.25, 0.25, 0.5]}]},
  {"name": "Tiles", "inputs": [
     {"id": 20, "name": "tint", "type": "float4", "value": [0, 1, 0, 1], "min": 0, "max": 1}],
   "outputs": [
     {"id": 30, "generator": "solid", "size": [1, 1], "color": {"input": 20}}]}]})";

constexpr UInt32 kSolidOutput = 10, kCheckerOutput = 11, kNoiseOutput = 12, kGreyOutput = 13, kTilesOutput = 30;

// The Bricks inputs as a material describes them (package identifiers known).
inline std::vector<SubstanceInput> BricksInputs()
{
    auto input = [](const char* name, SInt32 internalType, UInt32 identifier, UInt32 index,
                    std::initializer_list<float> value) {
        SubstanceInput made;
        made.name = name;
        made.internalType = internalType;
        made.internalIdentifier = identifier;
        made.internalIndex = index;
        std::copy(value.begin(), value.end(), made.value.scalar);
        return made;
    };
    return {input("$time", 0, 1, 0, {0}), input("$randomseed", 4, 2, 1, {7}), input("tint", 3, 3, 2, {1, 0, 0, 1}),
            input("$outputsize", 8, 4, 3, {3, 3})};
}

inline SubstanceInput TilesTint()
{
    SubstanceInput tint;
    tint.name = "tint";
    tint.internalType = 3;
    tint.internalIdentifier = 20;
    const float green[4] = {0, 1, 0, 1};
    std::copy(green, green + 4, tint.value.scalar);
    return tint;
}

// Enables procedural materials before the classes are registered.
inline void DeclareProceduralTestClasses()
{
    DeclareTexturesClasses();
    DeclareShadersClasses();
    EnableProceduralMaterials();
}
inline void EnsureProceduralRuntime() { scenetest::EnsureModuleRuntime<&DeclareProceduralTestClasses>(); }

// The kit's own render of one package output of a graph pushed alone (level 0
// then the mips), the reference the engine's textures are compared with.
inline std::vector<UInt8> KitRender(const std::string& package, UInt32 output, int& width, int& height)
{
    using namespace procedural;
    std::vector<UInt8> pixels;
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    RenderContext* renderContext = nullptr;
    RenderHandle* render = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    RenderedOutput rendered{};
    if (LinkerCreateContext(&context, kLinkerVersion, 19) == kOk && LinkerCreateHandle(&linker, context) == kOk &&
        substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()) == kOk &&
        substanceLinkerHandleLink(linker, &bytes, &size) == kOk && RenderContextCreate(&renderContext) == kOk &&
        substanceHandleInit(&render, renderContext, bytes, size, nullptr) == kOk &&
        RenderHandleCompute(render) == kOk &&
        RenderHandleGetOutput(render, output, &rendered) == kOk)
    {
        pixels.assign(rendered.pixels, rendered.pixels + rendered.size);
        width = rendered.width;
        height = rendered.height;
    }
    if (render != nullptr)
        RenderHandleRelease(render);
    if (renderContext != nullptr)
        RenderContextRelease(renderContext);
    if (linker != nullptr)
        LinkerReleaseHandle(linker);
    if (context != nullptr)
        LinkerReleaseContext(context);
    return pixels;
}

// The fixture over a texture test base (recording device or the real one).
template<class Base>
class ProceduralFixture : public Base
{
public:
    ProceduralGenerationQueue& Queue() { return *GetProceduralGenerationQueue(); }

    SubstanceArchive& MakePackage(const std::string& json = kPackage)
    {
        SubstanceArchive& package = this->template Make<SubstanceArchive>();
        package.SetData(json.data(), json.size());
        return package;
    }
    // A texture showing a package output, rendered as RGBA32 (Format 1), its
    // alpha from the output's own alpha (by default alpha is the first channel).
    ProceduralTexture& MakeTexture(UInt32 packageOutput, SInt32 format = 1)
    {
        ProceduralTexture& texture = this->template Make<ProceduralTexture>();
        texture.SetSubstanceTextureUID(UInt64(packageOutput) << 32);
        texture.SetFormat(format);
        texture.SetAlphaSourceIsGrayscale(false);
        return texture;
    }
    // A material over the package's prototype with the textures and inputs,
    // loaded as a file would load it (PostLoad 0: references, queueing by behaviour).
    ProceduralMaterial& MakeMaterial(SubstanceArchive* package, const char* prototype,
                                     const std::vector<ProceduralTexture*>& textures,
                                     const std::vector<SubstanceInput>& inputs, UInt32 flags = 0,
                                     SInt32 behavior = kProceduralLoadLinkAndGenerate)
    {
        ProceduralMaterial& material = this->template Make<ProceduralMaterial>();
        material.SetPackageReference(package);
        material.SetPrototypeName(prototype);
        for (ProceduralTexture* texture : textures)
            material.GetTextureReferences().push_back(texture);
        material.GetInputs() = inputs;
        material.SetFlags(flags);
        material.SetLoadingBehavior(behavior);
        material.PostLoad(0);
        return material;
    }
    // Links and renders what is queued, then integrates it.
    void GenerateNow()
    {
        Queue().RunWorkerPass();
        Queue().Update(0);
    }

protected:
    void SetUp() override
    {
        EnsureProceduralRuntime();
        Base::SetUp();
        Queue().StopWorker();
    }
    void TearDown() override
    {
        this->DestroyAll();
        Queue().StopWorker();
        Queue().Update(1);
        Base::TearDown();
    }
};

typedef ProceduralFixture<texturetest::TextureTest> ProceduralTest;
typedef ProceduralFixture<texturetest::TextureGLTest> ProceduralGLTest;

// Every call of the recorded device's name whose first argument is the texture's ID.
inline std::vector<std::string> CallsFor(RecordingGfxDevice& device, const char* name, const Texture& texture)
{
    std::vector<std::string> out;
    const std::string prefix = std::to_string(texture.GetTextureID());
    for (const RecordedCall& call : device.GetCalls())
        if (call.name == name && (call.arguments == prefix || call.arguments.rfind(prefix + ",", 0) == 0))
            out.push_back(call.arguments);
    return out;
}
} // namespace proceduraltest
