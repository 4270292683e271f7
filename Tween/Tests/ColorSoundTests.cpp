// The colour tween on GUI elements, renderer materials and lights, and the sound and clip tweens on audio sources,
// through the life cycle on a fake scene.

#include "Tween/Tests/ValueSceneSupport.h"

#include "Tween/TweenMessages.h"

#include "Platform/Managed/Exception.h"

namespace Tween::Tests {
namespace {

using managed::Hashtable;
using managed::Ref;
using VelmoEngine::Color;

// A tween here lasts one second and is stepped in quarters, so frames one to five land at 0, 0.25,
// 0.5, 0.75 and 1. Five frames therefore finish it, and three leave it at the half.
class ColorTweenTest : public ValueSceneTest
{
protected:
    // The four fixed keys are set after the entries and win over an equal key there, so a test
    // picks another curve through ease and not through an entry.
    static Ref<Hashtable> ColorTable(const std::vector<Entry>& entries,
                                     Tweener::EaseType ease = Tweener::EaseType::Linear)
    {
        Ref<Hashtable> table = Table(entries);
        table->Set(Key(Params::kKind), Text(Kinds::kTint));
        table->Set(Key(Params::kVariant), Text(Kinds::kToward));
        table->Set(Key(Params::kDuration), B(1.0f));
        table->Set(Key(Params::kEasing), B(ease));
        return table;
    }

    // Launched and started on the object; each Frame then steps a quarter of the way (the first at 0).
    Ref<Tweener> Started(ValueFakeObject& o, Ref<Hashtable> table)
    {
        Ref<Tweener> tween = LaunchOn(o.gameObject, std::move(table));
        RunStart(*tween);
        return tween;
    }

    static void Frames(Tweener& tween, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(tween, 0.25f);
    }
};

TEST_F(ColorTweenTest, EachMaterialGoesFromItsOwnColourToTheOneEndColour)
{
    ValueFakeObject& o = AddObject();
    AddRenderer(o, {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 0)});
    Ref<Tweener> tween = Started(o, ColorTable({{Params::kTint, B(Color(0, 0.5f, 1, 0))}}));
    // Three colours are kept for each of the three materials, so 3 x 3 = 9.
    ASSERT_EQ(tween->colorValues->GetCount(), 9);

