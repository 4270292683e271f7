/*
 * Checks the prelude's string helpers: conversion between managed strings and UTF-8 or UTF-16
 * text, and the + operators that build managed strings. Which operand types + accepts is settled
 * at compile time by assertions on a concept. The results of + are checked at run time from a
 * table of small functions, run one after the other and compared by characters and by class.
 */
#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace prelude_string_tests {

using namespace VelmoEngine::prelude;

// Numbers other than integers, Booleans and characters have a managed text of their own: no + for them.
template <class T>
concept Concatenates = requires(Ref<String> s, T value) { s + value; value + s; };
static_assert(Concatenates<int32_t> && Concatenates<uint64_t> && Concatenates<const char*> &&
              Concatenates<std::u16string>);
// bool, char and char16_t promote to int, so a plain int32_t overload of + would accept them
// silently; this assertion stops the build if that happens.
static_assert(!Concatenates<float> && !Concatenates<double> && !Concatenates<bool> && !Concatenates<char16_t> &&
              !Concatenates<char>);

TEST(PreludeStrings, Utf8AndStr)
{
    // A null reference, a null pointer and an empty string all read as "", so the text alone does
    // not tell them apart.
    EXPECT_EQ(Utf8(Ref<String>()), "");
    EXPECT_EQ(Utf8(static_cast<const String*>(nullptr)), "");
    EXPECT_EQ(Utf8(""_s), "");

    const std::string text = "Tür \xE2\x82\xAC \xF0\x9F\x98\x80";  // Tür € and a code point past U+FFFF
    const std::u16string chars = u"Tür € \U0001F600";
    EXPECT_EQ(Str(text)->GetChars(), chars);
    EXPECT_EQ(Utf8(Str(chars)), text);
    EXPECT_EQ(Utf8(Str(chars).Get()), text);
    std::u16string buffer = chars;
    const Ref<String> adopted = Str(std::move(buffer));
    EXPECT_EQ(adopted->GetChars(), chars);
    // The string made from a moved buffer must have the same class as one made from a buffer that
    // is kept.
    EXPECT_EQ(adopted->GetClass(), Str(chars)->GetClass());
    EXPECT_EQ(Str(std::string_view("\xC0\xAF"))->GetLength(), 0u);  // overlong: empty
}

TEST(PreludeStrings, Concatenation)
{
    const Ref<String> none;
    const struct
    {
        std::function<Ref<String>()> make;
        std::u16string expected;
    } cases[] = {
        {[] { return "Tapped "_s + "twice"_s; }, u"Tapped twice"},
        {[&] { return none + "b"_s; }, u"b"},
        {[&] { return "a"_s + none; }, u"a"},
        {[&] { return none + none; }, u""},
        {[] { return ""_s + ""_s; }, u""},
        {[] { return "name "_s + 3; }, u"name 3"},
        {[] { return 12 + " frames"_s; }, u"12 frames"},
        {[] { return "n"_s + -7 + std::numeric_limits<int64_t>::min(); }, u"n-7-9223372036854775808"},
        {[] { return "u"_s + std::numeric_limits<uint64_t>::max(); }, u"u18446744073709551615"},
        {[] { return "Tweener."_s + "Hash" + std::string(": ") + std::string_view("kein Schlüssel"); },
         u"Tweener.Hash: kein Schlüssel"},
        {[] { return std::string("über ") + "alles"_s; }, u"über alles"},
        {[] { return "a"_s + u"\U0001F600" + std::u16string(u"€") + std::u16string_view(u"!"); }, u"a\U0001F600€!"},
        {[] { return "bad "_s + "\xFF" + "end"; }, u"bad end"},  // invalid UTF-8 adds nothing, as Str gives ""
    };
    for (const auto& c : cases)
    {
        const Ref<String> s = c.make();
        // Even null + null must give a string object; the assertion ends the test before a null
        // result is dereferenced below.
        ASSERT_TRUE(s.Get());
        EXPECT_EQ(s->GetChars(), c.expected) << Utf8(s);
        EXPECT_EQ(s->GetClass(), ""_s->GetClass());
    }
}

} // namespace prelude_string_tests
