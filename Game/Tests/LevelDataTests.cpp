#include "Game/Tests/LevelJsonText.h"

#include "Game/Level/GameImage.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Level/LevelData.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Game::LevelData;
using Game::Tests::LevelText;
using Game::Tests::LevelTextReplace;
using Game::Tests::ThreeWaveLevelText;
using managed::Ref;
namespace LevelJson = Game::LevelJson;
namespace LvStr = Game::GameStrings;

namespace level_data_tests {

// Every field of data as one text, to compare two states whole.
std::string Describe(const LevelData& data)
{
    std::string out = "lives " + std::to_string(data.startingLives) + " tiles " + std::to_string(data.tileSetting) +
                      " coins " + std::to_string(data.startingCoins) + " bonus " + std::to_string(data.earlyCallBonus) +
                      " extra " + std::to_string(data.extraItemSlots);
    if (data.waves)
        for (int32_t w = 0; w < data.waves->GetCount(); ++w)
        {
            const Game::WaveData& wave = *(*data.waves)[w];
            out += "\nwave " + std::to_string(wave.delay) + " at " + std::to_string(wave.startTime);
            for (int32_t i = 0; i < wave.spawns->GetCount(); ++i)
            {
                const Game::SpawnEntry& spawn = *(*wave.spawns)[i];
                out += " [" + std::to_string(spawn.delay) + " " + std::to_string(spawn.gate) + " " +
                       std::to_string(spawn.enemyKind) + " " + (spawn.tag ? spawn.tag->ToUtf8() : "null") + "]";
            }
        }
    out += "\nitems";
    if (data.availableItems)
        for (int32_t i = 0; i < data.availableItems->GetCount(); ++i)
            out += " " + std::to_string((*data.availableItems)[i]);
    if (data.slotSchedules)
        for (int32_t t = 0; t < data.slotSchedules->GetCount(); ++t)
        {
            out += "\nslots";
            for (const auto& entry : *(*data.slotSchedules)[t]->slots)
                out += " " + entry.key->ToUtf8() + "=" + std::to_string(entry.value);
        }
    return out;
}

// A good level unlike the template in every field: the state the bad reads must leave as it is.
std::string OtherLevelText()
{
    std::string text = ThreeWaveLevelText(R"([{@id@:"6"}])");
    const std::pair<const char*, const char*> changes[] = {
        {R"(@lives@:"20")", R"(@lives@:"33", @extra@:"2")"},
        {R"(@tiles@:"1")", R"(@tiles@:"2")"},
        {R"(@coins@:"300")", R"(@coins@:"410")"},
        {R"(@bonus@:"5")", R"(@bonus@:"8")"},
        {R"(@wdelay@:"2.5")", R"(@wdelay@:"3.5")"},
        {R"(@sdelay@:"0.5", @gate@:"9", @kind@:"3", @tag@:"fast")", R"(@sdelay@:"0.25", @gate@:"5", @kind@:"6", @tag@:"slow")"},
        {R"({@sid@:"1", @from@:"1"})", R"({@sid@:"1", @from@:"2"}, {@sid@:"5", @from@:"4"})"},
    };
    for (const auto& [from, to] : changes)
        text = LevelTextReplace(text, LevelText(from), LevelText(to));
    return text;
}

} // namespace level_data_tests

namespace {

class LevelDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game::RegisterGameImage();
        data = managed::New<LevelData>();
    }

    bool Read(const std::string& text)
    {
        return LevelJson::ReadLevel(text, "level02", *data, error);
    }

    int32_t SlotWave(int32_t tile, const std::string& name)
    {
        int32_t wave = -1;
        (*data->slotSchedules)[tile]->slots->TryGetValue(managed::String::FromUtf8(name), wave);
        return wave;
    }

    Ref<LevelData> data;
    std::string error;
};

TEST_F(LevelDataTest, ReadsTheStartingValuesWavesItemsAndSlotSchedules)
{
    ASSERT_TRUE(Read(ThreeWaveLevelText())) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(data->startingLives, 20);
    EXPECT_EQ(data->tileSetting, 1);
    EXPECT_EQ(data->startingCoins, 300);
    EXPECT_EQ(data->earlyCallBonus, 5);
    EXPECT_EQ(data->extraItemSlots, 0);  // the key is absent

    ASSERT_EQ(data->waves->GetCount(), 3);
    const Ref<Game::WaveData>& first = (*data->waves)[0];
    EXPECT_EQ(first->delay, 2.5f);
    ASSERT_EQ(first->spawns->GetCount(), 2);
    const Ref<Game::SpawnEntry>& spawn = (*first->spawns)[1];
    EXPECT_EQ(spawn->delay, 0.5f);
    EXPECT_EQ(spawn->gate, 9);
    EXPECT_EQ(spawn->enemyKind, 3);
    EXPECT_EQ(spawn->tag->ToUtf8(), "fast");

    ASSERT_EQ(data->availableItems->GetCount(), 2);
    EXPECT_EQ((*data->availableItems)[0], 4);
    EXPECT_EQ((*data->availableItems)[1], 7);

    ASSERT_EQ(data->slotSchedules->GetCount(), 2);
    EXPECT_EQ(SlotWave(0, std::string(LvStr::kLevelSlotPrefix) + "3"), 3);
    EXPECT_EQ(SlotWave(0, std::string(LvStr::kLevelSlotPrefix) + "1"), 1);
    EXPECT_EQ((*data->slotSchedules)[1]->slots->GetCount(), 0);
}

