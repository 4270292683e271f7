/*
 * Keeps the process-wide registry of named images and the classes each one owns, and reads and
 * writes the small assembly files that refer to an image by name. An assembly file carries no
 * code: it is a magic prefix, the image name and a newline, so opening one only looks up an image
 * that Register has already created. The registry has its own mutex and each image has another for
 * its class lists and open state. Class pointers handed out stay owned by their image.
 */
#include "Platform/Managed/Image.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace managed {

namespace {
// The transparent comparator lets lookups take a string_view without building a string. Images are
// held by pointer, so their addresses survive later insertions.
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

// Head of this thread's chain of active scopes, innermost first; other threads do not see it.
static thread_local Image::GenericInstanceScope* t_GenericInstanceScope = nullptr;

Image::GenericInstanceScope::GenericInstanceScope(std::string_view nameSpace, std::string_view name)
    : m_Namespace(nameSpace), m_Name(name), m_Outer(t_GenericInstanceScope)
{
    t_GenericInstanceScope = this;
}

// Restores the enclosing scope, so scopes must end in the reverse order of their creation, on the
// thread that made them.
Image::GenericInstanceScope::~GenericInstanceScope()
{
    t_GenericInstanceScope = m_Outer;
}

int Image::GetOpenCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenCount;
}

std::string Image::GetOpenedName() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenedName;
}

// Makes a class that FindClass, GetClass and GetClassCount do not see. Names are not checked here,
// so several unlisted classes may share one.
Class* Image::CreateUnlistedClass(std::string_view nameSpace, std::string_view name, Class* parent, uint32_t flags)
{
    std::unique_ptr<Class> klass(new Class(this, nameSpace, name));
    klass->m_Parent = parent;
    klass->m_Flags = flags;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_UnlistedClasses.push_back(std::move(klass));
    return m_UnlistedClasses.back().get();
}

// Creates the image on the first request for a name and returns the same one afterwards; lookup
// and insertion share one lock, so two threads cannot both create it.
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

// The result is a snapshot ordered by name, as the map is.
std::vector<Image*> Image::GetRegisteredImages()
{
    ImageRegistry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<Image*> images;
    images.reserve(registry.images.size());
    for (const auto& [name, image] : registry.images)
        images.push_back(image.get());
    return images;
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

// Indexes follow declaration order, and unlisted classes take none; past the end the result is
// null.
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
    // Only the exact class named by this thread's innermost scope takes this path. It becomes an
    // unlisted generic instance and skips the duplicate check, so many instances can carry the
    // same name. Any other class declared while the scope is active is listed as usual.
    const GenericInstanceScope* scope = t_GenericInstanceScope;
    if (scope && scope->m_Namespace == nameSpace && scope->m_Name == name)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_UnlistedClasses.push_back(std::unique_ptr<Class>(new Class(this, nameSpace, name)));
        m_UnlistedClasses.back()->m_GenericInstance = true;
        return m_UnlistedClasses.back().get();
    }
    // FindClass locks m_Mutex itself, so it has to run before the lock below is taken; the mutex
    // is not recursive.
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

// Assembly files

static bool IsValidImageName(std::string_view name)
{
    // Accepts 1 to 255 printable ASCII characters. Control characters are refused, among them the
    // newline that ends the name in an assembly file.
    if (name.empty() || name.size() > 255)
        return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

std::string MakeAssemblyFileBytes(std::string_view imageName)
{
    if (!IsValidImageName(imageName))
    {
        ReportError("Assembly file: invalid image name '%.*s'", static_cast<int>(imageName.size() > 255 ? 255 : imageName.size()),
                    imageName.data());
        return std::string();
    }
    std::string bytes(kAssemblyFileMagic);
    bytes.append(imageName);
    bytes.push_back('\n');
    return bytes;
}

bool WriteAssemblyFile(const std::string& path, std::string_view imageName)
{
    const std::string bytes = MakeAssemblyFileBytes(imageName);
    // Empty means the name was refused and already reported; a valid name yields at least the
    // magic, one character and the newline.
    if (bytes.empty())
        return false;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
    {
        ReportError("Assembly file %s: cannot be written", path.c_str());
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write, to free the stream. Buffered data may reach the disk only
    // here, so a full disk can show up as a failed close.
    const bool closed = fclose(file) == 0;
    if (!written || !closed)
    {
        ReportError("Assembly file %s: write failed", path.c_str());
        return false;
    }
    return true;
}

// Unlike its callers' other steps this reports nothing; on failure imageName is left empty.
bool ParseAssemblyFileBytes(const void* data, size_t size, std::string& imageName)
{
    imageName.clear();
    if (!data || size <= kAssemblyFileMagic.size())
        return false;
    const std::string_view bytes(static_cast<const char*>(data), size);
    if (bytes.substr(0, kAssemblyFileMagic.size()) != kAssemblyFileMagic || bytes.back() != '\n')
        return false;
    // What lies between the magic and the final newline: for the name Core there are 5 bytes after
    // the magic and 4 are taken. A lone newline gives an empty name, which the next check refuses.
    const std::string_view name = bytes.substr(kAssemblyFileMagic.size(), size - kAssemblyFileMagic.size() - 1);
    if (!IsValidImageName(name))
        return false;
    imageName.assign(name);
    return true;
}

// The name parameter is just the label the caller opened the bytes under; the image is chosen by
// the name inside the bytes.
Image* OpenImageFromBytes(const void* data, size_t size, std::string_view name)
{
    std::string imageName;
    if (!ParseAssemblyFileBytes(data, size, imageName))
    {
        ReportError("Image %.*s: not an assembly file (%zu bytes)", static_cast<int>(name.size()), name.data(), size);
        return nullptr;
    }
    Image* image = Image::Find(imageName);
    if (!image)
    {
        ReportError("Image %.*s: no compiled-in image named %s", static_cast<int>(name.size()), name.data(),
                    imageName.c_str());
        return nullptr;
    }
    // Find has released the registry's mutex by now, so the two locks are never held together
    // here. Opening an image again raises the count and replaces the opened name with the latest.
    std::lock_guard<std::mutex> lock(image->m_Mutex);
    ++image->m_OpenCount;
    image->m_OpenedName.assign(name);
    return image;
}

// Undoes one open. The image stays registered with its classes, and its opened name is kept, even
// when the count reaches zero.
void CloseImage(Image* image)
{
    if (!image)
    {
        ReportError("CloseImage: null image");
        return;
    }
    std::lock_guard<std::mutex> lock(image->m_Mutex);
    if (image->m_OpenCount <= 0)
    {
        ReportError("CloseImage: image %s is not open", image->m_Name.c_str());
        return;
    }
    --image->m_OpenCount;
}

} // namespace managed
