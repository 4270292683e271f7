#pragma once
// System.Xml.XmlReader: a forward-only reader over a whole document held in a string, on libxml2's text reader.
// The network, DTD loading and entity substitution are off: an external entity is never fetched and a declared
// entity is never expanded; the predefined entities and character references are decoded as XML says.
// Malformed input raises XmlException with the line and column where the parser stopped, once every node before
// the fault has been read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace managed {

// "System.Xml.XmlException": a document that is not well-formed. Line and position count from 1; 0 when unknown.
class XmlException : public SystemException
{
    VELMO_MEMBERS(XmlException)
    VELMO_GETTERS(LineNumber, LinePosition)

public:
    using SystemException::SystemException;
    XmlException(std::string_view message, int32_t lineNumber, int32_t linePosition);

    int32_t get_LineNumber() const { return m_LineNumber; }
    int32_t get_LinePosition() const { return m_LinePosition; }

private:
    int32_t m_LineNumber = 0;
    int32_t m_LinePosition = 0;
};

struct XmlReaderState;

class XmlReader final : public Object
{
    VELMO_MEMBERS(XmlReader)
    VELMO_METHODS(Create, ReadToFollowing, MoveToFirstAttribute, MoveToNextAttribute, MoveToElement,
                  ReadElementContentAsString, Close)
    VELMO_GETTERS(AttributeCount, Value, Name)

public:
    XmlReader();
    ~XmlReader() override;

    // A reader over the whole text, standing before its first node. Null raises ArgumentNullException.
    static Ref<XmlReader> Create(Ref<String> text);

    // Forward to the next element of that name at any depth (document order); false at the end of the document.
    bool ReadToFollowing(Ref<String> name);
    // The current element's attributes (on an attribute: its element's); 0 on any other node.
    int32_t get_AttributeCount() const;
    // Attributes in document order, except that an element's namespace declarations come first; from the element,
    // MoveToNextAttribute goes to the first.
    bool MoveToFirstAttribute();
    bool MoveToNextAttribute();
    // From an attribute back to its element; false when not on an attribute.
    bool MoveToElement();
    // The attribute's value on an attribute, the text of a text node, "" otherwise. A value that refers to a
    // declared entity raises XmlException (it is never expanded).
    Ref<String> get_Value() const;
    // The qualified name of the element or attribute; "" otherwise.
    Ref<String> get_Name() const;
    // The current element's text ("" for an empty element), from the element or one of its attributes; the
    // reader then stands past the element's end (a node there counts for the next ReadToFollowing). Comments are
    // skipped; a child element, a declared entity's reference or a reader on no element raise XmlException.
    Ref<String> ReadElementContentAsString();
    // Frees the parser; afterwards (as after a malformed document raised) reads answer false and values "".
    void Close();

private:
    // The open parser's state, a step past an element read whole taken first; null once closed or failed.
    XmlReaderState* Live() const;

    std::unique_ptr<XmlReaderState> m_State;
};

namespace detail {
Class* DeclareXmlExceptionClass();
Class* DeclareXmlReaderClass();
template <>
struct ClassSlot<XmlException>
{
    static inline Class* value = DeclareXmlExceptionClass();
};
template <>
struct ClassSlot<XmlReader>
{
    static inline Class* value = DeclareXmlReaderClass();
};
} // namespace detail

} // namespace managed
