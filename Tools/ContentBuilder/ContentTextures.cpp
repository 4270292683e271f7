// Textures from PNG sources: decoded by the engine's image layer, converted
// into the texture's own CPU copy, mips built by the texture; the builder
// then writes the object with the class's transfer like any other.
#include "Tools/ContentBuilder/ContentTextures.h"

#include <cstring>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/Internal/ContentSkinImages.h"
#include "Tools/ContentBuilder/Internal/ContentTextures.h"

namespace
{
// Turns the image keys of a description into pixels in a Texture2D or Cubemap, and builds sample
// textures for the seed files. ApplyContentImageSource checks the keys, then either zeroes a
// texture of a given size or loads its images, sizes the texture from them, copies level 0 of each
// image and rebuilds the mips. Relative PNG paths pass through ResolveContentSourcePath, which
// reads the two folders held here. The folders are shared by the whole process and keep their
// values until set again, so they must be set before a description is applied.
EngineString s_SourceFolder;
EngineString s_GeneratedFolder;

// The formats a PNG can be converted into (the pixel formats the blitter writes).
struct FormatName
{
    const char* name;
    TextureFormat format;
};
// Serves both ParseFormat and the list of names in the "format" message, so a new row is accepted
// and reported together.
const FormatName kFormats[] = {
    {"Alpha8", kTexFormatAlpha8},     {"ARGB4444", kTexFormatARGB4444}, {"RGB24", kTexFormatRGB24},
    {"RGBA32", kTexFormatRGBA32},     {"ARGB32", kTexFormatARGB32},     {"RGB565", kTexFormatRGB565},
    {"BGR24", kTexFormatBGR24},       {"RGBA4444", kTexFormatRGBA4444}, {"BGRA32", kTexFormatBGRA32},
};

// Accepts a name, case included, or the enum's integer: "RGB24" matches, "rgb24" does not. With no
// match format is left untouched, so the caller's default stays.
bool ParseFormat(const rapidjson::Value& value, TextureFormat& format)
{
    for (const FormatName& entry : kFormats)
        if ((value.IsString() && std::strcmp(value.GetString(), entry.name) == 0) ||
            (value.IsInt() && value.GetInt() == entry.format))
        {
            format = entry.format;
            return true;
        }
    return false;
}

EngineString SourcePath(const EngineString& path)
{
    return ResolveContentSourcePath(path);
}

// The problem text carries no object name; the caller puts where in front of it.
bool LoadPNG(const EngineString& path, Image& image, EngineString& problem)
{
    EngineString bytes;
    const EngineString full = SourcePath(path);
    if (!IsFileCreated(full) || !ReadStringFromFile(&bytes, full))
    {
        problem = "cannot read \"" + full + "\"";
        return false;
    }
    // A decode that reports success but leaves no pixel data counts as a failure too, because the
    // caller goes on to use the image's size and pixels.
    if (!DecodePNGToImage(bytes.data(), bytes.size(), image) || image.GetData() == nullptr)
    {
        problem = "\"" + full + "\" is not a PNG the image layer decodes";
        return false;
    }
    return true;
}
} // namespace

void SetContentSourceFolder(const EngineString& folder)
{
    s_SourceFolder = folder;
}

const EngineString& GetContentSourceFolder()
{
    return s_SourceFolder;
}

void SetContentGeneratedFolder(const EngineString& folder)
{
    s_GeneratedFolder = folder;
}

EngineString ResolveContentSourcePath(const EngineString& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    const EngineString beside = s_SourceFolder.empty() ? path : AppendPathName(s_SourceFolder, path);
    // The source folder wins when both hold the file. With folders "/src" and "/gen", "a.png"
    // gives "/src/a.png" if that exists, else "/gen/a.png" if that exists.
    if (!s_GeneratedFolder.empty() && !IsFileCreated(beside))
    {
        const EngineString generated = AppendPathName(s_GeneratedFolder, path);
        if (IsFileCreated(generated))
            return generated;
    }
    // When neither place has the file the source folder's path is returned, so the caller's
    // "cannot read" message names that one.
    return beside;
}

// These are the five keys ApplyContentImageSource looks up; the two must stay in step.
bool IsContentImageSourceKey(const char* key)
{
    return std::strcmp(key, "png") == 0 || std::strcmp(key, "size") == 0 || std::strcmp(key, "format") == 0 ||
           std::strcmp(key, "mipmaps") == 0 || std::strcmp(key, "skinImage") == 0;
}

