/*
 * Translates object references between three forms: JSON in a description, a pair of file ID and
 * local identifier, and a single integer instance ID. ParseReference checks JSON against the
 * externals and local objects given to SetFile and yields a pair, and ReferenceToJson goes the
 * other way. GetInstanceID and GetLocalIdentifier map pairs to instance IDs and back through two
 * maps that mirror each other. SetFile therefore has to come before parsing, and SetLocalClass
 * before CheckReferenceClass can reject anything.
 */
#include "Tools/ContentBuilder/ContentReferenceTable.h"

#include <cstring>
#include <limits>
#include <string>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"

void ContentReferenceTable::SetFile(const std::vector<EngineString>& externalPaths,
                                    const std::set<SInt32>& localIdentifiers)
{
    // Only these two are replaced; instance IDs and local classes recorded earlier stay.
    m_ExternalPaths = externalPaths;
    m_LocalIdentifiers = localIdentifiers;
}

EngineString ContentReferenceTable::GetExternalPath(SInt32 fileID) const
{
    if (fileID < 1 || fileID > GetExternalCount())
        return EngineString();
    // File IDs count from 1 because 0 means the file itself: file ID 2 reads element 1.
    return m_ExternalPaths[static_cast<size_t>(fileID - 1)];
}

SInt32 ContentReferenceTable::FindExternal(const EngineString& path) const
{
    // If a path is listed twice, the lower file ID is returned.
    for (size_t i = 0; i < m_ExternalPaths.size(); ++i)
        if (m_ExternalPaths[i] == path)
            return static_cast<SInt32>(i + 1);
    return 0;
}

SInt32 ContentReferenceTable::GetInstanceID(SInt32 fileID, SInt32 pathID)
{
    // The null reference keeps ID 0 whatever its file ID, and no entry is made for it.
    if (pathID == 0)
        return 0;
    auto key = std::make_pair(fileID, pathID);
    auto it = m_IDs.find(key);
    if (it != m_IDs.end())
        return it->second;
    SInt32 id = m_NextID;
    // New IDs advance by 2: the first pair gets 1073741824 and the next one 1073741826. Each is
    // entered in both maps, so that GetLocalIdentifier can undo it.
    m_NextID += 2;
    m_IDs.emplace(key, id);
    m_Pairs.emplace(id, key);
    return id;
}

bool ContentReferenceTable::GetLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) const
{
    auto it = m_Pairs.find(instanceID);
    if (it == m_Pairs.end())
    {
        // InstanceIDToLocalIdentifier ignores the result, so an unknown ID has to come out as the
        // null pair here.
        fileID = 0;
        pathID = 0;
        return false;
    }
    fileID = it->second.first;
    pathID = it->second.second;
    return true;
}

void ContentReferenceTable::AddInstanceID(SInt32 instanceID, SInt32 fileID, SInt32 pathID)
{
    // Assignment replaces an existing entry, where GetInstanceID keeps it. From now on
    // GetInstanceID returns this ID for the pair instead of making one.
    m_IDs[std::make_pair(fileID, pathID)] = instanceID;
    m_Pairs[instanceID] = std::make_pair(fileID, pathID);
}

