/*
 * Answers the engine's calls from one static AtlasFakeEngine, so the atlas code runs without the
 * real engine. SetUp replaces that state, empties the loader's static registry and installs the
 * callbacks. A test then stores resources through the helpers, calls the code under test and reads
 * back the log or the requested paths. Textures, texts and names are looked up by object address,
 * while resources and shaders are found by string and held by reference. A handle counts as alive
 * while its native pointer is set, which Bind does and Destroy undoes.
 */
#pragma once
// The atlas kit's pure tests: a small fake of the engine calls it makes (textures with their sizes and pixels, text
// assets, resources by path, shaders by name, the log), bound before each test.

#include "Game/Tests/SpritesTestSupport.h"

#include "Game/Sprites/Atlas/TPAtlas.h"
#include "Game/Sprites/Atlas/TPAtlasLoader.h"
#include "Game/Sprites/Atlas/TPUtils.h"

#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Core/ResourcesCalls.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Core/TextAssetCalls.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/ShaderCalls.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"

#include "Platform/Managed/String.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Game::Tests {

struct AtlasFakeLogLine
{
    int32_t level;
    std::string text;
};

// Pixels are stored sparsely: only those written with SetPixel have an entry, which lets a read
// tell an untouched pixel from a written one.
struct AtlasFakeTexture
{
    int32_t width = 0;
    int32_t height = 0;
    std::map<std::pair<int32_t, int32_t>, VelmoEngine::Color> pixels;
};

// The maps keyed by address do not keep their objects alive; the references in resources and
// shaders do. A test that needs an object outside those two maps must hold it itself.
struct AtlasFakeEngine
{
    int32_t nextID = 1000;
    std::map<const managed::Object*, AtlasFakeTexture> textures;
    std::map<const managed::Object*, std::string> texts;
    std::map<const managed::Object*, std::string> names;
    // Holds the base type so that a test can put the wrong kind of object at a path, such as a
    // texture where a document belongs.
    std::map<std::string, managed::Ref<VelmoEngine::Object>> resources;
    std::map<std::string, managed::Ref<VelmoEngine::Shader>> shaders;
    // Paths in the order they were requested, including those that found nothing.
    std::vector<std::string> loadedPaths;
    std::vector<AtlasFakeLogLine> log;
};

// The callbacks capture nothing and reach the state through this function. Being inline, it gives
// all files that include it the same instance.
inline AtlasFakeEngine& AtlasEngine()
{
    static AtlasFakeEngine s_Engine;
    return s_Engine;
}

