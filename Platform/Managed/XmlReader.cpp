#include "Platform/Managed/XmlReader.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace managed {

namespace {

// The document is a string already decoded, so its declared encoding means nothing; no DTD is loaded, no entity
// substituted and nothing fetched.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOCDATA;

// Nothing outside the text is ever read, whatever a document declares (the options keep external entities unloaded;
// this holds even where a parser path would still ask for one).
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(&RefuseExternalEntity);
    });
}

std::string Trimmed(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        text = "The document is not well-formed";
    if (text.back() != '.')
        text += '.';
    return text;
}

[[noreturn]] void RaiseXml(const std::string& message, int32_t line, int32_t column)
{
    Raise(New<XmlException>(message + " Line " + std::to_string(line) + ", position " + std::to_string(column) + ".",
                            line, column));
}

// The parser takes the document in large pieces. It parses ahead of the nodes it delivers, so when it meets an
// error the nodes before it may still be unread: the document is then parsed again a byte at a time up to the
// node reached, so every node before the error is delivered before the error is raised.
constexpr size_t kPieceBytes = 4096;
constexpr size_t kCarefulPieceBytes = 1;

Ref<String> Utf8OrEmpty(const xmlChar* text)
{
    return String::FromUtf8(text ? reinterpret_cast<const char*>(text) : "");
}

} // namespace

struct XmlReaderState
{
    std::string document;  // handed to the parser piece by piece
    // The parser is handed the text before its first NUL character (no XML text holds one, and at the start it
    // would pass for another encoding's bytes); a document that goes on past it fails there.
    size_t end = 0;
    xmlTextReaderPtr reader = nullptr;
    size_t handedOut = 0;
    bool endHanded = false;  // the parser was told the text ended
    size_t pieceBytes = kPieceBytes;
    size_t reads = 0;  // nodes delivered, to find the place again when parsing anew
    // The parser's first fatal error (else its first error), for the exception once it stops.
    int errorLevel = XML_ERR_NONE;
    int errorCode = 0;
    bool errorAtEnd = false;  // raised once the parser knew the text ended
    bool errorRooted = false;  // the root element had begun
    std::string errorMessage;
    int32_t errorLine = 0;
    int32_t errorColumn = 0;
    // An element was read whole: the step past its end is taken by the next call, so an error after the element
    // is raised there and not with the element's text.
    bool advancePending = false;
    // The reader stands on a node no search has looked at yet (the one after an element read whole).
    bool unvisited = false;
    // While on an attribute, its index (the parser counts attributes only on their element); -1 elsewhere.
    int attribute = -1;

    XmlReaderState() = default;
    XmlReaderState(const XmlReaderState&) = delete;
    XmlReaderState& operator=(const XmlReaderState&) = delete;
    ~XmlReaderState() { Free(); }

    void Free()
    {
        if (reader)
            xmlFreeTextReader(reader);
        reader = nullptr;
    }

    // A parser from the start of the document; false when it cannot be made.
    bool Open(size_t piece)
    {
        Free();
        handedOut = 0;
        endHanded = false;
        pieceBytes = piece;
        errorLevel = XML_ERR_NONE;
        reader = xmlReaderForIO(&ReadPiece, nullptr, this, nullptr, "UTF-8", kParseOptions);
        if (!reader)
            return false;
        xmlTextReaderSetStructuredErrorHandler(reader, &OnError, this);
        return true;
    }

    static void OnError(void* self, xmlErrorPtr error)
    {
        auto* state = static_cast<XmlReaderState*>(self);
        if (!error || error->level < XML_ERR_ERROR || state->errorLevel >= error->level)
            return;
        state->errorLevel = error->level;
        state->errorCode = error->code;
        state->errorAtEnd = state->endHanded;
        auto* context = static_cast<xmlParserCtxtPtr>(error->ctxt);
        state->errorRooted = context && context->myDoc && xmlDocGetRootElement(context->myDoc);
        state->errorMessage = Trimmed(error->message);
        state->errorLine = error->line;
        state->errorColumn = error->int2;
    }

    static int ReadPiece(void* self, char* buffer, int length)
    {
        auto* state = static_cast<XmlReaderState*>(self);
        size_t count = std::min({static_cast<size_t>(length > 0 ? length : 0), state->pieceBytes,
                                 state->end - state->handedOut});
        std::memcpy(buffer, state->document.data() + state->handedOut, count);
        state->handedOut += count;
        if (count == 0)
            state->endHanded = true;
        return static_cast<int>(count);
    }

    int NodeType() const { return xmlTextReaderNodeType(reader); }

    // Where the parser stands.
    std::pair<int32_t, int32_t> Position() const
    {
        int line = xmlTextReaderGetParserLineNumber(reader);
        int column = xmlTextReaderGetParserColumnNumber(reader);
        return {line > 0 ? line : 0, column > 0 ? column : 0};
    }

