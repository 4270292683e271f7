#pragma once
// Recording stand-ins for the engine classes whose calls the audio module and the GUI module's bindings bind, which
// the kit's tests do not link: AudioSource, AudioClip, GUITexture and GUIText. A test makes one EngineStandIns; its constructor registers a fake for every row
// of the four classes (replacing those of an earlier test) and its New* functions make managed twins, of the
// engine API's own classes, bound to recording native objects. Fixtures with a game object fake answer component
// lookups with FirstOfType and additions by type or name with AddByType and AddByName. Destroying the set destroys
// its twins too (they test as null), since the kit's static tween list can outlive a test.

#include "Tween/Tests/TweenTestSupport.h"

#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioClipCalls.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Audio/AudioSourceCalls.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITextCalls.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/GUI/GUITextureCalls.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Type.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Tween::Tests {

// The native side of a stand-in twin; its dynamic type tells the engine class it stands for.
struct StandInNative
{
    virtual ~StandInNative() = default;
};

struct AudioClipStandIn : StandInNative
{
    using Twin = VelmoEngine::AudioClip;
    float length = 0.0f;  // seconds
    int32_t samples = 0, channels = 1, frequency = 44100;
    managed::Ref<Twin> twin;
};

// Like the engine, an infinite or NaN pitch is ignored.
struct AudioSourceStandIn : StandInNative
{
    float volume = 1.0f;
    float pitch = 1.0f;
    bool playOnAwake = true;
    managed::Ref<VelmoEngine::AudioClip> clip;
    int32_t oneShots = 0;  // PlayOneShot calls
    managed::Ref<VelmoEngine::AudioClip> lastOneShot;
    float lastVolumeScale = 0.0f;
    float time = 0.0f;  // seconds
    bool loop = false;
    bool playing = false;  // Play and PlayDelayed start it, Stop and Pause end it
    using Twin = VelmoEngine::AudioSource;
    managed::Ref<Twin> twin;
};

struct GUITextureStandIn : StandInNative
{
    VelmoEngine::Color color{0.5f, 0.5f, 0.5f, 0.5f};  // a new element's
    managed::Ref<VelmoEngine::Texture> texture;
    VelmoEngine::Rect pixelInset;
    using Twin = VelmoEngine::GUITexture;
    managed::Ref<Twin> twin;
};

struct GUITextStandIn : StandInNative
{
    managed::Ref<VelmoEngine::Material> material;
    std::string text;
    int32_t textSets = 0;
    int16_t alignment = 0, anchor = 0;  // kept in 16 bits, as the engine keeps them
    using Twin = VelmoEngine::GUIText;
    managed::Ref<Twin> twin;
};

class EngineStandIns
{
public:
    EngineStandIns() { Bind(); }
    ~EngineStandIns()
    {
        for (const std::unique_ptr<StandInNative>& native : m_Natives)
            if (VelmoEngine::Object* twin = TwinOf(*native))
                DestroyTwin(*twin);
    }
    EngineStandIns(const EngineStandIns&) = delete;
    EngineStandIns& operator=(const EngineStandIns&) = delete;