bool ContentReferenceTable::ParseReference(const rapidjson::Value& value, SInt32& fileID, SInt32& pathID,
                                           EngineString& problem) const
{
    // The outputs stay at the null pair until the last check has passed, so a failed parse never
    // hands out a half-checked reference.
    fileID = 0;
    pathID = 0;
    SInt64 localID = 0;
    SInt32 file = 0;
    if (value.IsNull())
        return true;
    if (value.IsInt64())
        localID = value.GetInt64();
    else if (value.IsObject())
    {
        bool hasID = false, hasFile = false;
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
        {
            const char* key = it->name.GetString();
            const rapidjson::Value& v = it->value;
            // Members may come in any order, so the values are gathered first and checked together
            // after the loop.
            const bool isID = std::strcmp(key, "id") == 0, isFile = std::strcmp(key, "file") == 0;
            // A second one would silently replace the first.
            if ((isID && hasID) || (isFile && hasFile))
            {
                problem = "bad reference: duplicate key \"" + EngineString(key) + "\"";
                return false;
            }
            hasFile = hasFile || isFile;
            if (isID && v.IsInt64())
            {
                localID = v.GetInt64();
                hasID = true;
            }
            else if (isFile && v.IsString())
            {
                EngineString path(v.GetString(), v.GetStringLength());
                file = FindExternal(path);
                // FindExternal returns 0 for an unlisted path. Without this test such a reference
                // would pass as one to the file itself.
                if (file == 0)
                {
                    problem = "bad reference: file \"" + path + "\" is not listed in \"externals\"";
                    return false;
                }
            }
            else if (isFile && v.IsInt())
                file = v.GetInt();
            else
            {
                problem = "bad reference: unknown or mistyped key \"" + EngineString(key) + "\"";
                return false;
            }
        }
        if (!hasID)
        {
            problem = "bad reference: missing \"id\"";
            return false;
        }
    }
    else
    {
        problem = "bad reference: expected null, an identifier or {\"file\": .., \"id\": ..}";
        return false;
    }

    // Checked while the value is still 64 bits wide; cut to 32 bits, 4294967297 would turn into
    // identifier 1.
    if (localID < std::numeric_limits<SInt32>::min() || localID > std::numeric_limits<SInt32>::max())
    {
        problem = "bad reference: identifier out of 32-bit range";
        return false;
    }
    if (file < 0 || file > GetExternalCount())
    {
        problem = "bad reference: file ID " + std::to_string(file) + " but the file has " +
                  std::to_string(GetExternalCount()) + " externals";
        return false;
    }
    // Identifier 0 is null in whichever file, but only after the file ID has been checked, so a
    // file ID out of range is an error even here.
    if (localID == 0)
        return true;
    // Only the file's own objects are known to the table. An identifier in another file is
    // accepted without knowing whether it exists.
    if (file == 0 && !HasLocalObject(static_cast<SInt32>(localID)))
    {
        problem = "bad reference: no object " + std::to_string(localID) + " in this file";
        return false;
    }
    fileID = file;
    pathID = static_cast<SInt32>(localID);
    return true;
}

bool ContentReferenceTable::CheckReferenceClass(SInt32 fileID, SInt32 pathID, const char* typeName,
                                                EngineString& problem) const
{
    // A check that cannot be decided passes, here and in the tests below; only a proven mismatch
    // is reported.
    if (pathID == 0 || fileID != 0 || typeName == nullptr)
        return true;
    auto found = m_LocalClasses.find(pathID);
    if (found == m_LocalClasses.end() || FindClassInfo(found->second) == nullptr)
        return true;
    const SInt32 classID = found->second;
    const size_t length = std::strlen(typeName);
    // The wrapper "PPtr<" and ">" takes 6 characters, so a shorter name cannot be one; other field
    // types are not judged.
    if (length < 6 || std::strncmp(typeName, "PPtr<", 5) != 0 || typeName[length - 1] != '>')
        return true;
    const bool script = typeName[5] == '$';
    // Cuts out the name between the brackets: characters 5 to 13 of "PPtr<Transform>" give
    // "Transform", and a script's "$" is skipped as well.
    const EngineString name(typeName + (script ? 6 : 5), typeName + length - 1);
    const int expected = StringToClassID(name);
    bool fits;
    // A derived class fits too, so a field of a base type accepts its subclasses.
    if (expected >= 0)
        fits = IsDerivedFromClassID(classID, expected);
    else if (script)
        fits = IsDerivedFromClassID(classID, kMonoBehaviourClassID); // a script class: its twin is a script component's
    else
        fits = false; // a registered class's bases are all registered
    if (!fits)
        problem = "bad reference: object " + std::to_string(pathID) + " is a " + ClassIDToString(classID) + ", not a " +
                  name;
    return fits;
}

rapidjson::Value ContentReferenceTable::ReferenceToJson(SInt32 fileID, SInt32 pathID,
                                                        rapidjson::Document::AllocatorType& allocator) const
{
    if (pathID == 0)
        return rapidjson::Value();
    rapidjson::Value ref(rapidjson::kObjectType);
    if (fileID != 0)
    {
        // Empty when the ID names no listed file; the number is then written in place of a path.
        EngineString path = GetExternalPath(fileID);
        if (path.empty())
            ref.AddMember("file", fileID, allocator);
        else
            ref.AddMember("file", rapidjson::Value(path.c_str(), allocator), allocator);
    }
    ref.AddMember("id", pathID, allocator);
    return ref;
}
