// Level 0's sound show, on the kept starter: its own source plays the blip once (PlayOneShot) at the start, the
// source of its child "Chime" (through that object's low-pass filter) plays the chime a second later
// (PlayDelayed). It logs what the sources report at the start and in a few frames: whether each plays, its
// position and its clip's length.
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Platform/Managed/Image.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;

std::string SoundShowNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string SoundShowReport(const char* name, const Ref<AudioSource>& source)
{
    if (!source)
        return std::string(name) + " missing";
    Ref<AudioClip> clip = source->get_clip();
    return std::string(name) + " isPlaying " + (source->get_isPlaying() ? "true" : "false") + ", time " +
           SoundShowNumber(source->get_time()) + ", clip.length " + SoundShowNumber(clip ? clip->get_length() : 0.0f);
}

class SoundShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", SoundShow, MonoBehaviour)
    VELMO_FIELDS(0, m_Frames)
    void Start()
    {
        m_Blip = GetComponent<AudioSource>();
        if (get_transform()->get_childCount() > 0)
            m_Chime = get_transform()->GetChild(0)->GetComponent<AudioSource>();
        if (!m_Blip || !m_Chime)
        {
            Debug::Log("Sound show: " + SoundShowReport("blip", m_Blip) + "; " + SoundShowReport("chime", m_Chime));
            return;
        }
        m_Blip->PlayOneShot(m_Blip->get_clip());
        m_Chime->PlayDelayed(1.0f);
        Debug::Log("Sound show: started; " + Report());
    }
    void Update()
    {
        ++m_Frames;
        if (m_Blip && m_Chime && (m_Frames == 15 || m_Frames == 45 || m_Frames == 75 || m_Frames == 120))
            Debug::Log("Sound show: frame " + std::to_string(m_Frames) + ": " + Report());
    }
    std::string Report() { return SoundShowReport("blip", m_Blip) + "; " + SoundShowReport("chime", m_Chime); }

    int m_Frames = 0;
    Ref<AudioSource> m_Blip;
    Ref<AudioSource> m_Chime;
};
} // namespace

void DeclareSoundShow(managed::Image& image)
{
    managed::DeclareScriptClasses<SoundShow>(image);
}

} // namespace Game
