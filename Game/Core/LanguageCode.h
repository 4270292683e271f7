#pragma once
// The languages the game can ship. A value's name (its text form) is the language's two-letter code in upper case:
// it names the language's resource folder and is what the player's preference stores. The values stay in
// ascending order, the order in which the shipped languages are looked for.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace Game {

enum class LanguageCode : int32_t
{
    None = 0,
    AF = 3,
    AR = 5,
    EU = 9,
    BE = 10,
    BG = 11,
    CA = 17,
    CS = 19,
    DA = 21,
    DE = 22,
    EL = 24,
    EN = 25,
    ES = 27,
    ET = 28,
    FO = 30,
    FI = 31,
    FR = 34,
    HE = 43,
    HU = 45,
    ID = 48,
    IS = 52,
    IT = 53,
    JA = 56,
    KO = 64,
    LV = 68,
    LT = 71,
    NL = 85,
    NO = 86,
    PL = 91,
    PT = 93,
    RO = 97,
    RU = 98,
    SH = 103,
    SK = 105,
    SL = 106,
    SV = 116,
    TH = 120,
    TR = 126,
    UK = 131,
    VI = 134,
    ZH = 141,
};

struct LanguageCodeName
{
    LanguageCode code;
    std::string_view name;
};

// Every value with its name, ascending.
inline constexpr LanguageCodeName kLanguageCodes[] = {
    {LanguageCode::None, "None"}, {LanguageCode::AF, "AF"}, {LanguageCode::AR, "AR"}, {LanguageCode::EU, "EU"},
    {LanguageCode::BE, "BE"},     {LanguageCode::BG, "BG"}, {LanguageCode::CA, "CA"}, {LanguageCode::CS, "CS"},
    {LanguageCode::DA, "DA"},     {LanguageCode::DE, "DE"}, {LanguageCode::EL, "EL"}, {LanguageCode::EN, "EN"},
    {LanguageCode::ES, "ES"},     {LanguageCode::ET, "ET"}, {LanguageCode::FO, "FO"}, {LanguageCode::FI, "FI"},
    {LanguageCode::FR, "FR"},     {LanguageCode::HE, "HE"}, {LanguageCode::HU, "HU"}, {LanguageCode::ID, "ID"},
    {LanguageCode::IS, "IS"},     {LanguageCode::IT, "IT"}, {LanguageCode::JA, "JA"}, {LanguageCode::KO, "KO"},
    {LanguageCode::LV, "LV"},     {LanguageCode::LT, "LT"}, {LanguageCode::NL, "NL"}, {LanguageCode::NO, "NO"},
    {LanguageCode::PL, "PL"},     {LanguageCode::PT, "PT"}, {LanguageCode::RO, "RO"}, {LanguageCode::RU, "RU"},
    {LanguageCode::SH, "SH"},     {LanguageCode::SK, "SK"}, {LanguageCode::SL, "SL"}, {LanguageCode::SV, "SV"},
    {LanguageCode::TH, "TH"},     {LanguageCode::TR, "TR"}, {LanguageCode::UK, "UK"}, {LanguageCode::VI, "VI"},
    {LanguageCode::ZH, "ZH"},
};
static_assert(std::size(kLanguageCodes) == 41);

// The value's name; a value outside the list reads as its number, as an enumeration's text does.
inline std::string LanguageCodeText(LanguageCode code)
{
    for (const LanguageCodeName& entry : kLanguageCodes)
        if (entry.code == code)
            return std::string(entry.name);
    return std::to_string(static_cast<int32_t>(code));
}

// The device's system language (the engine's numbering, 0 Afrikaans to 39 Vietnamese, 40 unknown) as a language;
// None for unknown and any other number.
inline LanguageCode SystemLanguageCode(int32_t systemLanguage)
{
    static constexpr LanguageCode kBySystemLanguage[] = {
        LanguageCode::AF, LanguageCode::AR, LanguageCode::EU, LanguageCode::BE, LanguageCode::BG, LanguageCode::CA,
        LanguageCode::ZH, LanguageCode::CS, LanguageCode::DA, LanguageCode::NL, LanguageCode::EN, LanguageCode::ET,
        LanguageCode::FO, LanguageCode::FI, LanguageCode::FR, LanguageCode::DE, LanguageCode::EL, LanguageCode::HE,
        LanguageCode::HU, LanguageCode::IS, LanguageCode::ID, LanguageCode::IT, LanguageCode::JA, LanguageCode::KO,
        LanguageCode::LV, LanguageCode::LT, LanguageCode::NO, LanguageCode::PL, LanguageCode::PT, LanguageCode::RO,
        LanguageCode::RU, LanguageCode::SH, LanguageCode::SK, LanguageCode::SL, LanguageCode::ES, LanguageCode::SV,
        LanguageCode::TH, LanguageCode::TR, LanguageCode::UK, LanguageCode::VI,
    };
    static_assert(std::size(kBySystemLanguage) == 40);
    if (systemLanguage < 0 || systemLanguage >= static_cast<int32_t>(std::size(kBySystemLanguage)))
        return LanguageCode::None;
    return kBySystemLanguage[systemLanguage];
}

} // namespace Game
