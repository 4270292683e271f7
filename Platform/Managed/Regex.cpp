/*
 * Runs regular expressions over UTF-16 text with PCRE2. Compile turns a pattern into a
 * RegexProgram, which the Regex and its Match objects share, so group names can still be looked up
 * through a match after the Regex is gone. ForEachMatch is the one search loop: IsMatch stops it
 * at the first hit, Matches copies the offsets into Group objects, and Replace builds its result
 * from the gaps between matches and a replacement text parsed beforehand. Groups hold the input
 * string and offsets, and cut out their text only when asked.
 */
#include "Platform/Managed/Regex.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Exception.h"

// Has to stand before the include: it maps the generic PCRE2 names to the 16-bit functions and
// types, on which the casts from char16_t text rely.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>
#include <utility>

namespace managed {

// The compiled pattern and its group names; shared by a Regex and its matches, never changed after compiling.
struct RegexProgram
{
    pcre2_code* code = nullptr;
    // Counts capture groups without group 0, the whole match, so valid numbers run from 0 to
    // groupCount inclusive.
    int32_t groupCount = 0;
    std::vector<std::pair<std::u16string, int32_t>> names;  // name, group number

    RegexProgram() = default;
    // The program owns code; a copy would free the same compiled pattern twice.
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;
    // code is still null when compilation failed, which pcre2_code_free accepts.
    ~RegexProgram() { pcre2_code_free(code); }

    // -1 for a name the pattern does not declare.
    int32_t NumberOf(std::u16string_view name) const
    {
        for (const auto& [n, number] : names)
            if (n == name)
                return number;
        return -1;
    }
};

namespace {

// Any bit outside this set makes Compile raise. Compiled and CultureInvariant are accepted but set
// no PCRE2 flag.
constexpr int32_t kKnownOptions = static_cast<int32_t>(
    RegexOptions::IgnoreCase | RegexOptions::Multiline | RegexOptions::ExplicitCapture | RegexOptions::Compiled |
    RegexOptions::Singleline | RegexOptions::CultureInvariant);

bool Has(RegexOptions options, RegexOptions flag)
{
    return (static_cast<int32_t>(options) & static_cast<int32_t>(flag)) != 0;
}

std::string ErrorText(int code)
{
    // The size passed below is in 16-bit units, not bytes. A failing call returns a negative
    // length, so the loop does not run and the text stays empty.
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(buffer[i] < 0x80 ? buffer[i] : '?');  // the messages are ASCII
    return text;
}

[[noreturn]] void RaiseNull(const char* parameter)
{
    Raise(New<ArgumentNullException>(std::string("Value cannot be null.\nParameter name: ") + parameter));
}

std::shared_ptr<const RegexProgram> Compile(std::u16string_view pattern, RegexOptions options)
{
    if ((static_cast<int32_t>(options) & ~kKnownOptions) != 0)
    {
        RegisterCollectionClasses();
        Raise(New<ArgumentOutOfRangeException>("Specified argument was out of the range of valid values.\n"
                                               "Parameter name: options"));
    }
    // Invalid UTF-16 in the input (a lone surrogate) then only fails to match, it never aborts the search.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (Has(options, RegexOptions::IgnoreCase))
        flags |= PCRE2_CASELESS;
    // Plain parentheses then only group, while named ones still capture: "(a)(?<n>b)" has one
    // group, n, with number 1. Without the option it has two, and n is number 2.
    if (Has(options, RegexOptions::ExplicitCapture))
        flags |= PCRE2_NO_AUTO_CAPTURE;
    // Multiline and Singleline are independent despite their names: the first lets ^ and $ match
    // at line breaks, the second lets the dot match a line break.
    if (Has(options, RegexOptions::Multiline))
        flags |= PCRE2_MULTILINE;
    if (Has(options, RegexOptions::Singleline))
        flags |= PCRE2_DOTALL;

    // Created before compiling, so its destructor frees the compiled code on whatever path leaves
    // this function.
    auto program = std::make_shared<RegexProgram>();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed explicitly, so the pattern needs no terminating zero and the view can
    // be a part of a longer text. errorOffset counts 16-bit units.
    program->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                                  &errorOffset, nullptr);
    if (!program->code)
    {
        Raise(New<ArgumentException>("Invalid pattern '" + String::FromUtf16(pattern)->ToUtf8() + "' at offset " +
                                     std::to_string(errorOffset) + ". " + ErrorText(error) + "."));
    }
    // Machine code where the platform has it; matching falls back to the interpreter otherwise.
    pcre2_jit_compile(program->code, PCRE2_JIT_COMPLETE);

