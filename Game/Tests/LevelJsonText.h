#pragma once
// Level JSON texts for the tests, written with role tokens (@lives@ ...) that become the game's own key spellings,
// so the tests spell the keys through GameStrings as the content does.

#include "Game/Core/GameStrings.h"

#include <string>
#include <string_view>
#include <utility>

namespace Game::Tests {

inline std::string LevelTextReplace(std::string text, std::string_view from, std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The template with every role token replaced by its key.
inline std::string LevelText(std::string text)
{
    namespace S = GameStrings;
    const std::pair<std::string_view, std::string_view> keys[] = {
        {"@level@", S::kLevelKeyLevel},       {"@body@", S::kLevelKeyBody},
        {"@lives@", S::kLevelKeyLives},       {"@tiles@", S::kLevelKeyTileSetting},
        {"@coins@", S::kLevelKeyCoins},       {"@extra@", S::kLevelKeyExtraSlots},
        {"@bonus@", S::kLevelKeyEarlyBonus},  {"@waves@", S::kLevelKeyWaves},
        {"@wdelay@", S::kLevelKeyWaveDelay},  {"@spawns@", S::kLevelKeySpawns},
        {"@sdelay@", S::kLevelKeySpawnDelay}, {"@gate@", S::kLevelKeyGate},
        {"@kind@", S::kLevelKeyEnemyKind},    {"@tag@", S::kLevelKeyTag},
        {"@items@", S::kLevelKeyItems},       {"@id@", S::kLevelKeyItemId},
        {"@schedules@", S::kLevelKeySchedules}, {"@list@", S::kLevelKeyScheduleSlots},
        {"@sid@", S::kLevelKeySlotId},        {"@from@", S::kLevelKeySlotWave},
    };
    for (const auto& [token, key] : keys)
        text = LevelTextReplace(std::move(text), token, std::string("\"") + std::string(key) + "\"");
    return text;
}

// A level of three waves (kinds 1, 3, 3, 2 in order of appearance), two items and two tiles' slot schedules.
inline std::string ThreeWaveLevelText(std::string_view items = R"([{@id@:"4"},{@id@:"7"}])")
{
    return LevelText(std::string(R"({@level@:{@body@:{
        @lives@:"20", @tiles@:"1", @coins@:"300", @bonus@:"5",
        @waves@:[
          {@wdelay@:"2.5", @spawns@:[{@sdelay@:"1.5", @gate@:"0", @kind@:"1", @tag@:"grunt"},
                                     {@sdelay@:"0.5", @gate@:"9", @kind@:"3", @tag@:"fast"}]},
          {@wdelay@:"4", @spawns@:[{@sdelay@:"2", @gate@:"4", @kind@:"3", @tag@:"grunt"}]},
          {@wdelay@:"1", @spawns@:[{@sdelay@:"0", @gate@:"2", @kind@:"2", @tag@:"boss"}]}],
        @items@:)") + std::string(items) + R"(,
        @schedules@:[{@list@:[{@sid@:"3", @from@:"3"}, {@sid@:"1", @from@:"1"}]}, {@list@:[]}]}}})");
}

} // namespace Game::Tests
