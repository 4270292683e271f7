#include "Platform/Managed/XmlReader.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

namespace managed {

struct XmlReaderState
{
};

XmlException::XmlException(std::string_view message, int32_t lineNumber, int32_t linePosition)
    : SystemException(message), m_LineNumber(lineNumber), m_LinePosition(linePosition)
{
}

XmlReader::XmlReader() = default;
XmlReader::~XmlReader() = default;

Ref<XmlReader> XmlReader::Create(Ref<String> text)
{
    if (!text)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: text"));
    return New<XmlReader>();
}

bool XmlReader::ReadToFollowing(Ref<String>)
{
    return false;
}

int32_t XmlReader::get_AttributeCount() const
{
    return 0;
}

bool XmlReader::MoveToFirstAttribute()
{
    return false;
}

bool XmlReader::MoveToNextAttribute()
{
    return false;
}

bool XmlReader::MoveToElement()
{
    return false;
}

Ref<String> XmlReader::get_Value() const
{
    return String::FromUtf8("");
}

Ref<String> XmlReader::get_Name() const
{
    return String::FromUtf8("");
}

Ref<String> XmlReader::ReadElementContentAsString()
{
    return String::FromUtf8("");
}

void XmlReader::Close()
{
    m_State.reset();
}

namespace detail {

Class* DeclareXmlExceptionClass()
{
    if (ClassSlot<XmlException>::value)
        return ClassSlot<XmlException>::value;
    return ClassBuilder<XmlException>(GetCollectionsImage(), "System.Xml", "XmlException").Parent<SystemException>()
        .Members().GetClass();
}

Class* DeclareXmlReaderClass()
{
    if (ClassSlot<XmlReader>::value)
        return ClassSlot<XmlReader>::value;
    DeclareXmlExceptionClass();
    return ClassBuilder<XmlReader>(GetCollectionsImage(), "System.Xml", "XmlReader").Members().GetClass();
}

} // namespace detail

} // namespace managed
