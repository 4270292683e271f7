#pragma once
// The kit's private records: graphs as read from packages and linked data,
// their JSON forms, and the generators that draw their outputs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/Procedural/Procedural.h"

namespace procedural
{
enum Generator : int { kGeneratorSolid, kGeneratorChecker, kGeneratorNoise, kGeneratorHue };
// Generator parameters by slot; each generator reads its own few.
enum ParamSlot : int { kParamSize, kParamColorA, kParamColorB, kParamCell, kParamSeed, kParamTime, kParamPeriod, kParamSlots };

constexpr int kMaxSizeLog2 = 12;

// A literal (doubles: constant inputs are 32-bit integers) or an input's value.
struct Param
{
    uint32_t input = 0;  // 0: the literal
    std::array<double, 4> literal{};
};
struct InputDecl
{
    uint32_t id = 0;
    std::string name;
    int type = kInputFloat;
    std::array<float, 4> value{};
    float minimum = 0, maximum = 0;
};
struct OutputDecl
{
    uint32_t id = 0;
    int generator = kGeneratorSolid;
    Param params[kParamSlots];
};
struct ShuffledDecl
{
    uint32_t id = 0;
    int mipmaps = 0;
    ShuffleRecord record{};
};
struct Graph
{
    std::string name;
    std::vector<InputDecl> inputs;
    std::vector<OutputDecl> outputs;
    std::vector<ShuffledDecl> shuffled;  // linked data only
};

// Components of an input type; 0 for types that take no value.
int InputComponents(int type);
bool IsIntegerInput(int type);
// Saturating: NaN gives 0.
int32_t ToInt32(double value);

// {"graphs": [graph...]}; identifiers are unique across the package.
int ReadPackage(const char* text, size_t size, std::vector<Graph>& graphs);
// {"linked": graph}, with its shuffled outputs.
int ReadLinked(const char* text, size_t size, Graph& graph);
std::string WriteLinked(const Graph& graph);

// A drawn image: level 0 then its mip levels, RGBA8.
struct Image
{
    int width = 0, height = 0, mipCount = 0;
    std::vector<uint8_t> pixels;
};
int FullMipCount(int width, int height);
// Appends levels to a one-level image until it holds mipCount levels, each a
// box filter of the level above.
void BuildMips(Image& image, int mipCount);
// Level 0 of a generator output, its parameters read through values.
int DrawOutput(const Graph& graph, const OutputDecl& output, Image& image);
// Level 0 of a shuffled output from its drawn sources (in graph.outputs order).
int DrawShuffled(const Graph& graph, const std::vector<Image>& sources, const ShuffledDecl& shuffled, Image& image);
// The noise generator's value for a pixel.
uint8_t NoiseValue(uint32_t x, uint32_t y, uint32_t seed);
} // namespace procedural
