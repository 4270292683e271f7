// The game bundle's language show, on the level scene's object "LanguageShow" (Content/Game/Data/level.json). It
// logs, a frame after it starts (the localised components have started by then): the start language and the
// shipped ones, texts of both sections with their numbers, a missing key, the title's text mesh and the banner's
// localised texture, and four spawns of the effect pool (each instance's PoolTag: its place in the pool). Then it
// measures the banner's rotator over 30 frames, plays the blip once through SoundManager with sound switched off and
// 30 frames later with it on, and switches to English: the scene message with the code, the event, the switch's
// answer, the texts again, the title applied again and the refreshed texture. Lines begin "Language show: " and
// carry no frame numbers (the loading scene takes a frame more or less from run to run).
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Core/LanguageCode.h"
#include "Game/Core/LocalizedComponents.h"
#include "Game/Core/PrefabPool.h"
#include "Game/Core/SoundManager.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
namespace GS = GameStrings;
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;

// A frame after the start, then the rotator's span, the gap between the two one-shots, and the switch.
constexpr int32_t kShowFirstStep = 1;
constexpr int32_t kShowRotatorFrames = 30;
constexpr int32_t kShowSoundOffStep = kShowFirstStep + kShowRotatorFrames;
constexpr int32_t kShowSoundOnStep = kShowSoundOffStep + 30;
constexpr int32_t kShowSwitchStep = kShowSoundOnStep + 1;
constexpr int32_t kShowSpawns = 4;

void ShowSay(const std::string& what)
{
    Debug::Log(std::string(GS::kShowPrefix) + what);
}

std::string ShowText(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string(GS::kShowNone);
}

std::string ShowNumber(float value, const char* format = "%g")
{
    char text[32];
    std::snprintf(text, sizeof text, format, double(value));
    return text;
}

// The place a pooled instance was made at: the pool instantiates its instances in order, each waking its tag.
int32_t s_PoolTagsMade = 0;

class PoolTag : public MonoBehaviour
{
    VELMO_SCRIPT("Game", PoolTag, MonoBehaviour)
    VELMO_FIELDS(0, m_Place)

public:
    void Awake() { m_Place = s_PoolTagsMade++; }
    int32_t GetPlace() const { return m_Place; }

private:
    int32_t m_Place = -1;
};

class LanguageShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", LanguageShow, MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, title, banner, spinner, spark, source, clip)
    VELMO_METHODS(OnLanguageChanged, OnLanguageChangedEvent)

public:
    void Start() { m_Start = VelmoEngine::Time::get_frameCount(); }

    void Update()
    {
        const int32_t step = VelmoEngine::Time::get_frameCount() - m_Start;
        if (step == kShowFirstStep)
        {
            ShowSay(std::string(GS::kShowStart) + LanguageName() + std::string(GS::kShowShipped) + Shipped() + ")");
            ShowTexts();
            ShowSay(std::string(GS::kShowTextMesh) + MeshText());
            ShowSay(std::string(GS::kShowBanner) + BannerTexture());
            ShowSpawns();
            m_SpinnerStart = SpinnerAngle();
        }
        else if (step == kShowSoundOffStep)
        {
            ShowSay(std::string(GS::kShowRotator) + ShowNumber(SpinnerAngle() - m_SpinnerStart, "%.1f") +
                    std::string(GS::kShowRotatorAxis) + std::to_string(kShowRotatorFrames) +
                    std::string(GS::kShowRotatorFrames));
            m_OffFrame = VelmoEngine::Time::get_frameCount();
            PlayGated(false);
        }
        else if (step == kShowSoundOnStep)
        {
            PlayGated(true);
            // Apart from the show's lines: the mixed file's reader finds the two one-shots by these frames.
            Debug::Log(std::string(GS::kShowFramesLine) + std::to_string(m_OffFrame) + std::string(GS::kShowFramesAnd) +
                       std::to_string(VelmoEngine::Time::get_frameCount()));
        }
        else if (step == kShowSwitchStep)
        {
            Language::add_LanguageChanged(Handler::Bind<&LanguageShow::OnLanguageChangedEvent>(Self()));
            const bool switched = Language::SwitchLanguage(Str(GS::kShowSwitchTarget));
            Language::remove_LanguageChanged(Handler::Bind<&LanguageShow::OnLanguageChangedEvent>(Self()));
            ShowSay(std::string(GS::kShowSwitch) + std::string(GS::kShowSwitchTarget) + ": " +
                    (switched ? "true" : "false") + std::string(GS::kShowNow) + LanguageName());
            ShowTexts();
            if (title)
                title->Apply(title->key);
            ShowSay(std::string(GS::kShowTextMeshAgain) + MeshText());
            ShowSay(std::string(GS::kShowBanner) + BannerTexture());
        }
    }

    // The scene message every load broadcasts, with the language loaded.
    void OnLanguageChanged(LanguageCode code) { ShowSay(std::string(GS::kShowMessage) + LanguageCodeText(code)); }
    // The event's listeners read the language loaded.
    void OnLanguageChangedEvent() { ShowSay(std::string(GS::kShowEvent) + LanguageName()); }

    Ref<LocalizedTextMesh> title;
    Ref<VelmoEngine::MeshRenderer> banner;
    Ref<VelmoEngine::Transform> spinner;
    Ref<VelmoEngine::GameObject> spark;
    Ref<AudioSource> source;
    Ref<AudioClip> clip;

