#pragma once
// System.Text.RegularExpressions: patterns over UTF-16 text with named groups (std::regex has none), on PCRE2's
// 16-bit library. Offsets and lengths are in UTF-16 units. A pattern that does not compile raises
// ArgumentException; input with a lone surrogate is matched as far as valid text allows, never aborted.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Managed/Class.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace managed {

enum class RegexOptions : int32_t
{
    None = 0,
    IgnoreCase = 1,
    Multiline = 2,
    ExplicitCapture = 4,
    Compiled = 8,
    Singleline = 16,
    CultureInvariant = 512,
};
constexpr RegexOptions operator|(RegexOptions a, RegexOptions b)
{
    return static_cast<RegexOptions>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

// One capture: whether it took part, where and what (units of the input).
class Group : public Object
{
    VELMO_MEMBERS(Group)
    VELMO_GETTERS(Success, Index, Length, Value)

public:
    bool get_Success() const { return m_Success; }
    int32_t get_Index() const { return m_Index; }
    int32_t get_Length() const { return m_Length; }
    // The captured text; empty when the group did not take part.
    Ref<String> get_Value() const;
    std::u16string_view GetChars() const;

    bool m_Success = false;
    int32_t m_Index = 0;
    int32_t m_Length = 0;
    Ref<String> m_Input;
};

class Regex;

// A whole match (itself group 0) and its named groups.
class Match : public Group
{
    VELMO_MEMBERS(Match)
    VELMO_OVERLOADS(GetGroup, Ref<Group>(const Ref<String>&) const)

public:
    // The group of that name; an unknown name gives a group that did not succeed.
    Ref<Group> GetGroup(const Ref<String>& name) const;
    Ref<Group> GetGroup(std::u16string_view name) const;

    std::shared_ptr<const struct RegexProgram> m_Program;
    std::vector<Ref<Group>> m_Groups;  // by group number; [0] unused (the match itself)
};

class Regex final : public Object
{
    VELMO_MEMBERS(Regex)
    VELMO_OVERLOADS(IsMatch, bool(const Ref<String>&) const)
    VELMO_METHODS(Matches)
    VELMO_OVERLOADS(Replace, Ref<String>(const Ref<String>&, const Ref<String>&) const)

public:
    Regex(const Ref<String>& pattern, RegexOptions options = RegexOptions::None);
    Regex(std::u16string_view pattern, RegexOptions options = RegexOptions::None);

    bool IsMatch(const Ref<String>& input) const;
    bool IsMatch(std::u16string_view input) const;
    // Every non-overlapping match from the start, in order (an empty match steps one unit on).
    std::vector<Ref<Match>> Matches(const Ref<String>& input) const;
    // Every match replaced by the replacement text taken literally except "$$" (one "$") and "${name}"/"$n"
    // (the group's text).
    Ref<String> Replace(const Ref<String>& input, const Ref<String>& replacement) const;
    std::u16string Replace(std::u16string_view input, std::u16string_view replacement) const;

    RegexOptions get_Options() const { return m_Options; }
    // The program's capturing groups, not counting the match itself.
    int32_t GetGroupCount() const;

private:
    std::shared_ptr<const RegexProgram> m_Program;
    RegexOptions m_Options = RegexOptions::None;
};

namespace detail {
Class* DeclareRegexOptionsClass();
Class* DeclareGroupClass();
Class* DeclareMatchClass();
Class* DeclareRegexClass();
template <>
struct ClassSlot<RegexOptions>
{
    static inline Class* value = DeclareRegexOptionsClass();
};
template <>
struct ClassSlot<Group>
{
    static inline Class* value = DeclareGroupClass();
};
template <>
struct ClassSlot<Match>
{
    static inline Class* value = DeclareMatchClass();
};
template <>
struct ClassSlot<Regex>
{
    static inline Class* value = DeclareRegexClass();
};
} // namespace detail

} // namespace managed