// Runs in stages: check the keys, load the images, fill the texture. Mistakes within the first two
// stages are collected, so one call can report several, and the texture is not touched until both
// have passed.
void ApplyContentImageSource(Object& object, const rapidjson::Value& description, const EngineString& where,
                             std::vector<EngineString>& errors)
{
    Texture2D* texture = dynamic_cast<Texture2D*>(&object);
    if (texture == nullptr)
    {
        errors.push_back(where + ": \"png\", \"size\", \"format\" and \"mipmaps\" are for Texture2D and Cubemap only");
        return;
    }
    // Cubemap derives from Texture2D, so the cast above lets it through; this flag then selects
    // the rules for six faces.
    const bool cube = dynamic_cast<Cubemap*>(&object) != nullptr;
    // errors may already hold messages from elsewhere, so failure is judged by growth past this
    // count and not by whether the list is empty.
    const size_t before = errors.size();

    std::vector<EngineString> paths;
    const auto png = description.FindMember("png");
    // A skin image drawn from its shape instead of a PNG.
    const auto skinImage = description.FindMember("skinImage");
    const bool drawn = skinImage != description.MemberEnd();
    if (drawn && (cube || png != description.MemberEnd() || description.HasMember("size")))
        errors.push_back(where + ": \"skinImage\" is for a Texture2D without \"png\" or \"size\"");
    // A cleared image of a size instead of PNGs (a texture the engine fills at run time).
    int clearedWidth = 0, clearedHeight = 0;
    // A valid [64, 32] sets clearedWidth to 64 and clearedHeight to 32, while [0, 32], [64] and
    // [64.5, 32] each add a message. Both stay 0 otherwise, which is how the code below knows that
    // no cleared image was asked for.
    const auto size = description.FindMember("size");
    if (size != description.MemberEnd())
    {
        if (png != description.MemberEnd())
            errors.push_back(where + ": give either \"png\" or \"size\", not both");
        else if (!size->value.IsArray() || size->value.Size() != 2 || !size->value[0].IsInt() ||
                 !size->value[1].IsInt() || size->value[0].GetInt() < 1 || size->value[1].GetInt() < 1)
            errors.push_back(where + ": \"size\" must be [width, height], both positive");
        else
        {
            clearedWidth = size->value[0].GetInt();
            clearedHeight = size->value[1].GetInt();
        }
    }
    else if (png == description.MemberEnd())
    {
        if (!drawn)
            errors.push_back(where + ": \"format\" and \"mipmaps\" need \"png\" or \"size\"");
    }
    else if (!cube && png->value.IsString())
        paths.push_back(png->value.GetString());
    else if (cube && png->value.IsArray() && png->value.Size() == 6)
    {
        // Entries that are not strings are skipped, so the count shows them up: five paths and a
        // number leave paths.size() at 5 and bring the message.
        for (const rapidjson::Value& face : png->value.GetArray())
            if (face.IsString())
                paths.push_back(face.GetString());
        if (paths.size() != 6)
            errors.push_back(where + ": \"png\" of a Cubemap must be six paths");
    }
    else
        errors.push_back(where + (cube ? ": \"png\" of a Cubemap must be six paths (+X, -X, +Y, -Y, +Z, -Z)"
                                       : ": \"png\" must be a path"));

    TextureFormat format = kTexFormatRGBA32;
    const auto formatValue = description.FindMember("format");
    if (formatValue != description.MemberEnd() && !ParseFormat(formatValue->value, format))
    {
        EngineString names;
        for (const FormatName& entry : kFormats)
            names += (names.empty() ? "" : ", ") + EngineString(entry.name);
        errors.push_back(where + ": \"format\" must be one of " + names + " (or its number)");
    }
    bool mipmaps = true;
    const auto mipValue = description.FindMember("mipmaps");
    if (mipValue != description.MemberEnd())
    {
        if (mipValue->value.IsBool())
            mipmaps = mipValue->value.GetBool();
        else
            errors.push_back(where + ": \"mipmaps\" must be true or false");
    }
    // Everything below relies on checked keys: either a positive cleared size, a skin image alone,
    // or one path (six for a Cubemap).
    if (errors.size() != before)
        return;

    if (clearedWidth > 0)
    {
        const int images = cube ? 6 : 1;
        if (!texture->InitTexture(clearedWidth, clearedHeight, format, mipmaps ? kTextureCreateMipMap : 0, images, 0))
        {
            errors.push_back(where + ": the texture refused " + std::to_string(clearedWidth) + "x" +
                             std::to_string(clearedHeight) + (cube ? " faces" : ""));
            return;
        }
        // No image is copied on this path; the buffer is zeroed and the function returns without
        // RebuildMipMap.
        std::memset(texture->GetRawImageData(), 0, size_t(texture->GetImageDataSize()));
        return;
    }

    // A drawn image takes the single slot and paths is then empty, so the loading loop below does
    // not run for it.
    std::vector<Image> images(drawn ? 1 : paths.size());
    EngineString drawProblem;
    if (drawn && !LoadSkinImage(skinImage->value, images[0], drawProblem))
        errors.push_back(where + ": " + drawProblem);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        EngineString problem;
        // InitTexture takes one width and height for all images, so each face must have the size
        // of the first. If face 0 is 64x64 and face 3 is 32x32, the message names face 3's path
        // and both sizes.
        if (!LoadPNG(paths[i], images[i], problem))
            errors.push_back(where + ": " + problem);
        else if (images[i].GetWidth() != images[0].GetWidth() || images[i].GetHeight() != images[0].GetHeight())
            errors.push_back(where + ": \"" + paths[i] + "\" is " + std::to_string(images[i].GetWidth()) + "x" +
                             std::to_string(images[i].GetHeight()) + ", the first face " +
                             std::to_string(images[0].GetWidth()) + "x" + std::to_string(images[0].GetHeight()));
    }
    if (errors.size() != before)
        return;

    // images[0] exists here: the checks above leave one image for a Texture2D and six for a
    // Cubemap.
    const int width = images[0].GetWidth(), height = images[0].GetHeight();
    // The texture checks sizes and format itself (and logs why it refuses).
    if (!texture->InitTexture(width, height, format, mipmaps ? kTextureCreateMipMap : 0, int(images.size()), 0))
    {
        errors.push_back(where + ": the texture refused " + std::to_string(width) + "x" + std::to_string(height) +
                         (cube ? " faces" : ""));
        return;
    }
    for (size_t i = 0; i < images.size(); ++i)
    {
        // The view gives access to level 0 of image i inside the texture, so the copy converts the
        // source pixels straight into the texture's own format.
        ImageView level0;
        if (!texture->GetImageView(level0, int(i), 0))
        {
            errors.push_back(where + ": the texture has no image " + std::to_string(i));
            return;
        }
        level0.CopyConverted(images[i], 0);
    }
    // The smaller levels are derived from level 0, so this must follow the copy of the last face.
    texture->RebuildMipMap();
}

