/*
 * Classifies single UTF-16 units by their utf8proc general category. White space builds on the
 * separator test and letter on the letter-or-digit test, so a change to an inner test reaches the
 * outer one.
 */
#include "Platform/Managed/Char.h"

#include <utf8proc.h>

namespace managed {

namespace {
utf8proc_category_t CategoryOf(char16_t c)
{
    // The unit is widened as it stands and not joined with a neighbour, so half of a surrogate
    // pair is looked up alone.
    return utf8proc_category(static_cast<utf8proc_int32_t>(c));
}
} // namespace

bool Char::IsSeparator(char16_t c)
{
    const utf8proc_category_t k = CategoryOf(c);
    return k == UTF8PROC_CATEGORY_ZS || k == UTF8PROC_CATEGORY_ZL || k == UTF8PROC_CATEGORY_ZP;
}

bool Char::IsWhiteSpace(char16_t c)
{
    // The control characters the class library counts as white space besides the separators.
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0085 || IsSeparator(c);
}

bool Char::IsPunctuation(char16_t c)
{
    switch (CategoryOf(c))
    {
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO: return true;
    default: return false;
    }
}

bool Char::IsLetterOrDigit(char16_t c)
{
    switch (CategoryOf(c))
    {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND: return true;
    default: return false;
    }
}

bool Char::IsLetter(char16_t c)
{
    // '7' is Nd: it passes the first test and fails the second.
    return IsLetterOrDigit(c) && CategoryOf(c) != UTF8PROC_CATEGORY_ND;
}

} // namespace managed
