// The built-in skin's images, drawn from their shapes when the built-in resources are built, so that no picture
// is kept in the sources.
#include "Tools/ContentBuilder/Internal/ContentSkinImages.h"

#include <algorithm>
#include <cmath>
#include <rapidjson/error/en.h>
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Internal/ContentJsonFiles.h"

namespace
{
// The entry must already be known to be an object, since FindMember requires one. On failure,
// components before the bad one may already have been written to color.
bool ReadColor(const rapidjson::Value& entry, const char* key, float (&color)[4], EngineString& problem)
{
    const auto found = entry.FindMember(key);
    if (found == entry.MemberEnd() || !found->value.IsArray() || found->value.Size() != 4)
    {
        problem = EngineString("\"") + key + "\" must be [r, g, b, a]";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        const rapidjson::Value& component = found->value[i];
        // Written as "not inside the range" so that a NaN, which fails both comparisons, is
        // refused as well.
        if (!component.IsNumber() || !(component.GetDouble() >= 0.0 && component.GetDouble() <= 1.0))
        {
            problem = EngineString("\"") + key + "\" components must be numbers from 0 to 1";
            return false;
        }
        color[i] = static_cast<float>(component.GetDouble());
    }
    return true;
}

UInt8 ToByte(float value)
{
    // Clamping keeps the cast within a byte, and lround rounds halves away from zero: 0.5 gives
    // 127.5 and so 128.
    return static_cast<UInt8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
} // namespace

// The size is read before the border because the border's limit depends on it. Each failure sets
// problem and returns at once, which can leave shape partly filled.
bool ParseSkinImageShape(const rapidjson::Value& entry, SkinImageShape& shape, EngineString& problem)
{
    if (!entry.IsObject())
    {
        problem = "an image must be an object of \"size\", \"border\", \"fill\" and \"edge\"";
        return false;
    }
    const auto size = entry.FindMember("size");
    if (size == entry.MemberEnd() || !size->value.IsArray() || size->value.Size() != 2 || !size->value[0].IsInt() ||
        !size->value[1].IsInt() || size->value[0].GetInt() < 1 || size->value[1].GetInt() < 1 ||
        size->value[0].GetInt() > kSkinImageMaxSide || size->value[1].GetInt() > kSkinImageMaxSide)
    {
        problem = "\"size\" must be [width, height], each 1 to " + std::to_string(kSkinImageMaxSide);
        return false;
    }
    shape.width = size->value[0].GetInt();
    shape.height = size->value[1].GetInt();
    const auto border = entry.FindMember("border");
    // An image of 12 by 8 allows a border up to 4; 5 is refused because 10 exceeds 8. This limit
    // also keeps the lower bound of the clamps in DrawSkinImage from passing the upper one.
    if (border == entry.MemberEnd() || !border->value.IsInt() || border->value.GetInt() < 0 ||
        border->value.GetInt() * 2 > std::min(shape.width, shape.height))
    {
        problem = "\"border\" must be a whole number from 0 to half the shorter side";
        return false;
    }
    shape.border = border->value.GetInt();
    return ReadColor(entry, "fill", shape.fill, problem) && ReadColor(entry, "edge", shape.edge, problem);
}

// Expects a shape within the limits ParseSkinImageShape checks. The border serves as the corner
// radius, and the edge colour forms a line about one pixel wide along the outline.
void DrawSkinImage(const SkinImageShape& shape, Image& image)
{
    image = Image(shape.width, shape.height, kTexFormatRGBA32);
    const float radius = static_cast<float>(shape.border);
    for (int y = 0; y < shape.height; ++y)
    {
        // Rows are stepped by the image's own row size, which need not equal four bytes times the
        // width.
        UInt8* row = image.GetData() + static_cast<size_t>(y) * image.GetRowBytes();
        for (int x = 0; x < shape.width; ++x)
        {
            // Distance of the pixel centre from the rectangle shrunk by the radius: 0 inside it, the radius on
            // the outline's outer side.
            const float px = x + 0.5f, py = y + 0.5f;
            // With width 8 and border 2, the first column's centre 0.5 clamps to 2, so dx is -1.5.
            // Halfway down, dy is 0 and the distance 1.5 exceeds 1, which picks the edge colour.
            // The next column is at 0.5 and gets the fill.
            const float dx = px - std::clamp(px, radius, shape.width - radius);
            const float dy = py - std::clamp(py, radius, shape.height - radius);
            const float distance = std::sqrt(dx * dx + dy * dy);
            float color[4];
            // A border of 0 needs its own test: the distance is then 0 and the limit -1, so the
            // whole image would take the edge colour.
            const float* source = shape.border == 0 || distance <= radius - 1.0f ? shape.fill : shape.edge;
            std::copy(source, source + 4, color);
            // Corners fade out over the last half pixel instead of stepping.
            if (shape.border > 0)
                color[3] *= std::clamp(radius - distance + 0.5f, 0.0f, 1.0f);
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = ToByte(color[c]);
        }
    }
}

// The image is drawn only after every check has passed, so a failure leaves it as it was and
// describes the cause in problem.
bool LoadSkinImage(const rapidjson::Value& reference, Image& image, EngineString& problem)
{
    const rapidjson::Value* skin = nullptr;
    const rapidjson::Value* name = nullptr;
    if (reference.IsObject())
    {
        const auto skinMember = reference.FindMember("skin");
        const auto nameMember = reference.FindMember("name");
        if (skinMember != reference.MemberEnd() && skinMember->value.IsString())
            skin = &skinMember->value;
        if (nameMember != reference.MemberEnd() && nameMember->value.IsString())
            name = &nameMember->value;
    }
    if (skin == nullptr || name == nullptr)
    {
        problem = "\"skinImage\" must be {\"skin\": PATH, \"name\": NAME}";
        return false;
    }
    const EngineString path = ResolveContentSourcePath(skin->GetString());
    EngineString text;
    if (!IsFileCreated(path) || !ReadStringFromFile(&text, path))
    {
        problem = "cannot read the skin file \"" + path + "\"";
        return false;
    }
    // entry will point into this document, so the document has to outlive the shape parsing below.
    rapidjson::Document document;
    document.Parse<kContentJsonParseFlags>(text.c_str(), text.size());
    if (document.HasParseError())
    {
        problem = "\"" + path + "\" is not JSON (" + rapidjson::GetParseError_En(document.GetParseError()) +
                  " at byte " + std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    // Stays null when the root is not an object, "images" is absent or not an object, or the name
    // is not in it; one message covers these cases.
    const rapidjson::Value* entry = nullptr;
    if (document.IsObject())
    {
        const auto images = document.FindMember("images");
        if (images != document.MemberEnd() && images->value.IsObject())
        {
            const auto found = images->value.FindMember(name->GetString());
            if (found != images->value.MemberEnd())
                entry = &found->value;
        }
    }
    if (entry == nullptr)
    {
        problem = "\"" + path + "\" has no image \"" + name->GetString() + "\" under \"images\"";
        return false;
    }
    SkinImageShape shape;
    if (!ParseSkinImageShape(*entry, shape, problem))
    {
        // Puts the image and file in front of the shape's own message, which knows neither.
        problem = "image \"" + EngineString(name->GetString()) + "\" of \"" + path + "\": " + problem;
        return false;
    }
    DrawSkinImage(shape, image);
    return true;
}
