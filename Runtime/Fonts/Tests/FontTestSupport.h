#pragma once
// Test support of the font module: the engine's classes with the module's
// and the textures', shaders' and meshes' (once per process), fonts made from code and destroyed
// at the end of the test, the installed Debian fonts read into memory, and
// a hand-built serialized stream.
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

// Reaches the font's stored fields the way a file read would.
class FontTestAccess
{
public:
    static std::vector<EngineString>& Names(Font& font) { return font.m_FontNames; }
    static dynamic_array<CharacterInfo>& Rects(Font& font) { return font.m_CharacterRects; }
    static dynamic_array<char>& Data(Font& font) { return font.m_FontData; }
};

namespace fonttest
{
inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char* const kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline void DeclareFontTestClasses()
{
    // The modules below the fonts' that text meshes use, then the fonts'.
    DeclareTexturesClasses();
    DeclareShadersClasses();
    DeclareMeshClasses(); // text meshes and the layout cache make meshes
    DeclareFontsClasses();
}
inline void EnsureFontsRuntime() { scenetest::EnsureModuleRuntime<&DeclareFontTestClasses>(); }

inline dynamic_array<char> ReadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dynamic_array<char> data(kMemFont);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    return data;
}

// Error messages the log received, in order.
inline std::vector<std::string> Errors(LogCapture& log)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            errors.push_back(entry.message);
    return errors;
}

// Little-endian stream bytes written by hand.
class StreamBytes
{
public:
    StreamBytes& Int(SInt32 v) { return Raw(&v, 4); }
    StreamBytes& UInt(UInt32 v) { return Raw(&v, 4); }
    StreamBytes& Float(float v) { return Raw(&v, 4); }
    StreamBytes& UShort(UInt16 v) { return Raw(&v, 2); }
    StreamBytes& Byte(UInt8 v) { return Raw(&v, 1); }
    StreamBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    StreamBytes& String(const std::string& s)
    {
        Int(SInt32(s.size()));
        Raw(s.data(), s.size());
        return Align();
    }
    StreamBytes& Reference(SInt32 instanceID) { return Int(instanceID).Int(0); }
    StreamBytes& Raw(const void* data, size_t size)
    {
        const UInt8* p = static_cast<const UInt8*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    dynamic_array<UInt8> Get() const
    {
        dynamic_array<UInt8> out(kMemTempAlloc);
        out.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return out;
    }

private:
    std::vector<UInt8> m_Bytes;
};

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureFontsRuntime(); }
    void TearDown() override
    {
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
    }
    // A font made from code (Reset, PostLoad 4).
    Font& MakeFont()
    {
        Font* font = CreateObjectFromCode<Font>();
        m_Objects.push_back(font->GetInstanceID());
        return *font;
    }
    // A dynamic font over a font file, post-loaded as after a file read.
    Font& MakeDynamicFont(const char* path, std::vector<EngineString> names = {}, int fontSize = 16)
    {
        Font& font = MakeFont();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(fontSize);
        font.SetFontData(ReadFile(path));
        SetNames(font, names);
        font.PostLoad(1);
        return font;
    }
    static void SetNames(Font& font, const std::vector<EngineString>& names) { FontTestAccess::Names(font) = names; }
    template<class T> T& Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    std::vector<SInt32> m_Objects;
};
} // namespace fonttest
