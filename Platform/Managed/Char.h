#pragma once

namespace managed {

// The class library's Char tests on one UTF-16 unit, by the unit's Unicode general category (libutf8proc's
// tables). A surrogate half is of category Cs and passes none of them, as a lone unit does there.
struct Char
{
    // Zs, Zl, Zp and U+0009-U+000D, U+0085.
    static bool IsWhiteSpace(char16_t c);
    // Zs, Zl, Zp.
    static bool IsSeparator(char16_t c);
    // Pc, Pd, Ps, Pe, Pi, Pf, Po.
    static bool IsPunctuation(char16_t c);
    // Lu, Ll, Lt, Lm, Lo, Nd.
    static bool IsLetterOrDigit(char16_t c);
    // Lu, Ll, Lt, Lm, Lo.
    static bool IsLetter(char16_t c);
};

} // namespace managed
