// libFuzzer target: any bytes (UTF-8, malformed sequences replaced) read as a document and walked as the
// localisation tables walk theirs: every "entry" element, its attributes in order, then its text. A malformed
// document may only raise XmlException; every value read must be a string, the attribute walk must stop within
// the count the element reports, and Close must leave a reader that answers nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/XmlReader.h"
#include "Platform/Text/Utf.h"

using managed::Ref;
using managed::String;
using managed::XmlReader;

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

bool IsXmlException(const managed::ThrownException& e)
{
    return dynamic_cast<managed::XmlException*>(e.GetException().Get()) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string units;
    utf::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size), utf::Malformed::Replace,
                     [&](char16_t unit) { units.push_back(unit); });
    static const Ref<String> entry = String::FromUtf8("entry");

    Ref<XmlReader> reader = XmlReader::Create(String::FromUtf16(units));
    try
    {
        // Bounded: each search moves forward, so the walk ends with the document.
        while (reader->ReadToFollowing(entry))
        {
            const int32_t count = reader->get_AttributeCount();
            Check(count >= 0);
            int32_t seen = 0;
            for (bool on = reader->MoveToFirstAttribute(); on; on = reader->MoveToNextAttribute())
            {
                Check(reader->get_Value() && reader->get_Name());
                ++seen;
                Check(seen <= count);
            }
            Check(seen == count);
            reader->MoveToElement();
            try
            {
                Check(reader->ReadElementContentAsString() != nullptr);
            }
            catch (const managed::ThrownException& e)
            {
                Check(IsXmlException(e));  // a child element or an unexpanded entity; the walk goes on
            }
        }
    }
    catch (const managed::ThrownException& e)
    {
        Check(IsXmlException(e));
    }
    reader->Close();
    Check(!reader->ReadToFollowing(entry) && !reader->MoveToFirstAttribute() && reader->get_AttributeCount() == 0);
    Check(reader->get_Value()->GetChars().empty());
    return 0;
}
