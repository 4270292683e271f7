#pragma once
// The bytes a class's stream should hold, written field by field as its data model lists them:
// the content tests compare the builder's output with these byte for byte.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Runtime/Core/Misc/BaseTypes.h"

class ContentStreamBytes
{
public:
    ContentStreamBytes& Int(UInt32 value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(UInt8(value >> (8 * i)));
        return *this;
    }
    ContentStreamBytes& Float(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        return Int(bits);
    }
    ContentStreamBytes& Bool(bool value)
    {
        m_Bytes.push_back(value ? 1 : 0);
        return *this;
    }
    ContentStreamBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    ContentStreamBytes& Text(const char* text)
    {
        Int(UInt32(std::strlen(text)));
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text));
        return Align();
    }
    ContentStreamBytes& Bytes(const std::vector<UInt8>& bytes)
    {
        Int(UInt32(bytes.size()));
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ContentStreamBytes& Reference(SInt32 localIdentifier) { return Int(0).Int(UInt32(localIdentifier)); }
    // An animation curve of (time, value) keys with flat slopes, clamped at both ends.
    ContentStreamBytes& Curve(std::initializer_list<std::pair<float, float>> keys)
    {
        Int(UInt32(keys.size()));
        for (const auto& key : keys)
            Float(key.first).Float(key.second).Float(0).Float(0);
        return Int(2).Int(2);
    }
    const std::vector<UInt8>& Get() const { return m_Bytes; }

private:
    std::vector<UInt8> m_Bytes;
};
