#include "Platform/Managed/Image.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"

#include <map>

namespace managed {

namespace {
struct ImageRegistry
{
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Image>, std::less<>> images;
};
ImageRegistry& GetRegistry()
{
    // Never destroyed: objects released during static destruction may still reach their classes.
    static ImageRegistry* registry = new ImageRegistry;
    return *registry;
}
} // namespace

Image::~Image() = default;

Image& Image::Register(std::string_view name)
{
    ImageRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.images.find(name);
    if (it == registry.images.end())
        it = registry.images.emplace(std::string(name), std::make_unique<Image>(name)).first;
    return *it->second;
}

Image* Image::Find(std::string_view name)
{
    ImageRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.images.find(name);
    return it == registry.images.end() ? nullptr : it->second.get();
}

Class* Image::FindClass(std::string_view nameSpace, std::string_view name) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const std::unique_ptr<Class>& klass : m_Classes)
        if (klass->GetName() == name && klass->GetNamespace() == nameSpace)
            return klass.get();
    return nullptr;
}

size_t Image::GetClassCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Classes.size();
}

Class* Image::GetClass(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return index < m_Classes.size() ? m_Classes[index].get() : nullptr;
}

Class* Image::CreateClass(std::string_view nameSpace, std::string_view name)
{
    if (name.empty())
    {
        ReportError("Image %s: a class needs a name", m_Name.c_str());
        return nullptr;
    }
    if (FindClass(nameSpace, name))
    {
        ReportError("Image %s: class %.*s%s%.*s is already declared", m_Name.c_str(),
                    static_cast<int>(nameSpace.size()), nameSpace.data(), nameSpace.empty() ? "" : ".",
                    static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Classes.push_back(std::unique_ptr<Class>(new Class(this, nameSpace, name)));
    return m_Classes.back().get();
}

} // namespace managed
