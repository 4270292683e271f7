#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace managed {

class Assembly;
class Class;

// A compiled-in "assembly": a named set of classes. Each managed library registers its image with an explicit
// call (its Register...Image function) rather than from a static registrar, which the linker would drop from a
// static library nobody references. Images and their classes live until the process ends.
class Image
{
public:
    // The image registered under name, made on the first call. Safe from any thread.
    static Image& Register(std::string_view name);
    // The image registered under name, or null.
    static Image* Find(std::string_view name);
    // Every registered image, by name.
    static std::vector<Image*> GetRegisteredImages();

    const std::string& GetName() const { return m_Name; }

    // The class declared as namespace.name (empty namespace for none), or null.
    Class* FindClass(std::string_view nameSpace, std::string_view name) const;
    size_t GetClassCount() const;
    Class* GetClass(size_t index) const;

    // Adds an empty class; used by ClassBuilder. Null, with an error, when the name is taken. Inside a
    // GenericInstanceScope the class is made as a generic instance instead (see there).
    Class* CreateClass(std::string_view nameSpace, std::string_view name);

    // While one is alive on a thread, a class namespace.name that the thread creates in any image is an instance
    // of that generic class ("List`1" for List<float>, List<Ref<Unit>>...): owned by the image, named like the
    // generic class, but not listed and not found by name (FindClass finds the generic definition). Other classes
    // made meanwhile (corlib's on first use) are listed as usual.
    class GenericInstanceScope
    {
    public:
        GenericInstanceScope(std::string_view nameSpace, std::string_view name);
        ~GenericInstanceScope();
        GenericInstanceScope(const GenericInstanceScope&) = delete;
        GenericInstanceScope& operator=(const GenericInstanceScope&) = delete;

    private:
        friend class Image;
        std::string_view m_Namespace;
        std::string_view m_Name;
        GenericInstanceScope* m_Outer;
    };

    // Opened state (OpenImageFromBytes / CloseImage): how many opens are not closed yet, and the name it was last
    // opened under. A closed image stays registered with its classes.
    int GetOpenCount() const;
    std::string GetOpenedName() const;

    explicit Image(std::string_view name) : m_Name(name) {}
    ~Image();

private:
    friend Image* OpenImageFromBytes(const void* data, size_t size, std::string_view name);
    friend void CloseImage(Image* image);
    friend Class* GetArrayClass(Class* elementClass);
    friend Assembly* LoadAssemblyFromImage(Image* image, std::string_view path);
    friend void Shutdown();
    // A class owned by this image but not listed in it (array and generic instance classes).
    Class* CreateUnlistedClass(std::string_view nameSpace, std::string_view name, Class* parent, uint32_t flags);

    std::string m_Name;
    mutable std::mutex m_Mutex;
    std::vector<std::unique_ptr<Class>> m_Classes;
    std::vector<std::unique_ptr<Class>> m_UnlistedClasses;
    int m_OpenCount = 0;
    std::string m_OpenedName;
};

// --- Assembly files ---------------------------------------------------------------------------------------------
// An assembly on disk ("Data/Managed/VelmoEngine.dll") names the compiled-in image it stands for. Its bytes are
// the magic line kAssemblyFileMagic, then the image name and a line feed; nothing else. Image names are 1 to 255
// printable ASCII characters.
inline constexpr std::string_view kAssemblyFileMagic = "VelmoManagedAssembly 1\n";

// The bytes of an assembly file for imageName (empty for an invalid name, reported).
std::string MakeAssemblyFileBytes(std::string_view imageName);
// Writes that file at path (replacing it). False, reported, for an invalid name or a write failure.
bool WriteAssemblyFile(const std::string& path, std::string_view imageName);
// The image name written in assembly file bytes; false for anything else (wrong magic, truncated, garbage).
bool ParseAssemblyFileBytes(const void* data, size_t size, std::string& imageName);

// Opens the registered image that assembly file bytes name, under name (the path they were read from). The
// bytes are not kept: the caller may free them at once. Null, with an error, for bytes that are no assembly file
// or that name no registered image. Each successful open is balanced by a CloseImage.
Image* OpenImageFromBytes(const void* data, size_t size, std::string_view name);
// Drops one open reference; null or an image that is not open is reported and ignored.
void CloseImage(Image* image);

} // namespace managed