    Frames(*tween, 1);
    ExpectColor(ColorOf(*o.materials[0]), Color(1, 0, 0, 1));
    Frames(*tween, 2);  // the step at one half
    // Half way from each material's own colour: red goes from 1 to 0 and gives 0.5, green from 0
    // to 0.5 gives 0.25. The second material's green starts at 1 and so stands at 0.75, and the
    // third's alpha is 0 at both ends and stays there.
    ExpectColor(ColorOf(*o.materials[0]), Color(0.5f, 0.25f, 0.5f, 0.5f));
    ExpectColor(ColorOf(*o.materials[1]), Color(0, 0.75f, 0.5f, 0.5f));
    ExpectColor(ColorOf(*o.materials[2]), Color(0, 0.25f, 1, 0));
    Frames(*tween, 2);
    EXPECT_TRUE(Destroyed(*tween));
    for (ValueFakeMaterial* material : o.materials)
        ExpectColor(ColorOf(*material), Color(0, 0.5f, 1, 0));
}

TEST_F(ColorTweenTest, TheEndColourIsTintElseTheChannelsGivenThenTheAlphaOverride)
{
    struct Case
    {
        const char* name;
        // Bound to the temporary list in the initialiser of cases. Aggregate initialisation with
        // braces keeps that list alive as long as the array, so the cases are to be read in place;
        // a copied Case would still refer to the array's lists.
        const std::vector<Entry>& entries;
        Color end;  // from (0.2, 0.4, 0.6, 0.8)
    };
    // A tint takes the whole colour, and the red part of 0.5 beside it is ignored. Without a tint
    // each channel given replaces one component and the rest keep the start, so green 0 gives
    // (0.2, 0, 0.6, 0.8). Alpha is settled last, by the extent ahead of the opacity, even over a
    // tint: opacity 0 turns (1, 1, 1, 1) into (1, 1, 1, 0).
    const Case cases[] = {
        {"nothing given", {}, Color(0.2f, 0.4f, 0.6f, 0.8f)},
        {"tint", {{Params::kTint, B(Color(1, 1, 0, 0))}}, Color(1, 1, 0, 0)},
        {"tint over a channel", {{Params::kTint, B(Color(1, 1, 0, 0))}, {Params::kRedPart, B(0.5f)}},
         Color(1, 1, 0, 0)},
        {"one channel", {{Params::kGreenPart, B(0.0f)}}, Color(0.2f, 0.0f, 0.6f, 0.8f)},
        {"every channel",
         {{Params::kRedPart, B(0.1f)}, {Params::kGreenPart, B(0.3f)}, {Params::kBluePart, B(0.5f)},
          {Params::kAlphaPart, B(0.7f)}},
         Color(0.1f, 0.3f, 0.5f, 0.7f)},
        {"extent over the alpha channel", {{Params::kAlphaPart, B(0.7f)}, {Params::kExtent, B(0.25f)}},
         Color(0.2f, 0.4f, 0.6f, 0.25f)},
        {"extent over opacity", {{Params::kOpacity, B(0.5f)}, {Params::kExtent, B(0.25f)}},
         Color(0.2f, 0.4f, 0.6f, 0.25f)},
        {"opacity over the tint's alpha", {{Params::kTint, B(Color(1, 1, 1, 1))}, {Params::kOpacity, B(0.0f)}},
         Color(1, 1, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueFakeObject& o = AddObject();
        AddLight(o, Color(0.2f, 0.4f, 0.6f, 0.8f));
        Ref<Tweener> tween = Started(o, ColorTable(c.entries));
        Frames(*tween, 5);
        EXPECT_TRUE(Destroyed(*tween));
        ExpectColor(o.lightColor, c.end);
    }
}

TEST_F(ColorTweenTest, OnlyTheFirstColourHolderInOrderIsTweened)
{
    // Each component of start differs from that of end by 0.5, so a holder driven by mistake shows
    // in any channel.
    const Color start(0.5f, 0.5f, 0.5f, 0.5f), end(1, 0, 1, 0);
    // The pass number says how many holders outrank the light: 0 is the light alone, 1 adds a
    // renderer, 2 a GUI text, 3 a GUI texture. At 2 the text's material must reach the end while
    // the light and the renderer keep the start.
    for (int holders = 0; holders < 4; ++holders)
    {
        SCOPED_TRACE(holders);
        // Added from the last in order to the first: the one added last must be the one driven.
        ValueFakeObject& o = AddObject();
        AddLight(o, start);
        // Made on every pass, though only passes 2 and 3 attach it to a text, so that the check
        // below can read it each time.
        ValueFakeMaterial& textMaterial = AddMaterial("_Color", start);
        GUITextureStandIn* texture = nullptr;
        if (holders >= 1)
            AddRenderer(o, {start});
        if (holders >= 2)
            AddComponent(o, standIns.NewGUIText(textMaterial.twin).twin);
        if (holders >= 3)
        {
            texture = &standIns.NewGUITexture();
            AddComponent(o, texture->twin);
        }
        Ref<Tweener> tween = Started(o, ColorTable({{Params::kTint, B(end)}}));
        Frames(*tween, 5);
        ExpectColor(o.lightColor, holders == 0 ? end : start);
        if (holders >= 1)
            ExpectColor(ColorOf(*o.materials[0]), holders == 1 ? end : start);
        ExpectColor(ColorOf(textMaterial), holders == 2 ? end : start);
        if (texture)
            ExpectColor(texture->color, end);
    }
}

TEST_F(ColorTweenTest, AnObjectWithoutAColourHolderRunsItsTimeAndChangesNothing)
{
    ValueFakeObject& o = AddObject();
    Ref<Hashtable> table = ColorTable({{Params::kTint, B(Color(1, 1, 1, 1))}});
    // The finish message is the sign that the tween ran to its end, as there is no colour to look
    // at.
    table->Set(Key(Params::kOnFinish), Text("Done"));
    Ref<Tweener> tween = Started(o, table);
    ASSERT_EQ(tween->colorValues->GetCount(), 3);
    ExpectColor((*tween->colorValues)[0], Color());
    Frames(*tween, 5);
    EXPECT_EQ(MethodsSent(), (std::vector<std::string>{"Done"}));
    // A missing colour holder is no error, unlike a missing source in the sound tweens below.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(ColorTweenTest, ALightEndsExactlyOnTheEndColourThoughTheCurveOvershoots)
{
    ValueFakeObject& o = AddObject();
    AddLight(o, Color(0, 0, 0, 0));
    const Color end(0.3f, 0.6f, 0.9f, 0.7f);
    Ref<Tweener> tween = Started(o, ColorTable({{Params::kTint, B(end)}}, Tweener::EaseType::BackOut));
    float highest = 0.0f;
    // The four frames before the completing one, at 0 to 0.75. The highest blue is kept over them,
    // since the overshoot need not show in the last of them.
    for (int i = 0; i < 4; ++i)
    {
        Frames(*tween, 1);
        highest = std::max(highest, o.lightColor.b);
    }
    EXPECT_GT(highest, end.b);
    // The completing frame has to leave the light on the end colour, not on a reading beyond it.
    Frames(*tween, 1);
    EXPECT_TRUE(Destroyed(*tween));
    ExpectColor(o.lightColor, end);
}

TEST_F(ColorTweenTest, RowsBeyondTheRenderersMaterialsAndEmptySlotsAreSkipped)
{
    ValueFakeObject& o = AddObject();
    AddRenderer(o, {Color(0, 0, 0, 0), Color(0, 0, 0, 0), Color(0, 0, 0, 0)});
    // Kept because the slot is popped later: the vector holds plain pointers, so the material can
    // still be read once the renderer no longer lists it.
    ValueFakeMaterial* last = o.materials[2];
    o.materials[1] = nullptr;  // an empty slot: a row of zero that nothing receives
    Ref<Tweener> tween = Started(o, ColorTable({{Params::kTint, B(Color(1, 1, 1, 1))}}));
    // The empty slot is counted too, 3 x 3 = 9, which keeps the rows after it in line with their
    // slots.
    ASSERT_EQ(tween->colorValues->GetCount(), 9);
    Frames(*tween, 3);
    ExpectColor(ColorOf(*last), Color(0.5f, 0.5f, 0.5f, 0.5f));
    // The renderer loses its last material while the tween runs: that row is skipped from now on.
    o.materials.pop_back();
    // The last two steps include the completing one, which has to respect the smaller material
    // count as well. The popped material therefore stays at the 0.5 of the third frame while the
    // first one goes on to 1.
    Frames(*tween, 2);
    EXPECT_TRUE(Destroyed(*tween));
    ExpectColor(ColorOf(*o.materials[0]), Color(1, 1, 1, 1));
    ExpectColor(ColorOf(*last), Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(ColorTweenTest, TheNamedColourSelectsTheMaterialsProperty)
{
    ValueFakeObject& o = AddObject();
    AddRenderer(o, {Color(0, 0, 0, 0)}, "_TintColor");
    o.materials[0]->colors[ValuePropertyId("_Color")] = Color(0.5f, 0.5f, 0.5f, 0.5f);
    Ref<Tweener> tween = LaunchOn(o.gameObject, ColorTable({{Params::kTint, B(Color(1, 1, 1, 1))}}));
    EXPECT_EQ(tween->namedColor, Tweener::MainColor);
    // Changed after the launch, which leaves MainColor, and before the start, so that the start
    // and the steps after it work on _TintColor.
    tween->namedColor = Tweener::TintColor;
    RunStart(*tween);
    Frames(*tween, 5);
    ExpectColor(ColorOf(*o.materials[0], "_TintColor"), Color(1, 1, 1, 1));
    ExpectColor(ColorOf(*o.materials[0], "_Color"), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(ColorTweenTest, TheNamedColoursAreDeclaredByTheirPropertyNames)
{
    const managed::Class* klass = managed::ClassOf<Tweener::NamedValueColor>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetName(), "Tweener+NamedValueColor");
    EXPECT_STREQ(Tweener::NamedColorProperty(Tweener::MainColor), "_Color");
    EXPECT_STREQ(Tweener::NamedColorProperty(Tweener::TintColor), "_TintColor");
    // A number no member has names the main colour.
    EXPECT_STREQ(Tweener::NamedColorProperty(static_cast<Tweener::NamedValueColor>(7)), "_Color");
    EXPECT_EQ(static_cast<int32_t>(Tweener::Defaults::defaultColorProperty), 0);
}

class SoundTweenTest : public ColorTweenTest
{
protected:
    static Ref<Hashtable> SoundTable(const std::vector<Entry>& entries)
    {
        Ref<Hashtable> table = Table(entries);
        table->Set(Key(Params::kKind), Text(Kinds::kSound));
        table->Set(Key(Params::kVariant), Text(Kinds::kToward));
        table->Set(Key(Params::kDuration), B(1.0f));
        table->Set(Key(Params::kEasing), B(Tweener::EaseType::Linear));
        return table;
    }

    // No duration, variant or easing is given: the length of a clip tween comes from the clip and
    // the pitch when it starts.
    static Ref<Hashtable> ClipTable(const std::vector<Entry>& entries)
    {
        Ref<Hashtable> table = Table(entries);
        table->Set(Key(Params::kKind), Text(Kinds::kClipShot));
        return table;
    }
};

TEST_F(SoundTweenTest, SoundToEasesVolumeAndPitchAndLeavesWhatIsNotGiven)
{
    struct Case
    {
        const char* name;
        const std::vector<Entry>& entries;
        // Compared with exact equality, which works because the quarter steps are exact in binary:
        // from 1 to 0.5 the volumes are 1, 0.875, 0.75, 0.625 and 0.5.
        std::vector<float> volumes, pitches;  // at every step, the completion's last
    };
    // A new source stands at volume 1 and pitch 1, so the value not given is expected to read 1 at
    // every step.
    const Case cases[] = {
        {"loudness only", {{Params::kLoudness, B(0.0f)}}, {1, 0.75f, 0.5f, 0.25f, 0}, {1, 1, 1, 1, 1}},
        {"pitch level only", {{Params::kPitchLevel, B(3.0f)}}, {1, 1, 1, 1, 1}, {1, 1.5f, 2, 2.5f, 3}},
        {"both", {{Params::kLoudness, B(0.5f)}, {Params::kPitchLevel, B(0.0f)}},
         {1, 0.875f, 0.75f, 0.625f, 0.5f}, {1, 0.75f, 0.5f, 0.25f, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueFakeObject& o = AddObject();
        AudioSourceStandIn& source = standIns.NewSource();
        AddComponent(o, source.twin);
        Ref<Tweener> tween = Started(o, SoundTable(c.entries));
        EXPECT_EQ(tween->audioTarget.Get(), source.twin.Get());
        std::vector<float> volumes, pitches;
        for (int i = 0; i < 5; ++i)
        {
            Frames(*tween, 1);
            volumes.push_back(source.volume);
            pitches.push_back(source.pitch);
        }
        EXPECT_TRUE(Destroyed(*tween));
        EXPECT_EQ(volumes, c.volumes);
        EXPECT_EQ(pitches, c.pitches);
    }
}

TEST_F(SoundTweenTest, TheTablesSourceComesBeforeTheObjectsOwn)
{
    ValueFakeObject& o = AddObject();
    AudioSourceStandIn& own = standIns.NewSource();
    AudioSourceStandIn& given = standIns.NewSource();
    AddComponent(o, own.twin);
    Ref<Tweener> tween =
        Started(o, SoundTable({{Params::kSoundSource, given.twin}, {Params::kLoudness, B(0.0f)}}));
    Frames(*tween, 5);
    EXPECT_EQ(given.volume, 0.0f);
    EXPECT_EQ(own.volume, 1.0f);
}

TEST_F(SoundTweenTest, SoundToWithoutASourceLogsOneErrorAndDisposesTheTween)
{
    for (const bool emptyGiven : {false, true})
    {
        SCOPED_TRACE(emptyGiven ? "an empty source given" : "no source");
        LoggedErrors().clear();
        ValueFakeObject& o = AddObject();
        // A source on the object is not taken in place of an empty one the table names.
        AudioSourceStandIn& own = standIns.NewSource();
        if (emptyGiven)
            AddComponent(o, own.twin);
        Ref<Hashtable> table = SoundTable({{Params::kLoudness, B(0.0f)}});
        // The key is present with a null value. A start that only tested the value for null would
        // take this for an absent key and fall back to the object's own source.
        if (emptyGiven)
            table->Set(Key(Params::kSoundSource), Ref<managed::Object>());
        Ref<Tweener> tween = Started(o, table);
        EXPECT_EQ(LoggedErrors(), (std::vector<std::string>{Messages::kPrepareSoundToNoSource}));
        EXPECT_TRUE(Destroyed(*tween));
        EXPECT_EQ(Tweener::tweenList->GetCount(), 0);
        EXPECT_EQ(tween->applyStep, nullptr);
        EXPECT_EQ(own.volume, 1.0f);
    }
}

TEST_F(SoundTweenTest, APlayedClipLastsItsLengthOverThePitch)
{
    struct Case
    {
        float sourcePitch;
        std::optional<float> pitchLevel;
        float length;
        float duration;
    };
    // The duration is the clip's length over the absolute pitch, where a pitch level given
    // replaces the source's pitch: 3 / 2 = 1.5, 3 / 0.5 = 6, and 2 / 4 = 0.5 even though the
    // source itself stands at 0.
    const Case cases[] = {{1.0f, std::nullopt, 3.0f, 3.0f}, {1.0f, 2.0f, 3.0f, 1.5f}, {0.5f, std::nullopt, 3.0f, 6.0f},
                          {0.0f, 4.0f, 2.0f, 0.5f},
                          // Backward at twice the speed: as long as forward, not a duration below 0 that never ends.
                          {1.0f, -2.0f, 3.0f, 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        ValueFakeObject& o = AddObject();
        AudioSourceStandIn& source = standIns.NewSource();
        source.pitch = c.sourcePitch;
        AddComponent(o, source.twin);
        Ref<Hashtable> table = ClipTable({{Params::kSoundClip, standIns.NewClip(c.length).twin}});
        if (c.pitchLevel)
            table->Set(Key(Params::kPitchLevel), B(*c.pitchLevel));
        Ref<Tweener> tween = Started(o, table);
        EXPECT_EQ(tween->tweenDuration, c.duration);
        EXPECT_EQ(tween->applyStep, &Tweener::StepPlayClip);
    }
}

TEST_F(SoundTweenTest, PlayClipOnAnObjectWithoutASourceLeavesANewSourceThatDoesNotPlayOnAwake)
{
    ValueFakeObject& o = AddObject();
    AudioClipStandIn& clip = standIns.NewClip(0.5f);
    Ref<Tweener> tween = Started(o, ClipTable({{Params::kSoundClip, clip.twin}}));
    ASSERT_EQ(o.components.size(), 1u);
    auto* source = EngineStandIns::NativeOf<AudioSourceStandIn>(o.components[0].Get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(tween->audioTarget.Get(), o.components[0].Get());
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_EQ(source->clip.Get(), clip.twin.Get());
    // The 0.5 second clip moves by a half at each quarter-second frame, so the frames land at 0,
    // 0.5 and 1 and the third ends the tween. The added source stays on the object afterwards.
    Frames(*tween, 3);
    EXPECT_TRUE(Destroyed(*tween));
    EXPECT_EQ(o.components.size(), 1u);
}

TEST_F(SoundTweenTest, PlayClipChangesTheGivenSourcesClipPitchAndVolumeForGood)
{
    ValueFakeObject& o = AddObject();
    AudioSourceStandIn& source = standIns.NewSource();
    source.volume = 0.3f;
    AudioClipStandIn& clip = standIns.NewClip(1.5f);
    // 1.5 seconds at pitch 1.5 last 1 second, which the six frames below cover. The source starts
    // with volume 0.3 so that the write of 0.8 shows.
    Ref<Tweener> tween = Started(o, ClipTable({{Params::kSoundClip, clip.twin},
                                               {Params::kSoundSource, source.twin},
                                               {Params::kPitchLevel, B(1.5f)},
                                               {Params::kLoudness, B(0.8f)}}));
    EXPECT_TRUE(o.components.empty());  // none added
    Frames(*tween, 6);
    EXPECT_TRUE(Destroyed(*tween));
    EXPECT_EQ(source.clip.Get(), clip.twin.Get());
    EXPECT_EQ(source.pitch, 1.5f);
    EXPECT_EQ(source.volume, 0.8f);
}

TEST_F(SoundTweenTest, PlayClipWithoutAClipOrAtPitchZeroLogsOneErrorAndDisposes)
{
    struct Case
    {
        const char* name;
        // False leaves the clip's key out of the table; nullClip puts the key in with a null
        // value. Both must end in the same error.
        bool clipGiven;
        bool nullClip;
        std::optional<float> pitchLevel;
        float sourcePitch;
        const char* error;
    };
    const Case cases[] = {
        {"no clip", false, false, std::nullopt, 1.0f, Messages::kPlayClipNoClip},
        {"an empty clip", true, true, std::nullopt, 1.0f, Messages::kPlayClipNoClip},
        {"pitch level 0", true, false, 0.0f, 1.0f, Messages::kPlayClipZeroPitch},
        {"a source at pitch 0", true, false, std::nullopt, 0.0f, Messages::kPlayClipZeroPitch},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoggedErrors().clear();
        ValueFakeObject& o = AddObject();
        AudioSourceStandIn& source = standIns.NewSource();
        source.pitch = c.sourcePitch;
        source.volume = 0.4f;
        AddComponent(o, source.twin);
        // The loudness differs from the source's 0.4, so a start that wrote to the source before
        // it had checked clip and pitch would be caught by the volume check below.
        Ref<Hashtable> table = ClipTable({{Params::kLoudness, B(1.0f)}});
        if (c.clipGiven)
            table->Set(Key(Params::kSoundClip), c.nullClip ? Ref<managed::Object>() : standIns.NewClip(2.0f).twin);
        if (c.pitchLevel)
            table->Set(Key(Params::kPitchLevel), B(*c.pitchLevel));
        Ref<Tweener> tween = Started(o, table);
        EXPECT_EQ(LoggedErrors(), (std::vector<std::string>{c.error}));
        EXPECT_TRUE(Destroyed(*tween));
        EXPECT_EQ(tween->applyStep, nullptr);
        EXPECT_FALSE(tween->audioTarget);
        // The source is left as it was.
        EXPECT_FALSE(source.clip);
        EXPECT_EQ(source.pitch, c.sourcePitch);
        EXPECT_EQ(source.volume, 0.4f);
    }
}

TEST_F(SoundTweenTest, PlayClipWithAnEmptyGivenSourceAddsNoneAndDisposes)
{
    ValueFakeObject& o = AddObject();
    Ref<Tweener> tween = Started(o, ClipTable({{Params::kSoundClip, standIns.NewClip(1.0f).twin},
                                               {Params::kSoundSource, Ref<managed::Object>()}}));
    // A null source in the table is an error of its own; an absent key is what makes the start add
    // a source.
    EXPECT_EQ(LoggedErrors(), (std::vector<std::string>{Messages::kPlayClipNoSource}));
    EXPECT_TRUE(Destroyed(*tween));
    EXPECT_TRUE(o.components.empty());
}

TEST_F(SoundTweenTest, ASourceOrClipOfAnotherTypeRaises)
{
    ValueFakeObject& o = AddObject();
    // The launch accepts the table as it is; the type is checked when the start reads the entry,
    // so only RunStart is expected to raise.
    Ref<Tweener> wrongClip = LaunchOn(o.gameObject, ClipTable({{Params::kSoundClip, Text("boom")}}));
    EXPECT_THROW(RunStart(*wrongClip), managed::ThrownException);
    Ref<Tweener> wrongSource = LaunchOn(o.gameObject, SoundTable({{Params::kSoundSource, B(1.0f)}}));
    EXPECT_THROW(RunStart(*wrongSource), managed::ThrownException);
    EXPECT_EQ(wrongSource->applyStep, nullptr);
}

} // namespace
} // namespace Tween::Tests