class AtlasTest : public SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        // Assigning a fresh value drops everything the previous test stored while the instance
        // stays in place.
        AtlasEngine() = AtlasFakeEngine();
        // The registry outlives a test, so without this an atlas of the same name from an earlier
        // test would count as known and shift the slots.
        TPAtlasLoader::UnloadAll();
        namespace ec = VelmoEngine::EngineCall;
        using managed::Object;
        using managed::String;
        ec::RegisterEngineCall(ec::Debug_Internal_Log, [](int32_t level, const String* message, Object*) {
            AtlasEngine().log.push_back({level, message ? message->ToUtf8() : std::string()});
        });
        // Indexing the map adds an empty entry for an unknown texture, so its size reads as 0 and
        // not as an error.
        ec::RegisterEngineCall(ec::Texture_Internal_GetWidth, [](Object* t) { return AtlasEngine().textures[t].width; });
        ec::RegisterEngineCall(ec::Texture_Internal_GetHeight, [](Object* t) { return AtlasEngine().textures[t].height; });
        // Textures that the code under test creates itself pass through here and become bound,
        // sized handles like those from MakeTexture. The remaining creation arguments are ignored.
        ec::RegisterEngineCall(ec::Texture2D_Internal_Create, [](Object* self, int32_t w, int32_t h, int32_t, bool,
                                                                 bool, intptr_t) { BindTexture(self, w, h); });
        ec::RegisterEngineCall(ec::Texture2D_INTERNAL_CALL_SetPixel,
                               [](Object* self, int32_t x, int32_t y, const VelmoEngine::Color* color) {
                                   AtlasEngine().textures[self].pixels[{x, y}] = *color;
                               });
        // A pixel that was not written reads as -1 in all four channels, a value that ordinary
        // colours do not take.
        ec::RegisterEngineCall(ec::Texture2D_GetPixel, [](Object* self, int32_t x, int32_t y, VelmoEngine::Color* out) {
            auto& pixels = AtlasEngine().textures[self].pixels;
            auto it = pixels.find({x, y});
            *out = it != pixels.end() ? it->second : VelmoEngine::Color(-1.0f, -1.0f, -1.0f, -1.0f);
        });
        // Nothing to do, since SetPixel already writes where GetPixel reads.
        ec::RegisterEngineCall(ec::Texture2D_Apply, [](Object*, bool, bool) {});
        ec::RegisterEngineCall(ec::TextAsset_get_text, [](Object* self) {
            return String::FromUtf8(AtlasEngine().texts[self]);
        });
        // The path is recorded before the lookup, so misses are visible too. The second argument
        // is ignored and the object is returned whatever its kind, which leaves checking the kind
        // to the caller.
        ec::RegisterEngineCall(ec::Resources_Load, [](const String* path, Object*) -> managed::Ref<Object> {
            const std::string key = path ? path->ToUtf8() : std::string();
            AtlasEngine().loadedPaths.push_back(key);
            auto it = AtlasEngine().resources.find(key);
            return it != AtlasEngine().resources.end() ? managed::Ref<Object>(it->second) : managed::Ref<Object>();
        });
        ec::RegisterEngineCall(ec::Shader_Find, [](const String* name) -> managed::Ref<Object> {
            auto it = AtlasEngine().shaders.find(name ? name->ToUtf8() : std::string());
            return it != AtlasEngine().shaders.end() ? managed::Ref<Object>(it->second) : managed::Ref<Object>();
        });
        ec::RegisterEngineCall(ec::Object_get_name, [](Object* self) {
            return String::FromUtf8(AtlasEngine().names[self]);
        });
        // Handles whose pointer was cleared are destroyed.
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](Object* a, Object* b) {
            // Two handles are equal when both are gone or when they are the same object. Comparing
            // a destroyed handle with null is therefore true, and with a live one false.
            auto gone = [](Object* o) { return !o || !static_cast<VelmoEngine::Object*>(o)->m_CachedPtr; };
            return (gone(a) && gone(b)) || a == b;
        });
    }
    void TearDown() override
    {
        // Lets go of the atlases in the static registry before the base fixture is torn down, so
        // they do not carry over into the next test.
        TPAtlasLoader::UnloadAll();
        SpritesTest::TearDown();
    }

    // Makes a handle look alive. Only the pointer being non-null matters, so all handles share the
    // address of one static byte. The identifier is raised before use, so the first one after a
    // reset is 1001.
    static void Bind(VelmoEngine::Object& handle)
    {
        static char s_Native;
        handle.m_InstanceID = ++AtlasEngine().nextID;
        handle.m_CachedPtr = &s_Native;
    }
    // The object must really be a texture, since the cast is unchecked. Binding again replaces the
    // entry and so discards pixels written earlier.
    static void BindTexture(managed::Object* self, int32_t w, int32_t h)
    {
        auto* texture = static_cast<VelmoEngine::Texture*>(self);
        Bind(*texture);
        AtlasEngine().textures[self] = AtlasFakeTexture{w, h, {}};
    }
    // The engine destroyed it: the handle keeps its identifier, its pointer is gone.
    static void Destroy(VelmoEngine::Object& handle) { handle.m_CachedPtr = nullptr; }

    static managed::Ref<VelmoEngine::Texture2D> MakeTexture(int32_t w, int32_t h)
    {
        managed::Ref<VelmoEngine::Texture2D> texture = managed::New<VelmoEngine::Texture2D>();
        BindTexture(texture.Get(), w, h);
        return texture;
    }
    static managed::Ref<VelmoEngine::TextAsset> MakeText(const std::string& text)
    {
        managed::Ref<VelmoEngine::TextAsset> asset = managed::New<VelmoEngine::TextAsset>();
        Bind(*asset);
        AtlasEngine().texts[asset.Get()] = text;
        return asset;
    }
    // An atlas's two resources: the document at name + ".json" and a texture at name.
    static managed::Ref<VelmoEngine::Texture2D> AddAtlasResources(const std::string& name, const std::string& document,
                                                                   int32_t w = 256, int32_t h = 128)
    {
        // Returned to the caller as well as stored, so a test can destroy this very texture later.
        // Adding the same name again replaces both resources but does not touch an atlas already
        // loaded from them.
        managed::Ref<VelmoEngine::Texture2D> texture = MakeTexture(w, h);
        AtlasEngine().resources[name] = texture;
        AtlasEngine().resources[name + ".json"] = MakeText(document);
        return texture;
    }

    // Counts one level only, so lines of other levels do not disturb the result, though they still
    // take up positions in the log.
    static size_t LinesAt(int32_t level)
    {
        size_t count = 0;
        for (const AtlasFakeLogLine& line : AtlasEngine().log)
            count += line.level == level ? 1 : 0;
        return count;
    }
    static managed::Ref<managed::String> S(const std::string& text) { return managed::String::FromUtf8(text); }
};

} // namespace Game::Tests