    // Registers the fakes of every row of AudioSource, AudioClip, GUITexture and GUIText.
    static void Bind()
    {
        namespace ec = VelmoEngine::EngineCall;
        using managed::Object;
        using managed::Ref;
        using VelmoEngine::Color;
        using VelmoEngine::Rect;

        ec::RegisterEngineCall(ec::AudioClip_get_length,
                               [](Object* self) { return Of<AudioClipStandIn>(self)->length; });

        ec::RegisterEngineCall(ec::AudioClip_get_samples,
                               [](Object* self) { return Of<AudioClipStandIn>(self)->samples; });
        ec::RegisterEngineCall(ec::AudioClip_get_channels,
                               [](Object* self) { return Of<AudioClipStandIn>(self)->channels; });
        ec::RegisterEngineCall(ec::AudioClip_get_frequency,
                               [](Object* self) { return Of<AudioClipStandIn>(self)->frequency; });
        ec::RegisterEngineCall(ec::AudioClip_get_isReadyToPlay, [](Object* self) {
            return Of<AudioClipStandIn>(self)->length > 0.0f;
        });
        ec::RegisterEngineCall(ec::AudioClip_GetData, [](Object* self, Object*, int32_t) { Of<AudioClipStandIn>(self); });
        ec::RegisterEngineCall(ec::AudioClip_SetData, [](Object* self, Object*, int32_t) { Of<AudioClipStandIn>(self); });
        ec::RegisterEngineCall(ec::AudioClip_Construct_Internal, [] { return Ref<Object>(); });
        ec::RegisterEngineCall(ec::AudioClip_Init_Internal,
                               [](Object* self, const managed::String*, int32_t samples, int32_t channels,
                                  int32_t frequency, bool, bool) {
                                   AudioClipStandIn* clip = Of<AudioClipStandIn>(self);
                                   clip->samples = samples;
                                   clip->channels = channels;
                                   clip->frequency = frequency;
                               });

        ec::RegisterEngineCall(ec::AudioSource_get_time,
                               [](Object* self) { return Of<AudioSourceStandIn>(self)->time; });
        ec::RegisterEngineCall(ec::AudioSource_set_time,
                               [](Object* self, float value) { Of<AudioSourceStandIn>(self)->time = value; });
        ec::RegisterEngineCall(ec::AudioSource_Play,
                               [](Object* self, uint64_t) { Of<AudioSourceStandIn>(self)->playing = true; });
        ec::RegisterEngineCall(ec::AudioSource_PlayDelayed,
                               [](Object* self, float) { Of<AudioSourceStandIn>(self)->playing = true; });
        ec::RegisterEngineCall(ec::AudioSource_Stop,
                               [](Object* self) { Of<AudioSourceStandIn>(self)->playing = false; });
        ec::RegisterEngineCall(ec::AudioSource_INTERNAL_CALL_Pause,
                               [](Object* self) { Of<AudioSourceStandIn>(self)->playing = false; });
        ec::RegisterEngineCall(ec::AudioSource_get_isPlaying,
                               [](Object* self) { return Of<AudioSourceStandIn>(self)->playing; });
        ec::RegisterEngineCall(ec::AudioSource_set_loop,
                               [](Object* self, bool value) { Of<AudioSourceStandIn>(self)->loop = value; });
        ec::RegisterEngineCall(ec::AudioSource_get_volume,
                               [](Object* self) { return Of<AudioSourceStandIn>(self)->volume; });
        ec::RegisterEngineCall(ec::AudioSource_set_volume,
                               [](Object* self, float value) { Of<AudioSourceStandIn>(self)->volume = value; });
        ec::RegisterEngineCall(ec::AudioSource_get_pitch,
                               [](Object* self) { return Of<AudioSourceStandIn>(self)->pitch; });
        ec::RegisterEngineCall(ec::AudioSource_set_pitch, [](Object* self, float value) {
            AudioSourceStandIn* source = Of<AudioSourceStandIn>(self);
            if (std::isfinite(value))
                source->pitch = value;
        });
        ec::RegisterEngineCall(ec::AudioSource_get_clip, [](Object* self) {
            return Ref<Object>(Of<AudioSourceStandIn>(self)->clip);
        });
        ec::RegisterEngineCall(ec::AudioSource_set_clip, [](Object* self, Object* clip) {
            Of<AudioSourceStandIn>(self)->clip = VelmoEngine::As<VelmoEngine::AudioClip>(Ref<Object>(clip));
        });
        ec::RegisterEngineCall(ec::AudioSource_get_playOnAwake,
                               [](Object* self) { return Of<AudioSourceStandIn>(self)->playOnAwake; });
        ec::RegisterEngineCall(ec::AudioSource_set_playOnAwake,
                               [](Object* self, bool value) { Of<AudioSourceStandIn>(self)->playOnAwake = value; });
        ec::RegisterEngineCall(ec::AudioSource_PlayOneShot, [](Object* self, Object* clip, float volumeScale) {
            AudioSourceStandIn* source = Of<AudioSourceStandIn>(self);
            ++source->oneShots;
            source->lastOneShot = VelmoEngine::As<VelmoEngine::AudioClip>(Ref<Object>(clip));
            source->lastVolumeScale = volumeScale;
        });

        ec::RegisterEngineCall(ec::GUITexture_INTERNAL_get_color,
                               [](Object* self, Color* value) { *value = Of<GUITextureStandIn>(self)->color; });
        ec::RegisterEngineCall(ec::GUITexture_INTERNAL_set_color,
                               [](Object* self, const Color* value) { Of<GUITextureStandIn>(self)->color = *value; });
        ec::RegisterEngineCall(ec::GUITexture_get_texture, [](Object* self) {
            return Ref<Object>(Of<GUITextureStandIn>(self)->texture);
        });
        ec::RegisterEngineCall(ec::GUITexture_set_texture, [](Object* self, Object* texture) {
            Of<GUITextureStandIn>(self)->texture = VelmoEngine::As<VelmoEngine::Texture>(Ref<Object>(texture));
        });
        ec::RegisterEngineCall(ec::GUITexture_INTERNAL_get_pixelInset,
                               [](Object* self, Rect* value) { *value = Of<GUITextureStandIn>(self)->pixelInset; });
        ec::RegisterEngineCall(ec::GUITexture_INTERNAL_set_pixelInset, [](Object* self, const Rect* value) {
            Of<GUITextureStandIn>(self)->pixelInset = *value;
        });

        ec::RegisterEngineCall(ec::GUIText_get_material, [](Object* self) {
            return Ref<Object>(Of<GUITextStandIn>(self)->material);
        });
        ec::RegisterEngineCall(ec::GUIText_set_text, [](Object* self, const managed::String* text) {
            GUITextStandIn* element = Of<GUITextStandIn>(self);
            element->text = text ? text->ToUtf8() : std::string();
            ++element->textSets;
        });
        ec::RegisterEngineCall(ec::GUIText_set_alignment, [](Object* self, int32_t value) {
            Of<GUITextStandIn>(self)->alignment = static_cast<int16_t>(value);
        });
        ec::RegisterEngineCall(ec::GUIText_set_anchor, [](Object* self, int32_t value) {
            Of<GUITextStandIn>(self)->anchor = static_cast<int16_t>(value);
        });
    }