TEST_F(LevelDataTest, AWaveStartsItsDelayAfterThePreviousWavesSpawnDelays)
{
    ASSERT_TRUE(Read(ThreeWaveLevelText())) << error;
    // The first wave's start is its delay; each later one adds the previous wave's spawn delays only.
    EXPECT_EQ((*data->waves)[0]->startTime, 2.5f);
    EXPECT_EQ((*data->waves)[1]->startTime, 4.0f + 1.5f + 0.5f);
    EXPECT_EQ((*data->waves)[2]->startTime, 1.0f + 2.0f);
}

TEST_F(LevelDataTest, ReadsTheExtraSlotsPlainJsonNumbersAndSpacedTexts)
{
    std::string text = LevelTextReplace(ThreeWaveLevelText(), LevelText(R"(@lives@:"20")"),
                                        LevelText(R"(@lives@:" 12 ", @extra@:"2")"));
    text = LevelTextReplace(text, LevelText(R"(@coins@:"300")"), LevelText(R"(@coins@:150)"));
    text = LevelTextReplace(text, LevelText(R"(@wdelay@:"2.5")"), LevelText(R"(@wdelay@:0.25)"));
    text = LevelTextReplace(text, LevelText(R"(@sid@:"3")"), LevelText(R"(@sid@:3)"));
    ASSERT_TRUE(Read(text)) << error;
    EXPECT_EQ(data->startingLives, 12);
    EXPECT_EQ(data->extraItemSlots, 2);
    EXPECT_EQ(data->startingCoins, 150);
    EXPECT_EQ((*data->waves)[0]->delay, 0.25f);
    EXPECT_EQ(SlotWave(0, std::string(LvStr::kLevelSlotPrefix) + "3"), 3);
}

TEST_F(LevelDataTest, ReadingTheNextLevelClearsAndRefillsTheSameLists)
{
    ASSERT_TRUE(Read(ThreeWaveLevelText())) << error;
    const Ref<LevelData::WaveList> waves = data->waves;
    const Ref<LevelData::IntList> items = data->availableItems;
    ASSERT_TRUE(Read(ThreeWaveLevelText(R"([{@id@:"9"}])"))) << error;
    EXPECT_EQ(data->waves.Get(), waves.Get());
    EXPECT_EQ(data->availableItems.Get(), items.Get());
    EXPECT_EQ(data->waves->GetCount(), 3);
    ASSERT_EQ(items->GetCount(), 1);
    EXPECT_EQ((*items)[0], 9);
}

struct LevelDataBadCase
{
    const char* what;
    const char* from;  // a piece of the good text (role tokens) ...
    const char* to;    // ... and what it becomes
    std::string error; // the one refusal, after "level02: "
};