namespace
{
// A texture of the given size and format whose bytes count up, mips built.
Texture2D* MakeSeedTexture(int classID, int width, int height, TextureFormat format, bool mipmaps, int images)
{
    // The cast is unchecked: classID must name Texture2D or a class derived from it. The caller
    // owns the returned object; on a refused size or format it is deleted here and null comes
    // back.
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmaps ? kTextureCreateMipMap : 0, images, 0))
    {
        DeleteObject(texture);
        return nullptr;
    }
    UInt8* bytes = texture->GetRawImageData();
    // The fixed pattern gives the same bytes on each run, wrapping at 256: they start 11, 48, 85,
    // and byte 7 is 270 - 256 = 14.
    for (SInt64 i = 0; i < texture->GetImageDataSize(); ++i)
        bytes[i] = UInt8(i * 37 + 11);
    texture->RebuildMipMap();
    return texture;
}
} // namespace

// A class that is not registered or an object that cannot be made only drops the seeds that need
// it; without Texture2D the result is empty. Each seed is added only if its file was built.
std::vector<ContentSeedFile> MakeTextureSeedFiles()
{
    std::vector<ContentSeedFile> seeds;
    if (FindClassInfo(Texture2D::kClassID) == nullptr)
        return seeds;
    // Holds the objects until the end instead of deleting them after each seed, because the
    // lightmap seed uses rgba and rgb again.
    std::vector<Object*> made;
    // Passes its argument through, null included, so a creating call can be wrapped in place and
    // the null check left to the code that uses the object.
    auto keep = [&made](Object* object) {
        if (object != nullptr)
            made.push_back(object);
        return object;
    };

    // 2D textures: mipmapped RGBA32, a non-power-of-two RGB24 without mips, Alpha8, and one
    // with a named, point-sampled, clamped setting.
    Texture2D* rgba = static_cast<Texture2D*>(keep(MakeSeedTexture(Texture2D::kClassID, 8, 8, kTexFormatRGBA32, true, 1)));
    Texture2D* rgb = static_cast<Texture2D*>(keep(MakeSeedTexture(Texture2D::kClassID, 6, 5, kTexFormatRGB24, false, 1)));
    Texture2D* alpha = static_cast<Texture2D*>(keep(MakeSeedTexture(Texture2D::kClassID, 4, 2, kTexFormatAlpha8, true, 1)));
    if (rgba != nullptr && rgb != nullptr && alpha != nullptr)
    {
        rgba->SetName("seed");
        rgba->GetSettings().m_FilterMode = 0;
        rgba->GetSettings().m_WrapMode = 1;
        ContentSeedFile seed{"texture2d.assets", {}};
        if (BuildSerializedFileFromObjects({{1, rgba}, {2, rgb}, {3, alpha}}, {}, seed.bytes))
            seeds.push_back(std::move(seed));
    }

    if (FindClassInfo(Cubemap::kClassID) != nullptr)
    {
        // Six images, one for each face of the cube.
        Object* cube = keep(MakeSeedTexture(Cubemap::kClassID, 4, 4, kTexFormatRGB24, true, 6));
        ContentSeedFile seed{"cubemap.assets", {}};
        if (cube != nullptr && BuildSerializedFileFromObjects({{1, cube}}, {}, seed.bytes))
            seeds.push_back(std::move(seed));
    }

    // A mipmapped 4x4x2 volume and a render texture's settings.
    if (FindClassInfo(Texture3D::kClassID) != nullptr && FindClassInfo(RenderTexture::kClassID) != nullptr)
    {
        Texture3D* volume = static_cast<Texture3D*>(
            keep(ProduceObject(Texture3D::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        RenderTexture* target = static_cast<RenderTexture*>(
            keep(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        if (volume != nullptr && target != nullptr)
        {
            volume->Reset();
            target->Reset();
            target->SetWidth(32);
            target->SetHeight(16);
            target->SetDepthFormat(1);
            ContentSeedFile seed{"volume-and-target.assets", {}};
            if (volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true))
            {
                // Same idea as in MakeSeedTexture with other constants: 5, 18, 31, and byte 20
                // wraps from 265 to 9.
                for (UInt32 i = 0; i < volume->GetDataSize(); ++i)
                    volume->GetImageData()[i] = UInt8(i * 13 + 5);
                if (BuildSerializedFileFromObjects({{1, volume}, {2, target}}, {}, seed.bytes))
                    seeds.push_back(std::move(seed));
            }
        }
    }

    if (FindClassInfo(LightmapSettings::kClassID) != nullptr && rgba != nullptr && rgb != nullptr)
    {
        LightmapSettings* settings = static_cast<LightmapSettings*>(
            ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (settings != nullptr)
        {
            made.push_back(settings);
            settings->Reset();
            dynamic_array<LightmapData> lightmaps;
            lightmaps.resize(2);
            // The first entry has both textures and the second only m_Lightmap, so the seed covers
            // an entry with an indirect lightmap set and one without.
            lightmaps[0].m_Lightmap = rgba;
            lightmaps[0].m_IndirectLightmap = rgb;
            lightmaps[1].m_Lightmap = rgb;
            settings->SetLightmaps(lightmaps);
            ContentSeedFile seed{"lightmaps.assets", {}};
            // The numbers count within one file: rgba is 2 here but 1 in texture2d.assets. Both
            // textures are included because the settings refer to them.
            if (BuildSerializedFileFromObjects({{1, settings}, {2, rgba}, {3, rgb}}, {}, seed.bytes))
                seeds.push_back(std::move(seed));
        }
    }
    // Deleting in reverse order removes the lightmap settings, made last, before the textures they
    // point to.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DeleteObject(*it);
    return seeds;
}
