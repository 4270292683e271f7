#pragma once
// The one-frame renderers that draw a mesh (queued draws the camera module
// keeps, one list per camera and one for the scene), as the mesh sees them:
// the mesh tells them when its bounds, sub-meshes or indices change and when
// it is destroyed, after which they draw nothing. The camera module installs
// the implementation; until then there are no one-frame renderers and the
// calls do nothing. Main thread only.

class Mesh;

class IIntermediateRenderers
{
public:
    // The mesh's bounds, sub-meshes or indices changed (their bounds stay as made).
    virtual void MeshChanged(Mesh& mesh) {}
    // The mesh is being destroyed: renderers drawing it forget it.
    virtual void MeshDestroyed(Mesh& mesh) {}

protected:
    IIntermediateRenderers() = default;
    ~IIntermediateRenderers() = default;
};

// Null puts the default back; the caller keeps the object alive.
void SetIntermediateRenderers(IIntermediateRenderers* renderers);
IIntermediateRenderers& GetIntermediateRenderers();