TEST_F(LevelDataTest, BadInputIsOneErrorNamingAssetAndPathAndLosesNothing)
{
    const std::string kind = std::string("level.body.wave[0].spawn[1].");
    const LevelDataBadCase cases[] = {
        {"not JSON", "}}}", "}}", std::string(LvStr::kJsonNotJson)},
        {"body not an object", R"({@body@:{)", R"({@body@:"x", "z":{)", "level.body: not an object"},
        {"a missing key", R"(@lives@:"20",)", "", "level.body.lives: the key is missing"},
        {"a fraction for an integer", R"(@lives@:"20")", R"(@lives@:"20.5")", "level.body.lives: not an integer"},
        {"a plain fraction for an integer", R"(@coins@:"300")", R"(@coins@:300.0)",
         "level.body.startingCoins: not an integer"},
        {"an integer past int32", R"(@bonus@:"5")", R"(@bonus@:"3000000000")", "level.body.earlyCallBonus: not an integer"},
        {"a word for a number", R"(@wdelay@:"4")", R"(@wdelay@:"four")", "level.body.wave[1].delay: not a number"},
        {"not a finite number", R"(@wdelay@:"4")", R"(@wdelay@:"NaN")", "level.body.wave[1].delay: not a number"},
        {"a negative delay", R"(@sdelay@:"0.5")", R"(@sdelay@:"-0.5")", kind + "delay: below zero"},
        {"a gate above 9", R"(@gate@:"9")", R"(@gate@:"10")", kind + "gate: the gate is outside 0-9"},
        {"a gate below 0", R"(@gate@:"9")", R"(@gate@:"-1")", kind + "gate: the gate is outside 0-9"},
        {"a tag that is no text", R"(@tag@:"fast")", R"(@tag@:7)", kind + "tag: not a text"},
        {"a spawn that is no object", R"({@sdelay@:"0.5", @gate@:"9", @kind@:"3", @tag@:"fast"})", R"("x")",
         "level.body.wave[0].spawn[1]: not an object"},
        {"a wave without spawns", R"([{@sdelay@:"2", @gate@:"4", @kind@:"3", @tag@:"grunt"}])", "[]",
         "level.body.wave[1].spawn: the list is empty"},
        {"an item id that is a fraction", R"({@id@:"7"})", R"({@id@:"7.0"})", "level.body.items[1].id: not an integer"},
        {"a slot without its wave", R"(, @from@:"1")", "", "level.body.slots[0].list[1].from: the key is missing"},
        {"a slot without its id", R"(@sid@:"3", )", "", "level.body.slots[0].list[0].id: the key is missing"},
        {"schedules that are no list", R"(@schedules@:[)", R"(@schedules@:"x", "z":[)", "level.body.slots: not a list"},
    };
    // The previous level differs from the good text in every field, so a reader that wrote anything before
    // refusing shows.
    ASSERT_TRUE(Read(level_data_tests::OtherLevelText())) << error;
    const std::string previous = level_data_tests::Describe(*data);
    ASSERT_TRUE(Read(ThreeWaveLevelText())) << error;
    ASSERT_NE(level_data_tests::Describe(*data), previous);
    for (const LevelDataBadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Read(level_data_tests::OtherLevelText())) << error;
        const std::string good = ThreeWaveLevelText();
        const std::string bad = LevelTextReplace(good, LevelText(c.from), LevelText(c.to));
        ASSERT_NE(bad, good);
        EXPECT_FALSE(Read(bad));
        if (c.error.rfind(LvStr::kJsonNotJson, 0) == 0)
            EXPECT_EQ(error.rfind("level02: " + c.error, 0), 0u) << error;
        else
            EXPECT_EQ(error, "level02: " + c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one reason";
        EXPECT_EQ(level_data_tests::Describe(*data), previous);
    }
}

TEST_F(LevelDataTest, NoWaveAndAnEmptyOrNullTextAreRefused)
{
    const std::string noWave = LevelText(R"({@level@:{@body@:{@lives@:"1", @tiles@:"0", @coins@:"0", @bonus@:"0",
        @waves@:[], @items@:[], @schedules@:[]}}})");
    const std::pair<std::string, std::string> cases[] = {
        {noWave, "level02: level.body.wave: the list is empty"},
        {"null", "level02: not JSON: " + std::string(LvStr::kJsonNullRoot)},
        {"[1]", "level02: not an object"},
        {LevelText(R"({"other":{}})"), "level02: level: the key is missing"},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Read(text));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(data->waves.Get(), nullptr);  // nothing read, nothing made
    }
    EXPECT_FALSE(Read(""));
    EXPECT_EQ(error.rfind("level02: not JSON: ", 0), 0u) << error;
}

TEST_F(LevelDataTest, ItemIdsOfTheNextLevelAreAppendedOnlyWhenTheyRead)
{
    Ref<LevelData::IntList> items = managed::New<LevelData::IntList>();
    items->Add(1);
    ASSERT_TRUE(LevelJson::ReadItemIds(ThreeWaveLevelText(), "level03", *items, error)) << error;
    ASSERT_EQ(items->GetCount(), 3);
    EXPECT_EQ((*items)[1], 4);
    EXPECT_EQ((*items)[2], 7);

    EXPECT_FALSE(LevelJson::ReadItemIds(ThreeWaveLevelText(R"([{@id@:"4"},{@id@:"x"}])"), "level03", *items, error));
    EXPECT_EQ(error, "level03: level.body.items[1].id: not an integer");
    EXPECT_EQ(items->GetCount(), 3);
}

TEST(JsonNumbers, IntegersRefuseFractionsAndFloatsReadInvariantly)
{
    Game::RegisterGameImage();
    namespace N = Game::JsonNumbers;
    int32_t i = -7;
    EXPECT_TRUE(N::ToInt(managed::String::FromUtf8("-42"), i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(N::ToInt(managed::Box<int64_t>(5), i));
    EXPECT_EQ(i, 5);
    for (const char* bad : {"1.0", "1e3", "", "x1", "2147483648"})
        EXPECT_FALSE(N::ToInt(managed::String::FromUtf8(bad), i)) << bad;
    EXPECT_FALSE(N::ToInt(managed::Box<double>(2.0), i));
    EXPECT_FALSE(N::ToInt(nullptr, i));
    float f = 0.0f;
    EXPECT_TRUE(N::ToFloat(managed::String::FromUtf8("1.25e1"), f));
    EXPECT_EQ(f, 12.5f);
    for (const char* bad : {"1,5x", "Infinity", "NaN", "1e39", "abc"})
        EXPECT_FALSE(N::ToFloat(managed::String::FromUtf8(bad), f)) << bad;
    EXPECT_FALSE(N::ToFloat(managed::Box<double>(1e300), f));
    EXPECT_EQ(f, 12.5f);  // a refusal leaves the value
}

} // namespace
