#include "Tween/Tests/EngineStandIns.h"

#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tween::Tests {
namespace {

using managed::Ref;
using VelmoEngine::AudioClip;
using VelmoEngine::AudioSource;
using VelmoEngine::Color;
using VelmoEngine::Rect;

// A fresh set per test: googletest builds a new fixture object for each test, so the set's
// constructor registers the fakes before the body runs and its destructor destroys the twins
// afterwards.
class EngineStandInsTest : public TweenTest
{
protected:
    EngineStandIns standIns;
};

TEST_F(EngineStandInsTest, ClassesAreTheEngineApisWithTheirParents)
{
    const managed::Image* engine = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(engine, nullptr);
    const struct
    {
        const char* name;
        const char* parent;
    } cases[] = {{"AudioSource", "Behaviour"},
                 {"AudioClip", "Object"},
                 {"GUIElement", "Behaviour"},
                 {"GUITexture", "GUIElement"},
                 {"GUIText", "GUIElement"}};
    for (const auto& c : cases)
    {
        const managed::Class* klass = engine->FindClass("VelmoEngine", c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        ASSERT_NE(klass->GetParent(), nullptr) << c.name;
        EXPECT_EQ(klass->GetParent()->GetName(), c.parent) << c.name;
    }
    EXPECT_EQ(managed::ClassOf<AudioSource>(), engine->FindClass("VelmoEngine", "AudioSource"));
    EXPECT_EQ(managed::ClassOf<VelmoEngine::GUITexture>(), engine->FindClass("VelmoEngine", "GUITexture"));
}

// Every row of the four classes is left to its module; the stand-ins register them all.
TEST_F(EngineStandInsTest, RowsAreLeftToTheirModulesAndAllFaked)
{
    const std::string prefixes[] = {"VelmoEngine.AudioSource::", "VelmoEngine.AudioClip::",
                                    "VelmoEngine.GUITexture::", "VelmoEngine.GUIText::"};
    // Rows are copied, so the flag cleared further down changes this local list and not the shared
    // table.
    std::vector<VelmoEngine::EngineCall::CallRow> rows;
    for (const VelmoEngine::EngineCall::CallRow& row : VelmoEngine::EngineCall::GetEngineCallRows())
        for (const std::string& prefix : prefixes)
            if (std::string(row.name).starts_with(prefix))
                rows.push_back(row);
    // Bind registers 17 rows for AudioSource, 9 for AudioClip, 6 for GUITexture and 4 for GUIText,
    // 36 together. A row added to one of these classes needs its fake there and a new total here.
    ASSERT_EQ(rows.size(), 36u);
    for (VelmoEngine::EngineCall::CallRow& row : rows)
    {
        EXPECT_TRUE(row.boundLater) << row.name;
        row.boundLater = false;  // registered here on purpose
    }
    EXPECT_EQ(VelmoEngine::EngineCall::FindUnmatchedRegistrations(rows), std::vector<std::string>());
}

TEST_F(EngineStandInsTest, AudioSourceRecordsWhatItIsGiven)
{
    AudioSourceStandIn& source = standIns.NewSource();
    AudioClipStandIn& clip = standIns.NewClip(3.0f);
    AudioSource& twin = *source.twin;

    EXPECT_EQ(twin.get_volume(), 1.0f);
    EXPECT_EQ(twin.get_pitch(), 1.0f);
    EXPECT_TRUE(twin.get_playOnAwake());
    EXPECT_EQ(twin.get_clip(), nullptr);

    twin.set_volume(0.25f);
    twin.set_pitch(2.0f);
    twin.set_playOnAwake(false);
    twin.set_clip(clip.twin);
    EXPECT_EQ(source.volume, 0.25f);
    EXPECT_EQ(twin.get_pitch(), 2.0f);
    EXPECT_FALSE(source.playOnAwake);
    EXPECT_EQ(twin.get_clip(), clip.twin);
    EXPECT_EQ(twin.get_clip()->get_length(), 3.0f);
    // The length is changed on the native side after the clip was assigned; the getter reads the
    // record on each call, so the twin reports 1.5 at once.
    clip.length = 1.5f;
    EXPECT_EQ(clip.twin->get_length(), 1.5f);

    twin.PlayOneShot(clip.twin);
    EXPECT_EQ(source.oneShots, 1);
    // The short form passes a volume scale of 1.
    EXPECT_EQ(source.lastVolumeScale, 1.0f);
    AudioClipStandIn& other = standIns.NewClip();
    twin.PlayOneShot(other.twin, 0.5f);
    EXPECT_EQ(source.oneShots, 2);
    EXPECT_EQ(source.lastOneShot, other.twin);
    EXPECT_EQ(source.lastVolumeScale, 0.5f);
    EXPECT_EQ(source.clip, clip.twin);  // a one-shot leaves the source's clip
}

TEST_F(EngineStandInsTest, NonFinitePitchIsIgnored)
{
    AudioSourceStandIn& source = standIns.NewSource();
    // Each bad value is skipped by the isfinite check in the fake, so the pitch keeps its initial
    // 1. Zero is finite and is stored.
    for (float bad : {INFINITY, -INFINITY, NAN})
    {
        source.twin->set_pitch(bad);
        EXPECT_EQ(source.pitch, 1.0f) << bad;
    }
    source.twin->set_pitch(0.0f);
    EXPECT_EQ(source.pitch, 0.0f);
}

TEST_F(EngineStandInsTest, GUIElementsRecordColourTextureInsetMaterialAndText)
{
    GUITextureStandIn& texture = standIns.NewGUITexture();
    VelmoEngine::GUITexture& element = *texture.twin;
    const Color grey = element.get_color();
    EXPECT_EQ(grey.r, 0.5f);
    EXPECT_EQ(grey.a, 0.5f);
    element.set_color(Color(0.1f, 0.2f, 0.3f, 0.0f));
    EXPECT_EQ(texture.color.g, 0.2f);
    EXPECT_EQ(element.get_color().a, 0.0f);
    Ref<VelmoEngine::Texture2D> image = managed::New<VelmoEngine::Texture2D>();
    element.set_texture(image);
    EXPECT_EQ(element.get_texture(), image);
    element.set_pixelInset(Rect(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(texture.pixelInset.width, 3.0f);
    EXPECT_EQ(element.get_pixelInset().y, 2.0f);

    Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
    GUITextStandIn& text = standIns.NewGUIText(material);
    EXPECT_EQ(text.twin->get_material(), material);
    text.twin->set_text(managed::String::FromUtf8("Score"));
    EXPECT_EQ(text.text, "Score");
    EXPECT_EQ(text.textSets, 1);
}

TEST_F(EngineStandInsTest, LookupAndAdditionByTypeAndName)
{
    const std::vector<Ref<VelmoEngine::Component>> components = {standIns.NewGUIText().twin,
                                                                  standIns.NewSource().twin,
                                                                  standIns.NewGUITexture().twin};
    using S = EngineStandIns;
    EXPECT_EQ(S::FirstOfType(components, managed::TypeOf<AudioSource>().Get()), components[1]);
    // Both GUI twins derive from GUIElement; the GUIText at index 0 is met first. A lookup matches
    // derived classes, not just the exact one.
    EXPECT_EQ(S::FirstOfType(components, managed::TypeOf<VelmoEngine::GUIElement>().Get()), components[0]);
    EXPECT_EQ(S::FirstOfType(components, managed::TypeOf<VelmoEngine::Light>().Get()), nullptr);
    EXPECT_EQ(S::FirstOfType(components, nullptr), nullptr);

    const Ref<VelmoEngine::Component> added = standIns.AddByName(managed::String::FromUtf8("AudioSource").Get());
    ASSERT_NE(VelmoEngine::As<AudioSource>(added), nullptr);
    EXPECT_NE(S::NativeOf<AudioSourceStandIn>(added.Get()), nullptr);
    EXPECT_EQ(S::NativeOf<GUITextureStandIn>(added.Get()), nullptr);
    const Ref<VelmoEngine::Component> byType = standIns.AddByType(managed::TypeOf<VelmoEngine::GUITexture>().Get());
    EXPECT_NE(S::NativeOf<GUITextureStandIn>(byType.Get()), nullptr);
    EXPECT_NE(added->m_InstanceID, byType->m_InstanceID);
    EXPECT_EQ(standIns.AddByName(managed::String::FromUtf8("Light").Get()), nullptr);
}

TEST_F(EngineStandInsTest, DestroyedTwinRaisesNullReference)
{
    // Declared outside the block so that the managed reference outlives the set that made it.
    Ref<AudioSource> twin;
    {
        EngineStandIns local;
        twin = local.NewSource().twin;
    }
    EXPECT_EQ(twin->m_CachedPtr, nullptr);
    EXPECT_EQ(twin->m_InstanceID, 0);
    try
    {
        twin->get_volume();
        // Reached only when the getter returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const managed::ThrownException& e)
    {
        EXPECT_EQ(e.GetException()->GetClass(), managed::ClassOf<managed::NullReferenceException>());
    }
}

} // namespace
} // namespace Tween::Tests
