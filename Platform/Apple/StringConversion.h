#pragma once
// A small stand-in for the platform's string object: immutable UTF-16 text
// that converts to UTF-8 into a buffer the caller owns.
#include <cstddef>
#include <string>

namespace apple
{
class String
{
public:
    String() = default;
    explicit String(std::u16string characters) : m_Characters(std::move(characters)) {}

    // Decodes UTF-8 (no terminator needed). False, and the string unchanged,
    // when the bytes are not well-formed UTF-8.
    bool AssignUTF8(const char* text, size_t length);

    const std::u16string& GetCharacters() const { return m_Characters; }
    size_t GetLength() const { return m_Characters.size(); } // UTF-16 units

    // Upper bound of the UTF-8 size of the characters, without terminator.
    size_t GetMaximumUTF8Size() const { return m_Characters.size() * 3; }

    // Writes the characters as UTF-8 plus a terminator into buffer. False when
    // they do not fit in bufferSize bytes or hold an unpaired surrogate; the
    // buffer then holds an empty text (when bufferSize > 0).
    bool GetUTF8(char* buffer, size_t bufferSize) const;

private:
    std::u16string m_Characters;
};
}