    uint32_t captures = 0;
    pcre2_pattern_info(program->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    program->groupCount = static_cast<int32_t>(captures);
    uint32_t nameCount = 0;
    uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(program->code, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info(program->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(program->code, PCRE2_INFO_NAMETABLE, &table);
    // Entries have one fixed size in 16-bit units, set by the longest name. For the names "ab" and
    // "year" it is 1 + 4 + 1 = 6, so the second entry starts at unit 6. The table belongs to the
    // compiled code, hence the names are copied out.
    for (uint32_t i = 0; i < nameCount; ++i)
    {
        // An entry: the group number in the first unit, then the name, zero-terminated.
        PCRE2_SPTR entry = table + static_cast<size_t>(i) * entrySize;
        std::u16string name;
        for (PCRE2_SPTR c = entry + 1; *c != 0; ++c)
            name += static_cast<char16_t>(*c);
        program->names.emplace_back(std::move(name), static_cast<int32_t>(entry[0]));
    }
    return program;
}

// Owns the result buffer of a search and frees it on every way out, including an exception. It is
// sized from the pattern, so there is an offset pair for group 0 and for each capture group.
class MatchData
{
public:
    explicit MatchData(const RegexProgram& program)
        : m_Data(pcre2_match_data_create_from_pattern(program.code, nullptr))
    {
        if (!m_Data)
            Raise(New<InvalidOperationException>("Out of memory for the match data."));
    }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    ~MatchData() { pcre2_match_data_free(m_Data); }
    pcre2_match_data* Get() const { return m_Data; }
    // Points into the buffer: the next pcre2_match with the same data overwrites the offsets.
    const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(m_Data); }

private:
    pcre2_match_data* m_Data;
};

// Calls found(offsets) for every non-overlapping match from the start, offsets being the pair vector of the
// match and its groups; stops early when found answers false.
template <class F>
void ForEachMatch(const RegexProgram& program, std::u16string_view input, F&& found)
{
    MatchData data(program);
    auto subject = reinterpret_cast<PCRE2_SPTR>(input.data());
    size_t offset = 0;
    // An offset equal to the size is still searched, because a pattern can match empty at the very
    // end; an empty input gets its one attempt this way.
    while (offset <= input.size())
    {
        // The whole input is passed with a start offset instead of a shortened view, so that ^, \b
        // and lookbehind see what precedes. "^a" on "aa" thus matches only once.
        int rc = pcre2_match(program.code, subject, input.size(), offset, 0, data.Get(), nullptr);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)  // deep backtracking: the interpreter keeps its frames on the heap
            rc = pcre2_match(program.code, subject, input.size(), offset, PCRE2_NO_JIT, data.Get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            return;
        // Other failures, such as reaching the match limit, are raised and not reported as "no
        // match".
        if (rc < 0)
            Raise(New<InvalidOperationException>("The pattern could not be matched: " + ErrorText(rc) + "."));
        const PCRE2_SIZE* offsets = data.Offsets();
        size_t start = offsets[0];
        size_t end = offsets[1];
        if (!found(offsets))
            return;
        // For "a*" on "baac": an empty match at 0 moves on to 1, "aa" at 1-3 moves to 3, empty
        // matches at 3 and 4 move to 4 and 5, and 5 is past the size 4. Without the extra step an
        // empty match would be found again forever.
        if (end > start)
        {
            offset = end;
            continue;
        }
        // An empty match: step one unit on, or over a whole surrogate pair.
        offset = end + 1;
        // In UTF mode a search must not start between the two halves of a pair. After an empty
        // match at 0 in front of D83D DE00, the offset goes to 2 and not 1.
        if (end + 1 < input.size() && input[end] >= 0xD800 && input[end] <= 0xDBFF && input[end + 1] >= 0xDC00 &&
            input[end + 1] <= 0xDFFF)
            ++offset;
    }
}

void SetGroup(Group& group, const PCRE2_SIZE* offsets, int32_t number, const Ref<String>& input)
{
    group.m_Input = input;
    PCRE2_SIZE start = offsets[2 * number];
    // A group that took no part differs from one that matched empty: "(a)|b" on "b" leaves group 1
    // unsuccessful, while "(a*)b" on "b" makes it successful with length 0.
    if (start == PCRE2_UNSET)
        return;
    group.m_Success = true;
    group.m_Index = static_cast<int32_t>(start);
    group.m_Length = static_cast<int32_t>(offsets[2 * number + 1] - start);
}

// A replacement text cut into literal runs and group references (group -1 for a literal run).
struct ReplacementPiece
{
    int32_t group = -1;
    std::u16string text;
};

// ASCII digits only; other Unicode digits in a replacement stay literal text.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Understands $$, ${name}, ${number} and $number, where 0 is the whole match. Whatever does not
// name a group of this pattern is kept as literal text and raises nothing.
std::vector<ReplacementPiece> ParseReplacement(const RegexProgram& program, std::u16string_view replacement)
{
    std::vector<ReplacementPiece> pieces;
    // Adds to the last piece when that is literal, so text read one unit at a time still ends up
    // as a single run.
    auto literal = [&](std::u16string_view text) {
        if (pieces.empty() || pieces.back().group >= 0)
            pieces.emplace_back();
        pieces.back().text += text;
    };
    size_t i = 0;
    while (i < replacement.size())
    {
        char16_t c = replacement[i];
        // A dollar at the very end has nothing after it to read and is literal.
        if (c != u'$' || i + 1 == replacement.size())
        {
            literal(replacement.substr(i, 1));
            ++i;
            continue;
        }
        char16_t next = replacement[i + 1];
        if (next == u'$')
        {
            literal(u"$");
            i += 2;
            continue;
        }
        if (next == u'{')
        {
            size_t close = replacement.find(u'}', i + 2);
            if (close != std::u16string_view::npos)
            {
                std::u16string_view name = replacement.substr(i + 2, close - i - 2);
                int32_t number = program.NumberOf(name);
                // Declared names are tried first, numbers second. At most nine digits are
                // accepted, so the largest value, 999999999, fits n without overflow.
                if (number < 0 && !name.empty() && name.size() < 10 &&
                    name.find_first_not_of(u"0123456789") == std::u16string_view::npos)
                {
                    int32_t n = 0;
                    for (char16_t d : name)
                        n = n * 10 + (d - u'0');
                    if (n <= program.groupCount)
                        number = n;
                }
                if (number >= 0)
                {
                    pieces.push_back({number, {}});
                    i = close + 1;
                    continue;
                }
            }
        }
        else if (IsDigit(next))
        {
            // As many digits as still name a group.
            int32_t number = -1;
            size_t j = i + 1;
            while (j < replacement.size() && IsDigit(replacement[j]))
            {
                // With one group, "$12" takes the 1, stops because 12 > 1, and leaves "2" as text;
                // with twelve groups it is group 12. "$01" passes through 0 to group 1. The 64-bit
                // product cannot overflow before it is compared.
                int64_t n = (number < 0 ? 0 : number) * int64_t{10} + (replacement[j] - u'0');
                if (n > program.groupCount)
                    break;
                number = static_cast<int32_t>(n);
                ++j;
            }
            if (number >= 0)
            {
                pieces.push_back({number, {}});
                i = j;
                continue;
            }
        }
        // Only the dollar is consumed. The loop then reads what follows as ordinary text, so "$9"
        // with two groups comes out unchanged.
        literal(u"$");  // no reference: the dollar stands for itself
        ++i;
    }
    return pieces;
}

} // namespace

Ref<String> Group::get_Value() const
{
    return String::FromUtf16(GetChars());
}

std::u16string_view Group::GetChars() const
{
    // An unsuccessful group, including one just created, has empty text. Otherwise the view points
    // into the input string the group holds and does not own its characters.
    if (!m_Success || !m_Input)
        return {};
    return std::u16string_view(m_Input->GetChars()).substr(static_cast<size_t>(m_Index),
                                                           static_cast<size_t>(m_Length));
}

Ref<Group> Match::GetGroup(const Ref<String>& name) const
{
    if (!name)
        RaiseNull("groupname");
    return GetGroup(std::u16string_view(name->GetChars()));
}

Ref<Group> Match::GetGroup(std::u16string_view name) const
{
    // A match without a program knows no names, so only "0" finds something.
    int32_t number = m_Program ? m_Program->NumberOf(name) : -1;
    // Group 0 is the match object itself, so the caller gets a second reference to it and not a
    // copy.
    if (number == 0 || (number < 0 && name == u"0"))
        return Ref<Group>(const_cast<Match*>(this));
    if (number > 0 && static_cast<size_t>(number) < m_Groups.size())
        return m_Groups[static_cast<size_t>(number)];
    // An unknown name gives a new unsuccessful group, never null, so callers can test success
    // without a null check first.
    return New<Group>();
}

Regex::Regex(const Ref<String>& pattern, RegexOptions options) : m_Options(options)
{
    if (!pattern)
        RaiseNull("pattern");
    // Compiled in the body and not in the initializer list, because the null check has to come
    // before the pattern is dereferenced.
    m_Program = Compile(pattern->GetChars(), options);
}

Regex::Regex(std::u16string_view pattern, RegexOptions options)
    : m_Program(Compile(pattern, options)), m_Options(options)
{
}

int32_t Regex::GetGroupCount() const
{
    return m_Program->groupCount;
}

bool Regex::IsMatch(const Ref<String>& input) const
{
    if (!input)
        RaiseNull("input");
    return IsMatch(std::u16string_view(input->GetChars()));
}

bool Regex::IsMatch(std::u16string_view input) const
{
    bool any = false;
    ForEachMatch(*m_Program, input, [&](const PCRE2_SIZE*) {
        any = true;
        // Answering false ends the search after the first match.
        return false;
    });
    return any;
}

std::vector<Ref<Match>> Regex::Matches(const Ref<String>& input) const
{
    if (!input)
        RaiseNull("input");
    std::vector<Ref<Match>> matches;
    ForEachMatch(*m_Program, input->GetChars(), [&](const PCRE2_SIZE* offsets) {
        Ref<Match> match = New<Match>();
        SetGroup(*match, offsets, 0, input);
        match->m_Program = m_Program;
        // One slot more than there are groups, so a group number is directly its index. Slot 0
        // stays null, as GetGroup answers 0 with the match itself.
        match->m_Groups.resize(static_cast<size_t>(m_Program->groupCount) + 1);
        for (int32_t g = 1; g <= m_Program->groupCount; ++g)
        {
            Ref<Group> group = New<Group>();
            // The offsets are copied into the group now, since the search reuses their buffer for
            // the next match.
            SetGroup(*group, offsets, g, input);
            match->m_Groups[static_cast<size_t>(g)] = std::move(group);
        }
        matches.push_back(std::move(match));
        return true;
    });
    return matches;
}

Ref<String> Regex::Replace(const Ref<String>& input, const Ref<String>& replacement) const
{
    if (!input)
        RaiseNull("input");
    if (!replacement)
        RaiseNull("replacement");
    return String::FromUtf16(Replace(std::u16string_view(input->GetChars()), replacement->GetChars()));
}

std::u16string Regex::Replace(std::u16string_view input, std::u16string_view replacement) const
{
    // Parsed once, ahead of the search, and applied to each match.
    std::vector<ReplacementPiece> pieces = ParseReplacement(*m_Program, replacement);
    std::u16string result;
    // The end of the input already handled. Replacing \d in "a1b" by "<$0>" appends "a", then
    // "<1>", sets this to 2, and the last append adds "b", giving "a<1>b".
    size_t copied = 0;
    ForEachMatch(*m_Program, input, [&](const PCRE2_SIZE* offsets) {
        result.append(input.substr(copied, offsets[0] - copied));
        for (const ReplacementPiece& piece : pieces)
        {
            // A group that took no part in the match adds nothing.
            if (piece.group < 0)
                result += piece.text;
            else if (offsets[2 * piece.group] != PCRE2_UNSET)
                result.append(input.substr(offsets[2 * piece.group],
                                           offsets[2 * piece.group + 1] - offsets[2 * piece.group]));
        }
        copied = offsets[1];
        return true;
    });
    // Without any match copied is still 0, so the result is the whole input.
    result.append(input.substr(copied));
    return result;
}

namespace detail {

Class* DeclareRegexOptionsClass()
{
    // A slot already filled is returned as it is, so a further call, such as the one from
    // DeclareRegexClass, builds no second class.
    if (ClassSlot<RegexOptions>::value)
        return ClassSlot<RegexOptions>::value;
    return ClassBuilder<RegexOptions>(GetCollectionsImage(), "System.Text.RegularExpressions", "RegexOptions")
        .EnumValue("None", RegexOptions::None)
        .EnumValue("IgnoreCase", RegexOptions::IgnoreCase)
        .EnumValue("Multiline", RegexOptions::Multiline)
        .EnumValue("ExplicitCapture", RegexOptions::ExplicitCapture)
        .EnumValue("Compiled", RegexOptions::Compiled)
        .EnumValue("Singleline", RegexOptions::Singleline)
        .EnumValue("CultureInvariant", RegexOptions::CultureInvariant)
        .GetClass();
}

Class* DeclareGroupClass()
{
    if (ClassSlot<Group>::value)
        return ClassSlot<Group>::value;
    return ClassBuilder<Group>(GetCollectionsImage(), "System.Text.RegularExpressions", "Group").Members()
        .GetClass();
}

Class* DeclareMatchClass()
{
    if (ClassSlot<Match>::value)
        return ClassSlot<Match>::value;
    // Match names Group as its parent, so Group's class is declared first.
    DeclareGroupClass();
    return ClassBuilder<Match>(GetCollectionsImage(), "System.Text.RegularExpressions", "Match").Parent<Group>()
        .Members().GetClass();
}

Class* DeclareRegexClass()
{
    if (ClassSlot<Regex>::value)
        return ClassSlot<Regex>::value;
    // The option and match classes are declared ahead of Regex, and DeclareMatchClass brings in
    // Group.
    DeclareRegexOptionsClass();
    DeclareMatchClass();
    return ClassBuilder<Regex>(GetCollectionsImage(), "System.Text.RegularExpressions", "Regex").Members()
        .GetClass();
}

} // namespace detail

} // namespace managed