    // Where the current node ends, for an exception about it: the parser reads ahead, so it is made to parse
    // again carefully up to that node, and then stands just past it.
    std::pair<int32_t, int32_t> NodePosition()
    {
        if (pieceBytes != kCarefulPieceBytes)
        {
            const int onAttribute = attribute;
            if (onAttribute >= 0)
                xmlTextReaderMoveToElement(reader);
            const int type = NodeType();
            if (!Open(kCarefulPieceBytes))
                Fail();
            for (size_t i = 0; i < reads; ++i)
                if (xmlTextReaderRead(reader) != 1)
                    Fail();
            if (NodeType() != type)  // not the same node after all: the parse did not repeat itself
                Fail();
            if (onAttribute >= 0)
                xmlTextReaderMoveToAttributeNo(reader, onAttribute);
        }
        return Position();
    }

    // Line and column of the first NUL character.
    std::pair<int32_t, int32_t> NulPosition() const
    {
        int32_t line = 1;
        int32_t column = 1;
        for (size_t i = 0; i < end; ++i)
        {
            const auto byte = static_cast<unsigned char>(document[i]);
            if (byte == '\n')
            {
                ++line;
                column = 1;
            }
            else if ((byte & 0xC0) != 0x80)  // a character's first byte
            {
                ++column;
            }
        }
        return {line, column};
    }

    [[noreturn]] void FailAtNul()
    {
        auto [line, column] = NulPosition();
        Free();
        RaiseXml("A NUL character is not allowed in XML text.", line, column);
    }

    // Frees the parser and raises the error that stopped it.
    [[noreturn]] void Fail()
    {
        std::string message = errorLevel != XML_ERR_NONE ? errorMessage : "The document is not well-formed.";
        int32_t line = errorLine;
        int32_t column = errorColumn;
        if (errorLevel == XML_ERR_NONE && reader)
            std::tie(line, column) = Position();
        if (errorAtEnd && end < document.size())
            FailAtNul();  // the parser ran into the end it was given: the NUL character is the fault
        // The parser reports a document cut short as content past its end.
        if (errorAtEnd && errorCode == XML_ERR_DOCUMENT_END)
            message = errorRooted ? "The document ended before its root element was closed."
                                  : "The document has no root element.";
        Free();
        RaiseXml(message, line, column);
    }

    // Takes a pending step past an element read whole.
    void Settle()
    {
        if (!advancePending)
            return;
        advancePending = false;
        if (Read())
            unvisited = true;
    }

    // The next node; false at the end. A parse error frees the parser and raises.
    bool Read()
    {
        advancePending = false;
        unvisited = false;
        attribute = -1;
        int result = xmlTextReaderRead(reader);
        if (result < 0 && pieceBytes != kCarefulPieceBytes)
        {
            // Parse again carefully to where the reader stood, then take the next node from there.
            if (!Open(kCarefulPieceBytes))
                Fail();
            for (size_t i = 0; i < reads; ++i)
                if (xmlTextReaderRead(reader) != 1)
                    Fail();
            result = xmlTextReaderRead(reader);
        }
        if (result < 0)
            Fail();
        if (result == 0 && end < document.size())
            FailAtNul();
        if (result == 1)
            ++reads;
        return result == 1;
    }
};

XmlException::XmlException(std::string_view message, int32_t lineNumber, int32_t linePosition)
    : SystemException(message), m_LineNumber(lineNumber), m_LinePosition(linePosition)
{
}

XmlReader::XmlReader() = default;
XmlReader::~XmlReader() = default;

XmlReaderState* XmlReader::Live() const
{
    if (!m_State || !m_State->reader)
        return nullptr;
    m_State->Settle();
    return m_State->reader ? m_State.get() : nullptr;
}

Ref<XmlReader> XmlReader::Create(Ref<String> text)
{
    if (!text)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: text"));
    InitialiseLibrary();
    std::u16string_view chars = text->GetChars();
    if (!chars.empty() && chars.front() == u'\uFEFF')  // a byte order mark left in the decoded text
        chars.remove_prefix(1);

    auto state = std::make_unique<XmlReaderState>();
    state->document = String::Utf16ToUtf8(chars);
    state->end = std::min(state->document.find('\0'), state->document.size());
    if (!state->Open(kPieceBytes))
        RaiseXml("The XML parser could not be started.", 0, 0);

    Ref<XmlReader> reader = New<XmlReader>();
    reader->m_State = std::move(state);
    return reader;
}

bool XmlReader::ReadToFollowing(Ref<String> name)
{
    if (!name)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: name"));
    XmlReaderState* live = Live();
    if (!live)
        return false;
    std::string wanted = name->ToUtf8();
    auto matches = [&] {
        if (live->NodeType() != XML_READER_TYPE_ELEMENT)
            return false;
        const xmlChar* current = xmlTextReaderConstName(live->reader);
        return current && wanted == reinterpret_cast<const char*>(current);
    };
    // An element right after one read whole has not been looked at: it counts as the following one.
    if (live->unvisited && matches())
    {
        live->unvisited = false;
        return true;
    }
    while (live->Read())
        if (matches())
            return true;
    return false;
}