    AudioClipStandIn& NewClip(float length = 0.0f)
    {
        AudioClipStandIn& clip = Make<AudioClipStandIn>();
        clip.length = length;
        return clip;
    }
    AudioSourceStandIn& NewSource() { return Make<AudioSourceStandIn>(); }
    GUITextureStandIn& NewGUITexture() { return Make<GUITextureStandIn>(); }
    GUITextStandIn& NewGUIText(managed::Ref<VelmoEngine::Material> material = {})
    {
        GUITextStandIn& element = Make<GUITextStandIn>();
        element.material = std::move(material);
        return element;
    }

    // A new stand-in component of the engine class named (the engine API's class name, "AudioSource"...), or
    // null when no stand-in has that name; for AddComponent fakes.
    managed::Ref<VelmoEngine::Component> AddByName(const managed::String* className)
    {
        const std::string name = className ? className->ToUtf8() : std::string();
        if (name == "AudioSource")
            return NewSource().twin;
        if (name == "GUITexture")
            return NewGUITexture().twin;
        if (name == "GUIText")
            return NewGUIText().twin;
        return nullptr;
    }
    // The same by type object.
    managed::Ref<VelmoEngine::Component> AddByType(managed::Object* type)
    {
        const managed::Class* klass = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
        if (!klass)
            return nullptr;
        const std::string name = klass->GetName();
        return AddByName(managed::String::FromUtf8(name.c_str()).Get());
    }

    // The first of components whose class is type's or derives from it (null: none); for GetComponent fakes.
    static managed::Ref<VelmoEngine::Component> FirstOfType(
        std::span<const managed::Ref<VelmoEngine::Component>> components, managed::Object* type)
    {
        const managed::Class* wanted = managed::GetClassFromType(dynamic_cast<managed::Type*>(type));
        for (const managed::Ref<VelmoEngine::Component>& component : components)
            if (wanted && component && component->GetClass()->IsSubclassOf(wanted, false))
                return component;
        return nullptr;
    }

    // The stand-in behind a twin; null for another kind of twin or a destroyed one.
    template <class Native>
    static Native* NativeOf(const managed::Object* twin)
    {
        const auto* object = dynamic_cast<const VelmoEngine::Object*>(twin);
        return object ? dynamic_cast<Native*>(static_cast<StandInNative*>(object->m_CachedPtr)) : nullptr;
    }

private:
    // Instance IDs far from the fixtures' own (which count up from 2).
    static constexpr int32_t kFirstInstanceID = 1 << 24;

    template <class Native>
    Native& Make()
    {
        auto native = std::make_unique<Native>();
        native->twin = managed::New<typename Native::Twin>();
        BindTwin(*native->twin, static_cast<StandInNative*>(native.get()), m_NextID);
        m_NextID += 2;
        Native& made = *native;
        m_Natives.push_back(std::move(native));
        return made;
    }

    static VelmoEngine::Object* TwinOf(StandInNative& native)
    {
        if (auto* n = dynamic_cast<AudioClipStandIn*>(&native))
            return n->twin.Get();
        if (auto* n = dynamic_cast<AudioSourceStandIn*>(&native))
            return n->twin.Get();
        if (auto* n = dynamic_cast<GUITextureStandIn*>(&native))
            return n->twin.Get();
        if (auto* n = dynamic_cast<GUITextStandIn*>(&native))
            return n->twin.Get();
        return nullptr;
    }

    // The engine raises NullReferenceException for a receiver without a native object; so do the fakes.
    template <class Native>
    static Native* Of(managed::Object* self)
    {
        Native* native = NativeOf<Native>(self);
        if (!native)
            managed::Raise(managed::CreateException(managed::ClassOf<managed::NullReferenceException>(),
                                                    "The object has no native stand-in of its class."));
        return native;
    }

    std::vector<std::unique_ptr<StandInNative>> m_Natives;
    int32_t m_NextID = kFirstInstanceID;
};

} // namespace Tween::Tests
