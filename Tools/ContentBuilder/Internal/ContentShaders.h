#pragma once
// The builder's side of shaders, materials and the script mapper
// (README.md, "Shaders and materials"):
//   {"class": "Shader", "id": 5, "source": "Normal-Diffuse.shader"}
// A shader takes its text from the source file (relative paths start at the
// source folder), parsed as the engine's build parses it without a device;
// its name is the declared one and its dependency list the description's
// shaders that the text's UsePass, Fallback and Dependency entries name.
// Material property names are written as text ("_Color"), and a script
// mapper entry given as a reference alone takes the shader's declared name.
#include <map>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class ContentReferenceTable;
struct ContentDescription;
struct ContentObjectDescription;

// Keys of an object description that belong to its shader source.
bool IsContentShaderSourceKey(const char* key);
// A shader whose fields were read (built from fields or read for a dump)
// takes the name its m_Name gave as its declared name: shaders write the
// declared name, and nothing here parses them. Other objects are left alone.
void AdoptContentShaderName(Object& object);

// The shaders of one description, read before its objects are built.
class ContentShaderSources
{
public:
    // Reads and parses every shader source of the description, then resolves
    // the names each text refers to among them; rewrites the description's
    // script mapper entries and material property names into the fields'
    // stream form. Problems go to errors.
    void Prepare(ContentDescription& description, std::vector<EngineString>& errors);
    // The shader's text, name and dependency list from its source (after its
    // fields were read); problems go to errors.
    void Apply(Object& shader, const ContentObjectDescription& object, ContentReferenceTable& table,
               std::vector<EngineString>& errors) const;

private:
    struct Source
    {
        EngineString text;
        EngineString name;
        std::vector<EngineString> references; // names the text refers to, in build order
        std::vector<SInt32> dependencies;     // the local identifiers they resolve to
        bool parsed = false;
    };
    std::map<SInt32, Source> m_Sources; // by local identifier
};