int32_t XmlReader::get_AttributeCount() const
{
    XmlReaderState* live = Live();
    if (!live)
        return 0;
    xmlTextReaderPtr reader = live->reader;
    const int attribute = live->attribute;
    if (attribute >= 0)
        xmlTextReaderMoveToElement(reader);
    int count = xmlTextReaderAttributeCount(reader);
    if (attribute >= 0)
        xmlTextReaderMoveToAttributeNo(reader, attribute);
    return count > 0 ? count : 0;
}

bool XmlReader::MoveToFirstAttribute()
{
    XmlReaderState* live = Live();
    if (!live)
        return false;
    if (xmlTextReaderMoveToFirstAttribute(live->reader) != 1)
        return false;
    live->attribute = 0;
    return true;
}

bool XmlReader::MoveToNextAttribute()
{
    XmlReaderState* live = Live();
    if (!live)
        return false;
    if (xmlTextReaderMoveToNextAttribute(live->reader) != 1)
        return false;
    ++live->attribute;  // from the element: -1 to 0
    return true;
}

bool XmlReader::MoveToElement()
{
    XmlReaderState* live = Live();
    if (!live)
        return false;
    live->attribute = -1;
    return xmlTextReaderMoveToElement(live->reader) == 1;
}

Ref<String> XmlReader::get_Value() const
{
    XmlReaderState* live = Live();
    if (!live)
        return String::FromUtf8("");
    switch (live->NodeType())
    {
    case XML_READER_TYPE_ATTRIBUTE:
        // As in content, a declared entity is not expanded in a value.
        if (xmlNodePtr node = xmlTextReaderCurrentNode(live->reader); node && node->type == XML_ATTRIBUTE_NODE)
            for (xmlNodePtr part = node->children; part; part = part->next)
                if (part->type == XML_ENTITY_REF_NODE)
                {
                    // Finding the position parses the text again, which frees this node: take its name first.
                    const std::string entity = Utf8OrEmpty(part->name)->ToUtf8();
                    auto [line, column] = live->NodePosition();
                    RaiseXml("The entity '" + entity + "' is not expanded.", line, column);
                }
        return Utf8OrEmpty(xmlTextReaderConstValue(live->reader));
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
    case XML_READER_TYPE_COMMENT:
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        return Utf8OrEmpty(xmlTextReaderConstValue(live->reader));
    default:
        return String::FromUtf8("");
    }
}

Ref<String> XmlReader::get_Name() const
{
    XmlReaderState* live = Live();
    if (!live)
        return String::FromUtf8("");
    switch (live->NodeType())
    {
    case XML_READER_TYPE_ELEMENT:
    case XML_READER_TYPE_END_ELEMENT:
    case XML_READER_TYPE_ATTRIBUTE:
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
    case XML_READER_TYPE_ENTITY_REFERENCE:
    case XML_READER_TYPE_DOCUMENT_TYPE:
        return Utf8OrEmpty(xmlTextReaderConstName(live->reader));
    default:
        return String::FromUtf8("");
    }
}

Ref<String> XmlReader::ReadElementContentAsString()
{
    XmlReaderState* live = Live();
    if (!live)
        return String::FromUtf8("");
    xmlTextReaderMoveToElement(live->reader);  // from one of its attributes
    live->attribute = -1;
    if (live->NodeType() != XML_READER_TYPE_ELEMENT)
    {
        auto [line, column] = live->NodePosition();
        RaiseXml("The reader does not stand on an element.", line, column);
    }
    if (xmlTextReaderIsEmptyElement(live->reader) == 1)
    {
        live->advancePending = true;
        return String::FromUtf8("");
    }
    int depth = xmlTextReaderDepth(live->reader);
    std::string text;
    while (live->Read())
    {
        switch (live->NodeType())
        {
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            if (const xmlChar* value = xmlTextReaderConstValue(live->reader))
                text += reinterpret_cast<const char*>(value);
            break;
        case XML_READER_TYPE_ELEMENT:
        {
            auto [line, column] = live->NodePosition();
            RaiseXml("The element '" + Utf8OrEmpty(xmlTextReaderConstName(live->reader))->ToUtf8() +
                         "' stands where only text may.",
                     line, column);
        }
        case XML_READER_TYPE_ENTITY_REFERENCE:
        {
            // Declared entities are never expanded: their text would come from outside the document's content.
            auto [line, column] = live->NodePosition();
            RaiseXml("The entity '" + Utf8OrEmpty(xmlTextReaderConstName(live->reader))->ToUtf8() +
                         "' is not expanded.",
                     line, column);
        }
        case XML_READER_TYPE_END_ELEMENT:
            if (xmlTextReaderDepth(live->reader) == depth)
            {
                live->advancePending = true;
                return String::FromUtf8(text);
            }
            break;
        default:  // comments and processing instructions hold no content
            break;
        }
    }
    auto [line, column] = live->NodePosition();
    RaiseXml("The document ended inside an element.", line, column);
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
