/*
 * Converts an object's serialized bytes to JSON and back by walking its type tree, with no need
 * for the class's own Transfer. ShapeOf sorts each node into a JSON form, and both walkers switch
 * on it, so a change to one shape has to be made in both. TreeReader moves a cursor through the
 * bytes and stops at the first problem; TreeWriter appends bytes, collects errors and carries on
 * with zeros or defaults. A managed class, where known, is passed down beside the tree so that
 * enums can appear by name and booleans as true or false.
 */
#include "Tools/ContentBuilder/TypeTreeJson.h"

#include <cstring>
#include <string>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Tools/ContentBuilder/ContentReferenceTable.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"
#include "Tools/ContentBuilder/Internal/JsonPlainValues.h"

namespace
{
// How a node's value looks in JSON.
enum class Shape
{
    kLeaf,      // a plain value
    kString,    // "string" { Array of char }
    kReference, // "PPtr<..>" { m_FileID, m_PathID }
    kArray,     // an array node: "size", then "data" per element
    kTypeless,  // a "TypelessData" array: hex text
    kList,      // a node whose only child is an array ("vector", arrays of script classes)
    kPair,      // "pair" { first, second }: also [a, b]
    kCompound,  // an object of the children
};

// The order of the tests matters: the array flag is looked at before the children, and a single
// array child makes a string or a list before the two-child forms are tried. What fits no special
// form is an object of its children.
Shape ShapeOf(const TypeTree& node)
{
    if (node.m_IsArray)
        return node.m_Type == "TypelessData" ? Shape::kTypeless : Shape::kArray;
    if (node.m_Children.empty())
        return Shape::kLeaf;
    const TypeTree& first = node.m_Children.front();
    if (node.m_Children.size() == 1 && first.m_IsArray)
        return node.m_Type == "string" ? Shape::kString : Shape::kList;
    // Compares only the prefix, so a reference to any class matches. The child names are checked
    // too; a node of that type with other children falls through to a compound.
    if (node.m_Children.size() == 2 && node.m_Type.compare(0, 5, "PPtr<") == 0 && first.m_Name == "m_FileID" &&
        node.m_Children.back().m_Name == "m_PathID")
        return Shape::kReference;
    if (node.m_Children.size() == 2 && node.m_Type == "pair")
        return Shape::kPair;
    return Shape::kCompound;
}

// An array node has two children, the count and the element. With any other number there is no
// element node, and callers must handle null.
const TypeTree* ElementNode(const TypeTree& array)
{
    return array.m_Children.size() == 2 ? &array.m_Children.back() : nullptr;
}

// The managed class of a child's value, when the parent's is known: a
// field's declared class, an array's or list's element class.
const managed::Class* ChildClass(const TypeTree& parent, const managed::Class* parentClass, const TypeTree& child)
{
    // An unknown class stays unknown for the whole subtree, where enums and booleans are then
    // treated as plain numbers.
    if (parentClass == nullptr)
        return nullptr;
    if (child.m_IsArray)
        return parentClass; // the array node of the field's own node
    if (parent.m_IsArray)
    {
        // Only the element child has a class; the "size" child is a bare count.
        if (child.m_Name != "data")
            return nullptr;
        if (managed::IsArrayClass(parentClass))
            return managed::GetArrayElementClass(parentClass);
        // A generic list's element class is found through the array field that holds its items.
        // The field count is checked first, so that the index is within the list's fields.
        if (managed::IsGenericListClass(parentClass) &&
            static_cast<int>(parentClass->GetFields().size()) > managed::kListItemsFieldIndex)
            return managed::GetArrayElementClass(parentClass->GetFields()[managed::kListItemsFieldIndex].GetTypeClass());
        return nullptr;
    }
    // A child the class doesn't declare gets no class and is handled by its tree type alone.
    const managed::Field* field = parentClass->FindField(std::string_view(child.m_Name));
    return field != nullptr ? field->GetTypeClass() : nullptr;
}

bool IsEnumClass(const managed::Class* klass) { return klass != nullptr && klass->IsEnum(); }
bool IsBooleanClass(const managed::Class* klass)
{
    return klass != nullptr && klass->GetTypeCode() == managed::kTypeCodeBoolean;
}

EngineString Join(const EngineString& path, const EngineString& name)
{
    // At the root the path is empty and the name stands alone: "m_Point", then "m_Point.x" one
    // level down.
    return path.empty() ? name : path + "." + name;
}
EngineString Index(const EngineString& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// The plain types of type trees, by name.
template<class F>
bool VisitLeafType(const EngineString& type, F&& f)
{
    // Calls f with a zero of the C++ type that matches the name, so a generic lambda gets its type
    // from the argument. False is also what an unknown name gives, so f has to return true even
    // when its own work fails.
    if (type == "int") return f(SInt32());
    if (type == "float") return f(float());
    if (type == "UInt8") return f(UInt8());
    if (type == "unsigned int") return f(UInt32());
    if (type == "bool") return f(bool());
    if (type == "double") return f(double());
    if (type == "char") return f(char());
    if (type == "SInt8") return f(SInt8());
    if (type == "SInt16") return f(SInt16());
    if (type == "UInt16") return f(UInt16());
    if (type == "SInt64") return f(SInt64());
    if (type == "UInt64") return f(UInt64());
    return false;
}

// Fewest bytes one value of the node takes (for checking counts read).
size_t MinimumBytes(const TypeTree& node)
{
    // Padding is left out, so the sum is a lower bound: a compound of an int and a string gives 4
    // + 4 = 8, the string counted as empty.
    switch (ShapeOf(node))
    {
    case Shape::kLeaf: return node.m_ByteSize > 0 ? size_t(node.m_ByteSize) : 0;
    // An empty one still has its 4-byte count.
    case Shape::kString: case Shape::kArray: case Shape::kTypeless: return 4;
    case Shape::kReference: return 8;
    default:
    {
        size_t total = 0;
        for (const TypeTree& child : node.m_Children)
            total += MinimumBytes(child);
        return total;
    }
    }
}

// --- Bytes to JSON ---------------------------------------------------------------

class TreeReader
{
public:
    // Keeps the data pointer and the references without copying, so all of them must outlive the
    // reader.
    TreeReader(const UInt8* data, size_t size, const ContentReferenceTable& references,
               rapidjson::Document::AllocatorType& allocator)
        : m_Data(data), m_Size(size), m_References(references), m_Allocator(allocator)
    {
    }

    // Padding follows the value, so the alignment flag is handled here once for nodes of any
    // shape.
    bool Node(const TypeTree& node, const managed::Class* klass, rapidjson::Value& out, const EngineString& path)
    {
        if (!Value(node, klass, out, path))
            return false;
        return AlignAfter(node, path);
    }
    bool Children(const TypeTree& node, const managed::Class* klass, rapidjson::Value& out, const EngineString& path)
    {
        out.SetObject();
        for (const TypeTree& child : node.m_Children)
        {
            rapidjson::Value value;
            const EngineString childPath = Join(path, child.m_Name);
            if (!Node(child, ChildClass(node, klass, child), value, childPath))
                return false;
            // The name is copied into the allocator, so the JSON doesn't depend on the tree
            // afterwards. AddMember moves the value out of the local.
            out.AddMember(rapidjson::Value(child.m_Name.c_str(), m_Allocator), value, m_Allocator);
        }
        return true;
    }

    // Next byte to read. It never passes m_Size, which the subtractions in Take and Count rely on,
    // and after a failure it shows how far the walk came.
    size_t m_Position = 0;
    // Empty until something fails. Leaf uses this to tell a failed read from a good one.
    EngineString m_Problem;

private:
    // Returns false so that callers can report and give up in one statement.
    bool Fail(const EngineString& path, const char* problem)
    {
        m_Problem = path.empty() ? EngineString(problem) : "field " + path + ": " + problem;
        return false;
    }
    bool Take(void* to, size_t bytes, const EngineString& path)
    {
        // Compares with the bytes left instead of adding to the position, so a large request can't
        // overflow the sum.
        if (m_Size - m_Position < bytes)
            return Fail(path, "the data ends early");
        std::memcpy(to, m_Data + m_Position, bytes);
        m_Position += bytes;
        return true;
    }
    bool AlignAfter(const TypeTree& node, const EngineString& path)
    {
        if ((node.m_MetaFlag & kFieldFlagAlignAfter) == 0)
            return true;
        // Rounds up to a multiple of 4 from the start of the data: 5 becomes 8, and 8 stays.
        // Padding that runs past the end counts as cut-off data.
        const size_t aligned = (m_Position + 3) & ~size_t(3);
        if (aligned > m_Size)
            return Fail(path, "the data ends early");
        m_Position = aligned;
        return true;
    }
    bool Count(const TypeTree* element, SInt32& count, const EngineString& path)
    {
        if (!Take(&count, 4, path))
            return false;
        // Checks the count before anything is built from it. With 23 bytes left and 8-byte
        // elements at most 23 / 8 = 2 fit, so a count of 3 fails; dividing avoids the overflow a
        // product could have. Elements that take no bytes can't be bounded this way and are capped
        // at 65536. Without an element node one byte each is assumed.
        const size_t least = element != nullptr ? MinimumBytes(*element) : 1;
        const size_t remaining = m_Size - m_Position;
        if (count < 0 || (least > 0 && size_t(count) > remaining / least) || (least == 0 && count > 65536))
            return Fail(path, ("bad element count " + std::to_string(count)).c_str());
        return true;
    }

    bool Value(const TypeTree& node, const managed::Class* klass, rapidjson::Value& out, const EngineString& path)
    {
        switch (ShapeOf(node))
        {
        case Shape::kLeaf: return Leaf(node, klass, out, path);
        case Shape::kString:
        {
            const TypeTree& array = node.m_Children.front();
            SInt32 count = 0;
            if (!Count(ElementNode(array), count, path))
                return false;
            // For one-byte characters Count has already held the length to the bytes left, so the
            // text is copied straight from the data without Take.
            out.SetString(reinterpret_cast<const char*>(m_Data + m_Position), rapidjson::SizeType(count), m_Allocator);
            m_Position += size_t(count);
            // The inner array isn't visited through Node here, so its own alignment flag has to be
            // applied by hand; the string node's flag follows in Node.
            return AlignAfter(array, path);
        }
        case Shape::kReference:
        {
            SInt32 pair[2];
            if (!Take(pair, sizeof(pair), path))
                return false;
            out = m_References.ReferenceToJson(pair[0], pair[1], m_Allocator);
            return true;
        }
        case Shape::kTypeless:
        {
            SInt32 count = 0;
            if (!Count(ElementNode(node), count, path))
                return false;
            static const char kDigits[] = "0123456789abcdef";
            EngineString hex;
            for (SInt32 i = 0; i < count; ++i)
            {
                const UInt8 byte = m_Data[m_Position++];
                // High half first, two digits per byte: 0xAB becomes "ab".
                hex.push_back(kDigits[byte >> 4]);
                hex.push_back(kDigits[byte & 15]);
            }
            out.SetString(hex.c_str(), rapidjson::SizeType(hex.size()), m_Allocator);
            return true;
        }
        case Shape::kArray:
        {
            const TypeTree* element = ElementNode(node);
            if (element == nullptr)
                return Fail(path, "array node without elements");
            SInt32 count = 0;
            if (!Count(element, count, path))
                return false;
            out.SetArray();
            // The same for each element, so it is looked up once before the loop.
            const managed::Class* elementClass = ChildClass(node, klass, *element);
            for (SInt32 i = 0; i < count; ++i)
            {
                rapidjson::Value value;
                if (!Node(*element, elementClass, value, Index(path, size_t(i))))
                    return false;
                out.PushBack(value, m_Allocator);
            }
            return true;
        }
        case Shape::kList:
        {
            const TypeTree& array = node.m_Children.front();
            // The wrapper node leaves no trace in the JSON or the path: a vector appears directly
            // as an array. Going through Node keeps the array's alignment.
            return Node(array, ChildClass(node, klass, array), out, path);
        }
        // Pairs are written as an object with the children's names, though the writer also accepts
        // the two-element form.
        case Shape::kPair:
        case Shape::kCompound: return Children(node, klass, out, path);
        }
        return false;
    }

    bool Leaf(const TypeTree& node, const managed::Class* klass, rapidjson::Value& out, const EngineString& path)
    {
        bool known = VisitLeafType(node.m_Type, [&](auto zero) {
            decltype(zero) value = zero;
            // Returns true although the read failed, because false would be reported as an
            // unsupported type. The failure is kept in m_Problem.
            if (!Take(&value, sizeof(value), path))
                return true;
            out = JsonPlainValue(value);
            // The class decides the form, whatever number type the tree stores. An enum value that
            // matches no name stays a number, so it isn't lost; if several names share a value,
            // the first is used.
            if (IsBooleanClass(klass))
                out.SetBool(value != 0);
            else if (IsEnumClass(klass))
                for (const managed::EnumValue& named : klass->GetEnumValues())
                    if (named.value == SInt64(value))
                    {
                        out.SetString(named.name.c_str(), rapidjson::SizeType(named.name.size()), m_Allocator);
                        break;
                    }
            return true;
        });
        if (!known)
            return Fail(path, ("unsupported type \"" + node.m_Type + "\"").c_str());
        // An earlier failure would have ended the walk, so a problem found here comes from this
        // leaf.
        return m_Problem.empty();
    }

    const UInt8* m_Data;
    size_t m_Size;
    const ContentReferenceTable& m_References;
    rapidjson::Document::AllocatorType& m_Allocator;
};

// --- JSON to bytes -------------------------------------------------------------------

class TreeWriter
{
public:
    // Holds references to all its arguments, the context string included, so they must outlive the
    // writer.
    TreeWriter(std::vector<UInt8>& out, const ContentReferenceTable& references, std::vector<EngineString>& errors,
               const EngineString& context)
        : m_Out(out), m_References(references), m_Errors(errors), m_Context(context)
    {
    }

    // value: the JSON given (null: none); fallback: what a missing value or
    // member takes (null: zero values).
    void Node(const TypeTree& node, const rapidjson::Value* value, const rapidjson::Value* fallback,
              const managed::Class* klass, const EngineString& path)
    {
        // A missing value is replaced by its default, which then goes through the same conversion
        // as given JSON. It has no default behind it, so anything absent inside it becomes zero. A
        // JSON null is a given value and doesn't lead here.
        if (value == nullptr)
        {
            value = fallback;
            fallback = nullptr;
        }
        Value(node, value, fallback, klass, path);
        AlignAfter(node);
    }

    void Children(const TypeTree& node, const rapidjson::Value* value, const rapidjson::Value* fallback,
                  const managed::Class* klass, const EngineString& path)
    {
        // After the error the children are still written, from the fallback's members or as zeros,
        // so the bytes keep their full layout.
        if (value != nullptr && !value->IsObject())
        {
            Error(path, "expected an object of fields");
            value = nullptr;
        }
        if (fallback != nullptr && !fallback->IsObject())
            fallback = nullptr;
        // One flag per given member, set when a child of the tree takes it.
        std::vector<bool> used(value != nullptr ? value->MemberCount() : 0, false);
        for (const TypeTree& child : node.m_Children)
        {
            const rapidjson::Value* given = Member(value, child.m_Name, &used);
            const rapidjson::Value* backup = Member(fallback, child.m_Name, nullptr);
            // Children are written in the tree's order, whatever order the JSON has, and each
            // falls back on its own: giving only "x" of a point keeps the default "label".
            Node(child, given, backup, ChildClass(node, klass, child), Join(path, child.m_Name));
        }
        if (value == nullptr)
            return;
        // Members no child took are errors, so a misspelt name doesn't pass unnoticed. A repeated
        // name is reported as well, since Member takes only the first match.
        for (rapidjson::SizeType i = 0; i < value->MemberCount(); ++i)
            if (!used[i])
                m_Errors.push_back(FormatContentUnusedField(m_Context, path, *value, i));
    }

private:
    static const rapidjson::Value* Member(const rapidjson::Value* object, const EngineString& name,
                                          std::vector<bool>* used)
    {
        if (object == nullptr)
            return nullptr;
        rapidjson::SizeType i = 0;
        for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it, ++i)
            if (name == it->name.GetString())
            {
                if (used != nullptr)
                    (*used)[i] = true;
                return &it->value;
            }
        return nullptr;
    }
    // Only records the error. Callers must still write something for the node, or the fields after
    // it would shift.
    void Error(const EngineString& path, const char* problem)
    {
        m_Errors.push_back(FormatContentFieldError(m_Context, path, problem));
    }
    void Put(const void* bytes, size_t size)
    {
        const UInt8* p = static_cast<const UInt8*>(bytes);
        m_Out.insert(m_Out.end(), p, p + size);
    }
    void PutCount(size_t count)
    {
        SInt32 n = SInt32(count);
        Put(&n, 4);
    }
    void AlignAfter(const TypeTree& node)
    {
        // Pads with zeros, counted from the start of m_Out: 5 bytes grow to 8. This fits the
        // reader only if the object begins at offset 0 of the buffer.
        if (node.m_MetaFlag & kFieldFlagAlignAfter)
            m_Out.resize((m_Out.size() + 3) & ~size_t(3), 0);
    }

    void Value(const TypeTree& node, const rapidjson::Value* value, const rapidjson::Value* fallback,
               const managed::Class* klass, const EngineString& path)
    {
        // Only pairs and compounds pass the fallback on. A given string, array or leaf replaces
        // its default as a whole.
        switch (ShapeOf(node))
        {
        case Shape::kLeaf: Leaf(node, value, klass, path); return;
        case Shape::kString:
        {
            const TypeTree& array = node.m_Children.front();
            if (value != nullptr && !value->IsString())
            {
                Error(path, "expected a string");
                value = nullptr;
            }
            const size_t length = value != nullptr ? value->GetStringLength() : 0;
            PutCount(length);
            if (length > 0)
                Put(value->GetString(), length);
            AlignAfter(array);
            return;
        }
        case Shape::kReference:
        {
            // A missing reference is written as two zeros.
            SInt32 pair[2] = {0, 0};
            EngineString problem;
            // Parsing comes first because the class check needs the two ids it fills in; the check
            // is skipped when parsing fails.
            if (value != nullptr && (!m_References.ParseReference(*value, pair[0], pair[1], problem) ||
                                     !m_References.CheckReferenceClass(pair[0], pair[1], node.m_Type.c_str(), problem)))
                Error(path, problem.c_str());
            Put(pair, sizeof(pair));
            return;
        }
        case Shape::kTypeless:
        {
            std::vector<UInt8> bytes;
            if (value != nullptr && !value->IsString())
                Error(path, "expected hex text");
            else if (value != nullptr)
                if (const char* problem = ParseHexText(value->GetString(), value->GetStringLength(), bytes))
                    Error(path, problem);
            PutCount(bytes.size());
            Put(bytes.data(), bytes.size());
            return;
        }
        case Shape::kArray:
        {
            const TypeTree* element = ElementNode(node);
            if (value != nullptr && !value->IsArray())
            {
                Error(path, "expected an array");
                value = nullptr;
            }
            const rapidjson::SizeType count = value != nullptr ? value->Size() : 0;
            PutCount(count);
            if (element == nullptr)
                return;
            const managed::Class* elementClass = ChildClass(node, klass, *element);
            // Elements have no defaults, since a position in a given array has no counterpart in
            // the default one. In [{"x": 3}] the element's missing "label" is written as an empty
            // string.
            for (rapidjson::SizeType i = 0; i < count; ++i)
                Node(*element, &(*value)[i], nullptr, elementClass, Index(path, i));
            return;
        }
        case Shape::kList:
        {
            const TypeTree& array = node.m_Children.front();
            Node(array, value, nullptr, ChildClass(node, klass, array), path);
            return;
        }
        case Shape::kPair:
            // Takes the short form, such as [5, 6.5]. With another length the error is recorded
            // once and both halves are written as zero values, which keeps the layout. No class is
            // passed to the halves here.
            if (value != nullptr && value->IsArray())
            {
                if (value->Size() != 2)
                {
                    Error(path, "expected {\"first\": .., \"second\": ..} or a two-element array");
                    value = nullptr;
                }
                const TypeTree& first = node.m_Children.front();
                const TypeTree& second = node.m_Children.back();
                Node(first, value != nullptr ? &(*value)[0] : nullptr, nullptr, nullptr, Join(path, "first"));
                Node(second, value != nullptr ? &(*value)[1] : nullptr, nullptr, nullptr, Join(path, "second"));
                return;
            }
            Children(node, value, fallback, klass, path);
            return;
        case Shape::kCompound: Children(node, value, fallback, klass, path); return;
        }
    }

    void Leaf(const TypeTree& node, const rapidjson::Value* value, const managed::Class* klass, const EngineString& path)
    {
        bool known = VisitLeafType(node.m_Type, [&](auto zero) {
            // Starts at zero and is written even if the conversion fails, so a bad value still
            // takes its full width.
            decltype(zero) data = zero;
            if (value != nullptr)
                Convert(data, *value, klass, path);
            Put(&data, sizeof(data));
            return true;
        });
        if (!known)
        {
            Error(path, ("unsupported type \"" + node.m_Type + "\"").c_str());
            // Fills the node's size with zeros to keep the following fields at their offsets.
            if (node.m_ByteSize > 0)
                m_Out.resize(m_Out.size() + size_t(node.m_ByteSize), 0);
        }
    }

    template<class T>
    void Convert(T& data, const rapidjson::Value& value, const managed::Class* klass, const EngineString& path)
    {
        EngineString problem;
        // Reads a bool first and then stores it as 0 or 1 in the tree's number type.
        if (IsBooleanClass(klass))
        {
            bool flag = false;
            if (ReadJsonPlain(flag, value, problem))
                data = T(flag);
        }
        else if (IsEnumClass(klass) && value.IsString())
        {
            // A name is looked up and its number goes through ReadJsonPlain like a given one, so
            // it is checked against the stored type. An enum given as a number skips this branch.
            int64_t named = 0;
            if (!klass->FindEnumValue(std::string_view(value.GetString(), value.GetStringLength()), &named))
                problem = "\"" + EngineString(value.GetString()) + "\" is no value of " + klass->GetFullName();
            else
                ReadJsonPlain(data, rapidjson::Value(static_cast<int64_t>(named)), problem);
        }
        else
            ReadJsonPlain(data, value, problem);
        if (!problem.empty())
            Error(path, problem.c_str());
    }

    std::vector<UInt8>& m_Out;
    const ContentReferenceTable& m_References;
    std::vector<EngineString>& m_Errors;
    const EngineString& m_Context;
};
} // namespace

