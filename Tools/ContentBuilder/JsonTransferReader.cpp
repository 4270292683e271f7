/*
 * Walks a JSON value in step with a class's field list, keeping a stack of frames, one for each
 * compound value being read. The constructor pushes the root; named transfers look their key up in
 * the top frame through FindField, while the Data variants take the top frame's whole value. Each
 * lookup marks the member it found, and popping a frame reports the members left unmarked. Finish
 * pops what remains, so it has to come after the last transfer. Failures go to the shared error
 * list without stopping the walk.
 */
#include "Tools/ContentBuilder/JsonTransferReader.h"
#include "Tools/ContentBuilder/Internal/ContentDescription.h"


JsonTransferReader::JsonTransferReader(const rapidjson::Value* fields, ContentReferenceTable& references,
                                       std::vector<EngineString>& errors, const EngineString& context,
                                       UInt32 transferFlags)
    : TransferBase(transferFlags), m_References(references), m_Errors(errors), m_Context(context)
{
    PushFrame(fields, EngineString());
}

// Empties the stack, so no transfer or HasField may follow: they read the top frame. ReportError
// needs no frame and still works afterwards.
void JsonTransferReader::Finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    while (!m_Frames.empty())
        PopFrame();
}

EngineString JsonTransferReader::Join(const EngineString& path, const char* name)
{
    // The root's path is empty, so its fields get no leading dot: "m_Items", then "m_Items[2]"
    // with "m_Target" gives "m_Items[2].m_Target".
    return path.empty() ? EngineString(name) : path + "." + name;
}

void JsonTransferReader::Error(const EngineString& path, const char* problem)
{
    m_Errors.push_back(FormatContentFieldError(m_Context, path, problem));
}

void JsonTransferReader::PushFrame(const rapidjson::Value* value, const EngineString& path)
{
    Frame frame;
    frame.value = value;
    frame.path = path;
    if (value != nullptr && value->IsObject())
        frame.used.assign(value->MemberCount(), false);
    // Growing the vector can move the frames, so a Frame reference held across a push is no longer
    // valid.
    m_Frames.push_back(std::move(frame));
}

void JsonTransferReader::PopFrame()
{
    // Moved out before the pop, because the messages below still need its path and marks.
    Frame frame = std::move(m_Frames.back());
    m_Frames.pop_back();
    if (frame.value == nullptr || frame.whole || !frame.value->IsObject())
        return;
    // With only "x" asked for, {"x": 1, "x": 2, "q": 3} leaves marks true, false, false: the
    // second "x" is reported as a duplicate and "q" as unknown.
    for (rapidjson::SizeType i = 0; i < frame.value->MemberCount(); ++i)
        if (!frame.used[i])
            m_Errors.push_back(FormatContentUnusedField(m_Context, frame.path, *frame.value, i));
}

bool JsonTransferReader::HasField(const char* name) const
{
    const Frame& frame = m_Frames.back();
    return frame.value != nullptr && frame.value->IsObject() && frame.value->HasMember(name);
}

const rapidjson::Value* JsonTransferReader::FindField(const char* name, EngineString& path)
{
    Frame& frame = m_Frames.back();
    path = Join(frame.path, name);
    if (frame.value == nullptr)
        return nullptr;
    if (!frame.value->IsObject())
    {
        // A class asks for many fields, but a value of the wrong shape gives one message per
        // frame.
        if (!frame.reportedShape)
        {
            frame.reportedShape = true;
            Error(frame.path, "expected an object of fields");
        }
        return nullptr;
    }
    rapidjson::SizeType i = 0;
    for (auto it = frame.value->MemberBegin(); it != frame.value->MemberEnd(); ++it, ++i)
    {
        if (std::strcmp(it->name.GetString(), name) == 0)
        {
            // The first member of that name wins; a later one stays unmarked, which is how
            // PopFrame finds duplicates.
            frame.used[i] = true;
            return &it->value;
        }
    }
    return nullptr;
}

