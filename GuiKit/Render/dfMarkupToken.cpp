/*
 * Hands out text tokens and attribute records from two pools that live as long as the process, and
 * reads the source characters a token covers. Obtain takes the next record and overwrites what its
 * last user left in it; Reset only sets the pool's position back to 0, so references kept from
 * before see their records change once they are obtained again. A token does not hold its
 * attributes: it keeps the pool index of the first one and a count, which ties it to the order of
 * the attribute pool.
 */
#include "GuiKit/Render/dfMarkupToken.h"

#include <algorithm>

namespace GuiKit {

namespace markuptokenfile {
// A rewound pool: records in a list that never shrinks, and the next one to hand out. Main thread only; never
// destroyed.
template <class T>
struct RecordPool
{
    managed::Ref<managed::List<managed::Ref<T>>> records = managed::New<managed::List<managed::Ref<T>>>();
    int32_t next = 0;

    // At or past the last record (next >= count - 1) one more is appended first, as the pool has always grown.
    T& Take()
    {
        // From an empty list, 0 >= -1 adds the first record. After a rewind with 2 records, the
        // first call reuses record 0, and the second (1 >= 1) appends a third before it hands out
        // record 1. Either way next is a valid index when it is read below.
        if (next >= records->GetCount() - 1)
            records->Add(managed::New<T>());
        return *(*records)[next++];
    }
};

RecordPool<dfTextToken>& TokenPool()
{
    static auto* pool = new RecordPool<dfTextToken>;
    return *pool;
}

RecordPool<dfTextTokenAttribute>& AttributePool()
{
    static auto* pool = new RecordPool<dfTextTokenAttribute>;
    return *pool;
}
} // namespace markuptokenfile

using namespace markuptokenfile;

// ---- attributes ------------------------------------------------------------------------------------------------

managed::Ref<dfTextTokenAttribute> dfTextTokenAttribute::Obtain(managed::Ref<dfTextToken> key,
                                                                managed::Ref<dfTextToken> value)
{
    RecordPool<dfTextTokenAttribute>& pool = AttributePool();
    // Read before Take, which moves next on; GetAttribute finds the record by this place later.
    const int32_t index = pool.next;
    dfTextTokenAttribute& attribute = pool.Take();
    attribute.Index = index;
    attribute.Key = std::move(key);
    attribute.Value = std::move(value);
    return managed::Ref<dfTextTokenAttribute>(&attribute);
}

void dfTextTokenAttribute::Reset() { AttributePool().next = 0; }

managed::Ref<dfTextTokenAttribute> dfTextTokenAttribute::GetAttribute(int32_t index)
{
    return (*AttributePool().records)[index];
}

// ---- tokens ----------------------------------------------------------------------------------------------------

managed::Ref<dfTextToken> dfTextToken::Obtain(managed::Ref<managed::String> source, dfTextTokenType type,
                                              int32_t startOffset, int32_t endOffset)
{
    dfTextToken& token = TokenPool().Take();
    token.Source = std::move(source);
    token.TokenType = type;
    token.StartOffset = startOffset;
    token.EndOffset = endOffset;
    // The kept text belongs to the record's previous range; left in place, get_Value would answer
    // it for the new one.
    token.value = nullptr;
    token.AttributeCount = 0;
    token.startAttributeIndex = 0;
    token.Width = 0;
    token.Height = 0;
    return managed::Ref<dfTextToken>(&token);
}

void dfTextToken::Reset() { TokenPool().next = 0; }

std::u16string_view dfTextToken::GetChars() const
{
    if (!Source)
        return {};
    const std::u16string& chars = Source->GetChars();
    const int32_t size = static_cast<int32_t>(chars.size());
    // Past this test at least one character remains, so the cut below is at least 1. With the
    // source "ab" and offsets 0 to 2, Length 3 is cut to 2.
    if (StartOffset < 0 || StartOffset >= size)
        return {};
    const int32_t length = std::min(get_Length(), size - StartOffset);
    return std::u16string_view(chars).substr(static_cast<size_t>(StartOffset),
                                             static_cast<size_t>(std::max(length, 0)));
}

managed::Ref<managed::String> dfTextToken::get_Value()
{
    if (!value)
    {
        // Source must be set and StartOffset must lie within it here; GetChars is the reader that
        // answers an empty view instead.
        const int32_t size = static_cast<int32_t>(Source->GetLength());
        value = Source->Substring(StartOffset, std::min(get_Length(), size - StartOffset));
    }
    return value;
}

char16_t dfTextToken::get_Item(int32_t i) const
{
    if (i < 0 || !Source)
        return 0;
    // Added in 64 bits, so a large i cannot overflow the sum.
    const int64_t at = static_cast<int64_t>(StartOffset) + i;
    const std::u16string& chars = Source->GetChars();
    return at < static_cast<int64_t>(chars.size()) ? chars[static_cast<size_t>(at)] : char16_t(0);
}

bool dfTextToken::Matches(std::u16string_view text) const
{
    if (get_Length() != static_cast<int32_t>(text.size()))
        return false;
    for (int32_t i = 0; i < get_Length(); ++i)
        if (managed::String::ToLowerChar(text[static_cast<size_t>(i)]) != managed::String::ToLowerChar(get_Item(i)))
            return false;
    return true;
}

bool dfTextToken::Matches(const managed::Ref<managed::String>& text) const
{
    // A null text matches no token.
    return text && Matches(std::u16string_view(text->GetChars()));
}

void dfTextToken::AddAttribute(managed::Ref<dfTextToken> key, managed::Ref<dfTextToken> attributeValue)
{
    const managed::Ref<dfTextTokenAttribute> attribute =
        dfTextTokenAttribute::Obtain(std::move(key), std::move(attributeValue));
    // Only the first attribute fixes the start. If it gets Index 5, the next one gets 6, and
    // GetAttribute(1) reads 5 + 1.
    if (AttributeCount == 0)
        startAttributeIndex = attribute->Index;
    ++AttributeCount;
}

managed::Ref<dfTextTokenAttribute> dfTextToken::GetAttribute(int32_t i) const
{
    if (i >= AttributeCount)
        return nullptr;
    // Negative: the pool list's own error, also where first + i would still name a record of another token.
    if (i < 0)
        managed::detail::ThrowArgumentOutOfRange(i, AttributeCount);
    return dfTextTokenAttribute::GetAttribute(startAttributeIndex + i);
}

} // namespace GuiKit