// Starts at the root's children, so paths begin with a field name and the root's own alignment
// flag isn't applied. consumed is set on failure as well, while problem is written only then.
// Bytes left over aren't an error; a caller that needs an exact fit has to compare consumed with
// size.
bool TypeTreeBytesToJson(const TypeTree& root, const UInt8* data, size_t size, const managed::Class* rootClass,
                         const ContentReferenceTable& references, rapidjson::Value& out,
                         rapidjson::Document::AllocatorType& allocator, size_t& consumed, EngineString& problem)
{
    TreeReader reader(data, size, references, allocator);
    const bool ok = reader.Children(root, rootClass, out, EngineString());
    consumed = reader.m_Position;
    if (!ok)
        problem = reader.m_Problem;
    return ok;
}

bool TypeTreeJsonToBytes(const TypeTree& root, const rapidjson::Value* fields, const rapidjson::Value* defaults,
                         const managed::Class* rootClass, const ContentReferenceTable& references,
                         std::vector<UInt8>& out, std::vector<EngineString>& errors, const EngineString& context)
{
    // The buffer starts empty, which the alignment relies on, but errors may already hold entries
    // from earlier calls. Success therefore means that none were added here. On failure out still
    // holds the bytes written, with substitutes for bad values.
    out.clear();
    const size_t before = errors.size();
    TreeWriter writer(out, references, errors, context);
    writer.Children(root, fields, defaults, rootClass, EngineString());
    return errors.size() == before;
}