private:
    using Handler = Language::ChangedHandler;

    Ref<LanguageShow> Self() { return Ref<LanguageShow>(this); }

    static std::string LanguageName() { return LanguageCodeText(Language::get_CurrentLanguage()); }

    static std::string Shipped()
    {
        std::string list;
        const auto languages = Language::GetAvailableLanguages();
        for (int32_t i = 0; languages && i < languages->GetLength(); ++i)
            list += (i ? ", " : "") + ShowText((*languages)[i]);
        return list;
    }

    // Each key's text (and numbers where the entry has them): the default section's, then the HUD's.
    static void ShowTexts()
    {
        const Ref<String> main = Str(GS::kShowMainSection), hud = Str(GS::kShowHudSection);
        ShowEntry(GS::kShowTitleKey, nullptr, false);
        ShowEntry(GS::kShowGreetingKey, main, false);
        ShowEntry(GS::kShowCoinsKey, hud, true);
        ShowEntry(GS::kShowSpeedKey, hud, true);
        ShowSay(std::string(GS::kShowMissing) + ShowText(Language::GetText(Str(GS::kShowMissingKey))));
    }

    // "key: text", or "section key: text (float, int)"; no section: the one-argument lookup.
    static void ShowEntry(std::string_view key, const Ref<String>& section, bool numbers)
    {
        const Ref<String> name = Str(key);
        std::string line = section ? ShowText(section) + " " : std::string();
        line += std::string(key) + ": " + ShowText(section ? Language::GetText(name, section) : Language::GetText(name));
        if (numbers)
            line += " (" + ShowNumber(Language::GetFloat(name, section)) + ", " +
                    std::to_string(Language::GetInt(name, section)) + ")";
        ShowSay(line);
    }

    std::string MeshText() const
    {
        const Ref<VelmoEngine::TextMesh> mesh = title ? title->GetComponent<VelmoEngine::TextMesh>() : nullptr;
        return mesh ? ShowText(mesh->get_text()) : std::string(GS::kShowNone);
    }

    std::string BannerTexture() const
    {
        const Ref<VelmoEngine::Material> material = banner ? banner->get_material() : nullptr;
        const Ref<VelmoEngine::Texture> texture = material ? material->get_mainTexture() : nullptr;
        if (!texture)
            return std::string(GS::kShowNone);
        return ShowText(texture->get_name()) + " " + std::to_string(texture->get_width()) + "x" +
               std::to_string(texture->get_height());
    }

    void ShowSpawns() const
    {
        std::string order;
        for (int32_t i = 0; i < kShowSpawns; ++i)
        {
            const Ref<VelmoEngine::GameObject> instance = PrefabPool::Spawn(spark, true);
            const Ref<PoolTag> tag = instance ? instance->GetComponent<PoolTag>() : nullptr;
            order += (i ? ", " : "") + (tag ? std::to_string(tag->GetPlace()) : std::string(GS::kShowNone));
        }
        ShowSay(std::string(GS::kShowPool) + order);
    }

    float SpinnerAngle() const { return spinner ? spinner->get_localEulerAngles().y : 0.0f; }

    void PlayGated(bool on) const
    {
        const Ref<SoundManager> sounds = SoundManager::get_Instance();
        sounds->set_IsSoundOn(on);
        sounds->PlayOneShot(source, clip);
        const bool soundOn = sounds->get_IsSoundOn();
        ShowSay(std::string(GS::kShowSound) + (soundOn ? "true" : "false") + std::string(GS::kShowOneShot) +
                ShowText(clip ? clip->get_name() : nullptr) + std::string(soundOn ? GS::kShowPlays : GS::kShowRefused));
    }

    int32_t m_Start = 0;
    int32_t m_OffFrame = -1;
    float m_SpinnerStart = 0.0f;
};
} // namespace

void DeclareLanguageShow(managed::Image& image)
{
    managed::DeclareScriptClasses<PoolTag, LanguageShow>(image);
}

} // namespace Game