bool JsonTransferReader::ReadReference(const rapidjson::Value& value, const EngineString& path, const char* typeName,
                                       SInt32& instanceID)
{
    SInt32 fileID = 0, pathID = 0;
    EngineString problem;
    // Parsing fills the two IDs that the class check reads, so the order matters. On failure the
    // caller's instance ID is untouched.
    if (!m_References.ParseReference(value, fileID, pathID, problem) ||
        !m_References.CheckReferenceClass(fileID, pathID, typeName, problem))
    {
        Error(path, problem.c_str());
        return false;
    }
    instanceID = m_References.GetInstanceID(fileID, pathID);
    return true;
}

bool JsonTransferReader::ReadHex(const rapidjson::Value& value, const EngineString& path, std::vector<UInt8>& out)
{
    out.clear();
    if (!value.IsString())
    {
        Error(path, "expected hex text");
        return false;
    }
    if (const char* problem = ParseHexText(value.GetString(), value.GetStringLength(), out))
    {
        Error(path, problem);
        return false;
    }
    return true;
}

// First half of a pair: it reports the size so the caller can make room, and holds the bytes until
// TransferTypelessData copies them.
void JsonTransferReader::TransferTypeless(UInt32* byteSize, const char* name, UInt32 fieldFlags)
{
    m_PendingTypeless.clear();
    EngineString path;
    const rapidjson::Value* value = FindField(name, path);
    if (value == nullptr)
        return; // the caller's size and data stay
    if (ReadHex(*value, path, m_PendingTypeless))
        *byteSize = static_cast<UInt32>(m_PendingTypeless.size());
}

void JsonTransferReader::TransferTypelessData(UInt32 byteSize, void* data, UInt32 fieldFlags)
{
    if (data != nullptr && !m_PendingTypeless.empty())
    {
        // Copies the smaller of the two sizes: with 6 bytes pending, a buffer of 4 gets the first
        // 4, and one of 8 keeps its last 2.
        size_t count = byteSize < m_PendingTypeless.size() ? byteSize : m_PendingTypeless.size();
        std::memcpy(data, m_PendingTypeless.data(), count);
    }
    // Dropped even when nothing was copied, so these bytes cannot reach a later blob.
    m_PendingTypeless.clear();
}

void JsonTransferReader::TransferPPtrData(SInt32& instanceID)
{
    Frame& frame = m_Frames.back();
    // The reference parser reads keys such as "file" and "id" itself, without marking them; unless
    // the frame counts as whole, PopFrame would report them as unknown.
    frame.whole = true;
    if (frame.value == nullptr)
        return;
    SInt32 id = 0;
    const EngineString path = frame.path;
    if (ReadReference(*frame.value, path, frame.referenceType, id))
        instanceID = id;
}

void JsonTransferReader::TransferPPtr(SInt32& instanceID, const char* name, const char* typeName, UInt32 fieldFlags)
{
    EngineString path;
    const rapidjson::Value* value = FindField(name, path);
    SInt32 id = 0;
    if (value != nullptr && ReadReference(*value, path, typeName, id))
        instanceID = id;
}

void JsonTransferReader::TransferLazyReferenceData(uintptr_t& word, LazyReferenceInstanceIDFunction)
{
    SInt32 id = 0;
    Frame& frame = m_Frames.back();
    frame.whole = true;
    if (frame.value == nullptr)
        return;
    const EngineString path = frame.path;
    // A null reference is stored as a zero word rather than an encoded ID; a failed read leaves
    // the word as it was.
    if (ReadReference(*frame.value, path, frame.referenceType, id))
        word = id != 0 ? InstanceIDToLazyReferenceWord(id) : 0;
}

void JsonTransferReader::TransferLazyReference(uintptr_t& word, const char* name, const char* typeName,
                                               UInt32 fieldFlags, LazyReferenceInstanceIDFunction)
{
    EngineString path;
    const rapidjson::Value* value = FindField(name, path);
    SInt32 id = 0;
    if (value != nullptr && ReadReference(*value, path, typeName, id))
        word = id != 0 ? InstanceIDToLazyReferenceWord(id) : 0;
}
