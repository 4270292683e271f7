#pragma once
// The engine's built-in resources (primitive meshes, the default font, the
// error shader, ...) as the folders below the player see them; the player
// installs its built-in resource table. Default: none is found. Main thread.
class Object;

class BuiltinResourceHooks
{
public:
    // The built-in resource of (class ID, file name), e.g. (43, "Cube.fbx"), or null.
    virtual Object* GetBuiltinResource(int classID, const char* fileName) { return nullptr; }

protected:
    BuiltinResourceHooks() = default;
    ~BuiltinResourceHooks() = default;
};

// Null puts the default back; the caller keeps the object alive.
void SetBuiltinResourceHooks(BuiltinResourceHooks* hooks);
BuiltinResourceHooks& GetBuiltinResourceHooks();
