/*
 * Reads packages and linked data from JSON into Graph values, writes a Graph back as linked JSON,
 * and draws its outputs into RGBA8 images. Both readers share one strict parser that refuses
 * unknown keys, repeated identifiers and references to undeclared inputs or outputs, so later code
 * can rely on a graph that was read. WriteLinked emits the shape ReadLinked accepts, and the two
 * must change together. For drawing, DrawOutput fills level 0 of each generator output,
 * DrawShuffled combines channels of those finished images, and BuildMips appends the smaller
 * levels. Values that come from inputs can change after reading, so DrawOutput checks them again.
 */
#include "Platform/Procedural/ProceduralGraph.h"
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace procedural
{
namespace
{
using Value = rapidjson::Value;

struct TypeName
{
    const char* name;
    int type;
};
// ReadInput maps name to type and WriteLinked maps type to name through this one table. A type
// absent here would leave WriteLinked with a "type" key and no value after it.
constexpr TypeName kTypeNames[] = {
    {"float", kInputFloat}, {"float2", kInputFloat2}, {"float3", kInputFloat3}, {"float4", kInputFloat4},
    {"int", kInputInt},     {"image", kInputImage},   {"int2", kInputInt2},     {"int3", kInputInt3},
    {"int4", kInputInt4},
};

// Ties a JSON key to the slot of OutputDecl::params that it fills. Generators may use different
// keys for one slot, as solid's "color" and checker's "colorA" do.
struct ParamName
{
    const char* key;
    ParamSlot slot;
};
struct GeneratorInfo
{
    const char* name;
    std::vector<ParamName> params;  // besides "size"
};
// OutputDecl::generator is an index into this table, and DrawOutput compares it with the
// kGenerator constants, so the order here must match those constants.
const GeneratorInfo kGenerators[] = {
    {"solid", {{"color", kParamColorA}}},
    {"checker", {{"cell", kParamCell}, {"colorA", kParamColorA}, {"colorB", kParamColorB}}},
    {"noise", {{"seed", kParamSeed}}},
    {"hue", {{"time", kParamTime}, {"period", kParamPeriod}}},
};

// Defaults: 256 x 256, opaque black and white cells of 8 pixels, seed 0, a period of 1 s.
void SetDefaults(OutputDecl& output)
{
    // Sizes are base-2 exponents: 8 gives 1 << 8 = 256 pixels a side.
    output.params[kParamSize].literal = {8, 8, 0, 0};
    output.params[kParamColorA].literal = {0, 0, 0, 1};
    output.params[kParamColorB].literal = {1, 1, 1, 1};
    output.params[kParamCell].literal = {8, 0, 0, 0};
    output.params[kParamPeriod].literal = {1, 0, 0, 0};
}

bool ReadIdentifier(const Value& v, uint32_t& id)
{
    // Zero is refused because a Param whose input is 0 means "use the literal"; an input numbered
    // 0 could not be told from that.
    if (!v.IsUint() || v.GetUint() == 0)
        return false;
    id = v.GetUint();
    return true;
}

// Finite numbers within float range, as the inputs hold them.
bool ReadFloat(const Value& v, float& out)
{
    if (!v.IsNumber())
        return false;
    // The range is tested on the double, before the cast, since casting a double beyond float
    // range is undefined. A NaN fails both comparisons and is refused, as is 1e39.
    const double d = v.GetDouble();
    if (std::fabs(d) <= FLT_MAX)
    {
        out = static_cast<float>(d);
        return true;
    }
    // The reader's normal precision may land a written FLT_MAX an ulp above
    // it; what still rounds to FLT_MAX is FLT_MAX.
    if (std::fabs(d) < double(FLT_MAX) * (1.0 + 0x1p-24))
    {
        out = d < 0 ? -FLT_MAX : FLT_MAX;
        return true;
    }
    return false;
}

// Checks and converts one document. Use a new Reader for each document, because the identifiers it
// has seen pile up in ids. After an error the graph being filled is half read and must be dropped.
class Reader
{
public:
    // Set for linked data, where the "shuffled" list is allowed; in a package that key is
    // malformed.
    bool linked = false;
    // Identifiers claimed so far. Inputs, outputs and shuffled outputs share this one set, across
    // all graphs read by the same Reader, so an input and an output cannot have the same number.
    std::set<uint32_t> ids;

    int ReadGraph(const Value& v, Graph& graph)
    {
        if (!v.IsObject())
            return kErrorMalformedPackage;
        // Unknown keys are refused first, so a misspelt "ouputs" is an error and not a silently
        // missing list.
        for (auto& m : v.GetObject())
        {
            std::string key = m.name.GetString();
            if (key != "name" && key != "inputs" && key != "outputs" && !(linked && key == "shuffled"))
                return kErrorMalformedPackage;
        }
        if (auto it = v.FindMember("name"); it != v.MemberEnd())
        {
            if (!it->value.IsString())
                return kErrorMalformedPackage;
            graph.name.assign(it->value.GetString(), it->value.GetStringLength());
        }
        // Each list is optional; read reads one element into the list's new entry.
        auto readList = [&](const char* name, auto& list, auto read) -> int {
            auto it = v.FindMember(name);
            if (it == v.MemberEnd())
                return kOk;
            if (!it->value.IsArray())
                return kErrorMalformedPackage;
            // The new entry is appended before it is read, so a failed read leaves a partial last
            // element in the list.
            for (auto& e : it->value.GetArray())
                if (int r = read(e, list.emplace_back()))
                    return r;
            return kOk;
        };
        // The order matters: ReadParam looks up bound inputs in graph.inputs, and ReadShuffled
        // looks up sources in graph.outputs, so each list must be complete before the next one is
        // read. The order of the keys in the JSON does not matter.
        if (int r = readList("inputs", graph.inputs, [&](const Value& e, auto& in) { return ReadInput(e, in); }))
            return r;
        if (int r = readList("outputs", graph.outputs,
                             [&](const Value& e, auto& out) { return ReadOutput(e, graph, out); }))
            return r;
        if (int r = readList("shuffled", graph.shuffled,
                             [&](const Value& e, auto& out) { return ReadShuffled(e, graph, out); }))
            return r;
        return kOk;
    }

private:
    int Claim(uint32_t id) { return ids.insert(id).second ? kOk : kErrorMalformedPackage; }

    int ReadInput(const Value& v, InputDecl& input)
    {
        if (!v.IsObject())
            return kErrorMalformedPackage;
        // Without "min" and "max" the whole float range is allowed.
        input.minimum = -FLT_MAX;
        input.maximum = FLT_MAX;
        bool hasId = false, hasType = false;
        // Only remembered in the loop: how many components are allowed depends on "type", which
        // may come after "value" in the object.
        const Value* value = nullptr;
        for (auto& m : v.GetObject())
        {
            std::string key = m.name.GetString();
            if (key == "id")
            {
                if (!ReadIdentifier(m.value, input.id))
                    return kErrorMalformedPackage;
                hasId = true;
            }
            else if (key == "name" && m.value.IsString())
                input.name.assign(m.value.GetString(), m.value.GetStringLength());
            else if (key == "type" && m.value.IsString())
            {
                for (auto& t : kTypeNames)
                    if (std::strcmp(t.name, m.value.GetString()) == 0)
                    {
                        input.type = t.type;
                        hasType = true;
                    }
                if (!hasType)
                    return kErrorMalformedPackage;
            }
            else if (key == "value")
                value = &m.value;
            else if (key == "min")
            {
                if (!ReadFloat(m.value, input.minimum))
                    return kErrorOutOfRange;
            }
            else if (key == "max")
            {
                if (!ReadFloat(m.value, input.maximum))
                    return kErrorOutOfRange;
            }
            else
                return kErrorMalformedPackage;
        }
        if (!hasId || !hasType || input.minimum > input.maximum)
            return kErrorMalformedPackage;
        const int count = InputComponents(input.type);
        if (value)
        {
            // Fewer components than the type has are accepted, more are not. An image input has a
            // count of 0, so only an empty array passes.
            if (!value->IsArray() || value->Size() > static_cast<unsigned>(count))
                return kErrorMalformedPackage;
            for (unsigned i = 0; i < value->Size(); ++i)
                if (!ReadFloat((*value)[i], input.value[i]))
                    return kErrorOutOfRange;
        }
        for (int i = 0; i < count; ++i)
        {
            // Truncation comes before the limit check, as the truncated number is what is kept:
            // 2.7 in an int input with a maximum of 2 becomes 2 and is accepted.
            if (IsIntegerInput(input.type))
                input.value[i] = static_cast<float>(ToInt32(input.value[i]));
            if (input.value[i] < input.minimum || input.value[i] > input.maximum)
                return kErrorOutOfRange;
        }
        // Claimed last, so an identifier enters the set only once its input has passed every other
        // check.
        return Claim(input.id);
    }

    // Reads either a binding, {"input": id}, or a literal, given as one number or an array of one
    // to four. The param must already hold its defaults, since components the JSON leaves out keep
    // them: "size": 9 over the default {8, 8} gives 512 x 256.
    int ReadParam(const Value& v, const Graph& graph, ParamSlot slot, Param& param)
    {
        if (v.IsObject())
        {
            auto it = v.FindMember("input");
            if (v.MemberCount() != 1 || it == v.MemberEnd() || !ReadIdentifier(it->value, param.input))
                return kErrorMalformedPackage;
            // A binding must name an input of the same graph. Image inputs are refused because
            // they carry no numeric value to read.
            for (auto& input : graph.inputs)
                if (input.id == param.input)
                    return input.type == kInputImage ? kErrorMalformedPackage : kOk;
            return kErrorUnknownIdentifier;
        }
        // Work on a copy, so that param.literal changes only after all checks pass.
        std::array<double, 4> literal = param.literal;
        if (v.IsNumber())
            literal[0] = v.GetDouble();
        else if (v.IsArray() && v.Size() >= 1 && v.Size() <= 4)
        {
            for (unsigned i = 0; i < v.Size(); ++i)
            {
                if (!v[i].IsNumber())
                    return kErrorMalformedPackage;
                literal[i] = v[i].GetDouble();
            }
        }
        else
            return kErrorMalformedPackage;
        for (double d : literal)
            if (!std::isfinite(d))
                return kErrorOutOfRange;
        // Literals are checked now; values from inputs when drawn.
        if (slot == kParamSize)
            for (int i = 0; i < 2; ++i)
                if (literal[i] < 0 || literal[i] > kMaxSizeLog2 || literal[i] != std::floor(literal[i]))
                    return kErrorOutOfRange;
        // A cell below 1 would truncate to 0 and a period of 0 has no turns; DrawOutput divides by
        // both.
        if ((slot == kParamCell && literal[0] < 1) || (slot == kParamPeriod && literal[0] <= 0))
            return kErrorOutOfRange;
        param.literal = literal;
        return kOk;
    }

    int ReadOutput(const Value& v, const Graph& graph, OutputDecl& output)
    {
        if (!v.IsObject())
            return kErrorMalformedPackage;
        // Defaults go in before any key is read, so ReadParam overwrites just what the JSON gives.
        SetDefaults(output);
        auto id = v.FindMember("id");
        auto generator = v.FindMember("generator");
        if (id == v.MemberEnd() || !ReadIdentifier(id->value, output.id) || generator == v.MemberEnd() ||
            !generator->value.IsString())
            return kErrorMalformedPackage;
        // The generator is settled before the other keys, wherever it stands in the object,
        // because it decides which parameter keys are legal.
        const GeneratorInfo* info = nullptr;
        for (auto& g : kGenerators)
            if (std::strcmp(g.name, generator->value.GetString()) == 0)
                info = &g;
        if (!info)
            return kErrorUnknownGenerator;
        output.generator = static_cast<int>(info - kGenerators);
        for (auto& m : v.GetObject())
        {
            std::string key = m.name.GetString();
            if (key == "id" || key == "generator")
                continue;
            // "size" belongs to every generator and so is not in their tables. A key of another
            // generator, such as "seed" on a checker, stays at -1 and is malformed.
            int slot = key == "size" ? kParamSize : -1;
            for (auto& p : info->params)
                if (key == p.key)
                    slot = p.slot;
            if (slot < 0)
                return kErrorMalformedPackage;
            if (int r = ReadParam(m.value, graph, static_cast<ParamSlot>(slot), output.params[slot]))
                return r;
        }
        return Claim(output.id);
    }

    int ReadShuffled(const Value& v, const Graph& graph, ShuffledDecl& shuffled)
    {
        // Exactly four members, together with the four lookups below, leaves no room for an
        // unknown or repeated key.
        if (!v.IsObject() || v.MemberCount() != 4)
            return kErrorMalformedPackage;
        auto id = v.FindMember("id"), mipmaps = v.FindMember("mipmaps"), levels = v.FindMember("levels"),
             channels = v.FindMember("channels");
        if (id == v.MemberEnd() || !ReadIdentifier(id->value, shuffled.id) || mipmaps == v.MemberEnd() ||
            !mipmaps->value.IsInt() || levels == v.MemberEnd() || !levels->value.IsInt() ||
            channels == v.MemberEnd() || !channels->value.IsArray() || channels->value.Size() != 4)
            return kErrorMalformedPackage;
        shuffled.mipmaps = mipmaps->value.GetInt();
        shuffled.record.levelsFlag = levels->value.GetInt();
        // The largest side, 1 << kMaxSizeLog2, has kMaxSizeLog2 + 1 levels down to 1, which is
        // therefore the highest useful count. 0 is kept as the request for a full chain.
        if (shuffled.mipmaps < 0 || shuffled.mipmaps > kMaxSizeLog2 + 1 || shuffled.record.levelsFlag < 0 ||
            shuffled.record.levelsFlag > 1)
            return kErrorOutOfRange;
        for (int c = 0; c < 4; ++c)
        {
            const Value& e = channels->value[c];
            ShuffleChannel& channel = shuffled.record.channels[c];
            if (!e.IsArray() || e.Size() != 4 || !ReadIdentifier(e[0], channel.sourceOutput) || !e[1].IsInt() ||
                !ReadFloat(e[2], channel.firstLevel) || !ReadFloat(e[3], channel.secondLevel))
                return kErrorMalformedPackage;
            channel.sourceChannel = e[1].GetInt();
            if (channel.sourceChannel < 0 || channel.sourceChannel > 3)
                return kErrorOutOfRange;
            // All four channels need a source among the generator outputs. Shuffled outputs are
            // not searched, so one cannot be built from another.
            bool found = false;
            for (auto& output : graph.outputs)
                found |= output.id == channel.sourceOutput;
            if (!found)
                return kErrorUnknownIdentifier;
        }
        return Claim(shuffled.id);
    }
};

int Parse(rapidjson::Document& doc, const char* text, size_t size)
{
    if (!text)
        return kErrorInvalidArgument;
    // Linked data counts its closing zero byte in its size, so trailing zeros are dropped before
    // parsing. Empty text then fails as malformed.
    while (size > 0 && text[size - 1] == '\0')
        --size;
    // Normal precision: the packaged reader's full-precision path reads out of
    // bounds on long mantissas with tiny exponents (found by fuzzing); the
    // values end up as floats.
    doc.Parse<rapidjson::kParseDefaultFlags>(text, size);
    // The root holds a single member; the caller checks that it is the "graphs" or "linked" it
    // expects.
    return doc.HasParseError() || !doc.IsObject() || doc.MemberCount() != 1 ? kErrorMalformedPackage : kOk;
}

template <class Writer>
void WriteParam(Writer& w, const Param& param)
{
    if (param.input)
    {
        w.StartObject();
        w.Key("input");
        w.Uint(param.input);
        w.EndObject();
        return;
    }
    // All four components are written, defaults included, so the linked data does not depend on
    // the reader's defaults.
    w.StartArray();
    for (double d : param.literal)
        w.Double(d);
    w.EndArray();
}

// Gives one component of a parameter, taken from the bound input's current value when there is
// one. This is why setting an input changes the next drawing without touching the outputs.
float ParamValue(const Graph& graph, const Param& param, int component)
{
    if (!param.input)
        return static_cast<float>(param.literal[component]);
    for (auto& input : graph.inputs)
        if (input.id == param.input)
            return input.value[component];
    return 0;
}

uint8_t ToByte(float value)
{
    // Written as a negated test so that NaN gives 0 along with negative values. Between 0 and 1
    // the result is rounded: 0.5 gives 127.5 + 0.5 = 128.
    if (!(value > 0))
        return 0;
    return value >= 1 ? 255 : static_cast<uint8_t>(value * 255.0f + 0.5f);
}
} // namespace

int InputComponents(int type)
{
    switch (type)
    {
    case kInputFloat: case kInputInt: return 1;
    case kInputFloat2: case kInputInt2: return 2;
    case kInputFloat3: case kInputInt3: return 3;
    case kInputFloat4: case kInputInt4: return 4;
    // Image inputs and unknown types have no components, so loops over them do nothing.
    default: return 0;
    }
}

bool IsIntegerInput(int type)
{
    return type == kInputInt || type == kInputInt2 || type == kInputInt3 || type == kInputInt4;
}

// Truncates toward zero and saturates: -2.7 gives -2 and 3e9 gives 2147483647. The limits are
// tested first because casting a double that does not fit is undefined, as it is for NaN.
int32_t ToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

int ReadPackage(const char* text, size_t size, std::vector<Graph>& graphs)
{
    rapidjson::Document doc;
    if (int r = Parse(doc, text, size))
        return r;
    const Value& root = doc;
    auto it = root.FindMember("graphs");
    if (it == root.MemberEnd() || !it->value.IsArray())
        return kErrorMalformedPackage;
    // One Reader serves all the graphs, which makes identifiers unique across the whole package.
    Reader reader;
    std::vector<Graph> read;
    for (auto& e : it->value.GetArray())
        if (int r = reader.ReadGraph(e, read.emplace_back()))
            return r;
    // The caller's list is replaced only after every graph was read, so an error leaves it as it
    // was. An empty "graphs" array succeeds with an empty list.
    graphs = std::move(read);
    return kOk;
}

int ReadLinked(const char* text, size_t size, Graph& graph)
{
    rapidjson::Document doc;
    if (int r = Parse(doc, text, size))
        return r;
    const Value& root = doc;
    auto it = root.FindMember("linked");
    if (it == root.MemberEnd())
        return kErrorMalformedPackage;
    Reader reader;
    reader.linked = true;
    Graph read;
    if (int r = reader.ReadGraph(it->value, read))
        return r;
    graph = std::move(read);
    return kOk;
}

// Every key written here must be one that Reader accepts for that object, and a shuffled entry
// must have exactly its four. The returned text has no closing zero byte counted in its length.
std::string WriteLinked(const Graph& graph)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("linked");
    w.StartObject();
    w.Key("name");
    w.String(graph.name.c_str(), static_cast<rapidjson::SizeType>(graph.name.size()));
    w.Key("inputs");
    w.StartArray();
    for (auto& input : graph.inputs)
    {
        w.StartObject();
        w.Key("id");
        w.Uint(input.id);
        w.Key("name");
        w.String(input.name.c_str(), static_cast<rapidjson::SizeType>(input.name.size()));
        w.Key("type");
        for (auto& t : kTypeNames)
            if (t.type == input.type)
                w.String(t.name);
        w.Key("value");
        w.StartArray();
        for (int i = 0; i < InputComponents(input.type); ++i)
            w.Double(input.value[i]);
        w.EndArray();
        w.Key("min");
        // An unset limit is written as plus or minus FLT_MAX, and ReadFloat tolerates the slight
        // drift this number can pick up when parsed again.
        w.Double(input.minimum);
        w.Key("max");
        w.Double(input.maximum);
        w.EndObject();
    }
    w.EndArray();
    w.Key("outputs");
    w.StartArray();
    for (auto& output : graph.outputs)
    {
        const GeneratorInfo& info = kGenerators[output.generator];
        w.StartObject();
        w.Key("id");
        w.Uint(output.id);
        w.Key("generator");
        w.String(info.name);
        w.Key("size");
        WriteParam(w, output.params[kParamSize]);
        for (auto& p : info.params)
        {
            w.Key(p.key);
            WriteParam(w, output.params[p.slot]);
        }
        w.EndObject();
    }
    w.EndArray();
    w.Key("shuffled");
    w.StartArray();
    for (auto& shuffled : graph.shuffled)
    {
        w.StartObject();
        w.Key("id");
        w.Uint(shuffled.id);
        w.Key("mipmaps");
        w.Int(shuffled.mipmaps);
        w.Key("levels");
        w.Int(shuffled.record.levelsFlag);
        w.Key("channels");
        w.StartArray();
        for (auto& c : shuffled.record.channels)
        {
            w.StartArray();
            w.Uint(c.sourceOutput);
            w.Int(c.sourceChannel);
            w.Double(c.firstLevel);
            w.Double(c.secondLevel);
            w.EndArray();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

int FullMipCount(int width, int height)
{
    int count = 1;
    // Counts halvings of the longer side: 256 x 64 gives 9 levels, 256 down to 1.
    for (int size = width > height ? width : height; size > 1; size >>= 1)
        ++count;
    return count;
}

// Appends levels 1 to mipCount - 1 behind level 0, each averaged from the level above. On entry
// pixels must hold level 0 alone, with sides that are powers of two. The count is not capped: past
// 1 x 1 it would go on adding 1 x 1 copies, so pass a real count no higher than FullMipCount, not
// the 0 that asks for a full chain.
void BuildMips(Image& image, int mipCount)
{
    int w = image.width, h = image.height;
    // Byte offset of the level being averaged. Offsets are used and not pointers, since the resize
    // below may move the pixels.
    size_t above = 0;
    for (int level = 1; level < mipCount; ++level)
    {
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        // A side already at 1 is no longer halved, so the box shrinks with it: 4 x 1 averages
        // pairs (count 2), not blocks of four.
        const int fx = w > 1 ? 2 : 1, fy = h > 1 ? 2 : 1, count = fx * fy;
        const size_t at = image.pixels.size();
        image.pixels.resize(at + size_t(nw) * nh * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int dy = 0; dy < fy; ++dy)
                        for (int dx = 0; dx < fx; ++dx)
                            sum += image.pixels[above + (size_t(y * fy + dy) * w + x * fx + dx) * 4 + c];
                    // Adding half the count rounds to nearest: a sum of 6 over four pixels gives
                    // (6 + 2) / 4 = 2.
                    image.pixels[at + (size_t(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + count / 2) / count);
                }
        above = at;
        w = nw;
        h = nh;
    }
    image.mipCount = mipCount;
}

// A hash of position and seed with no stored state, so pixels can be drawn in any order and the
// same seed repeats the same picture. Products wrap modulo 2^32 and bind tighter than the xors.
// Changing a constant or shift changes every noise texture.
uint8_t NoiseValue(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    return static_cast<uint8_t>(h >> 24);
}

// Draws level 0 of one generator output with the current input values. The size is checked before
// the image is touched, but a bad cell or period is found after it was resized, so drop the image
// on any error.
int DrawOutput(const Graph& graph, const OutputDecl& output, Image& image)
{
    auto value = [&](ParamSlot slot, int component) { return ParamValue(graph, output.params[slot], component); };
    const float sw = value(kParamSize, 0), sh = value(kParamSize, 1);
    // Bound inputs can hold anything their own limits allow, hence the check here. The negated
    // form also refuses NaN. A fractional exponent is truncated below: 8.5 draws 256 pixels.
    if (!(sw >= 0 && sw <= kMaxSizeLog2 && sh >= 0 && sh <= kMaxSizeLog2))
        return kErrorOutOfRange;
    image.width = 1 << static_cast<int>(sw);
    image.height = 1 << static_cast<int>(sh);
    image.mipCount = 1;
    image.pixels.assign(size_t(image.width) * image.height * 4, 0);
    uint8_t a[4], b[4];
    for (int c = 0; c < 4; ++c)
    {
        a[c] = ToByte(value(kParamColorA, c));
        b[c] = ToByte(value(kParamColorB, c));
    }
    const double cellValue = value(kParamCell, 0);
    // Going through ToInt32 keeps negative seeds defined: -1 becomes 4294967295.
    const uint32_t seed = static_cast<uint32_t>(ToInt32(value(kParamSeed, 0)));
    // Only the checker divides by the cell, so other generators ignore its value. At least 1 here
    // means at least 1 after truncation.
    if (output.generator == kGeneratorChecker && !(cellValue >= 1))
        return kErrorOutOfRange;
    const int cell = ToInt32(cellValue);
    if (output.generator == kGeneratorHue)
    {
        const float period = value(kParamPeriod, 0);
        if (!(period > 0))
            return kErrorOutOfRange;
        // A full-saturation, full-value colour whose hue turns once a period.
        const float turns = value(kParamTime, 0) / period;
        // Subtracting the floor keeps the fraction in range for negative times too: -0.25 turns
        // becomes 0.75. Time 2.5 with period 2 is 1.25 turns, so h = 1.5, sector 1, f = q = 0.5
        // and the colour is (128, 255, 0).
        const float h = (turns - std::floor(turns)) * 6.0f;
        // For a tiny negative time the fraction can round up to 1, making h 6; the remainder
        // brings that back to sector 0 and keeps the table index in range.
        const int sector = static_cast<int>(h) % 6;
        const float f = h - std::floor(h), q = 1 - f;
        const float rgb[6][3] = {{1, f, 0}, {q, 1, 0}, {0, 1, f}, {0, q, 1}, {f, 0, 1}, {1, 0, q}};
        for (int c = 0; c < 3; ++c)
            a[c] = ToByte(rgb[sector][c]);
        a[3] = 255;
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
            switch (output.generator)
            {
            case kGeneratorChecker:
                // Cells alternate by the parity of column plus row. With a cell of 8, pixel (0, 0)
                // is colour A, (8, 0) is B and (8, 8) is A again.
                std::memcpy(p, ((x / cell + y / cell) & 1) ? b : a, 4);
                break;
            case kGeneratorNoise:
                p[0] = p[1] = p[2] = NoiseValue(x, y, seed);
                p[3] = 255;
                break;
            // Solid and hue are both one flat colour, already prepared in a.
            default:
                std::memcpy(p, a, 4);
            }
        }
    return kOk;
}

// Builds level 0 of a shuffled output. sources must run parallel to graph.outputs, sources[i]
// being the drawn image of outputs[i], and image must not be one of them because it is resized
// before they are read. Sources may already carry mips: level 0 comes first in their pixels and is
// all that is read.
int DrawShuffled(const Graph& graph, const std::vector<Image>& sources, const ShuffledDecl& shuffled, Image& image)
{
    const Image* from[4] = {};
    for (int c = 0; c < 4; ++c)
        for (size_t i = 0; i < graph.outputs.size(); ++i)
            if (graph.outputs[i].id == shuffled.record.channels[c].sourceOutput)
                from[c] = &sources[i];
    // Checked before the image is touched, so this error leaves it unchanged.
    for (auto* f : from)
        if (!f)
            return kErrorUnknownIdentifier;
    // The first channel's source sets the size; the others are sampled nearest.
    image.width = from[0]->width;
    image.height = from[0]->height;
    image.mipCount = 1;
    image.pixels.assign(size_t(image.width) * image.height * 4, 0);
    for (int c = 0; c < 4; ++c)
    {
        const ShuffleChannel& channel = shuffled.record.channels[c];
        const Image& src = *from[c];
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                // Scales the position to the source: x = 100 in a 256 wide image reads column 25
                // of a 64 wide source. As x is below image.width, the result stays inside the
                // source.
                const int sx = int(int64_t(x) * src.width / image.width), sy = int(int64_t(y) * src.height / image.height);
                uint8_t v = src.pixels[(size_t(sy) * src.width + sx) * 4 + channel.sourceChannel];
                // Levels may run downwards: first 1 and second 0 invert the channel, turning 128
                // into 127. Results outside 0 to 1 are clamped by ToByte.
                if (shuffled.record.levelsFlag)
                    v = ToByte(channel.firstLevel + v / 255.0f * (channel.secondLevel - channel.firstLevel));
                image.pixels[(size_t(y) * image.width + x) * 4 + c] = v;
            }
    }
    return kOk;
}
} // namespace procedural
