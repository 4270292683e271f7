#pragma once
// The 2D physics module's manager. Published for symmetry with the other
// modules; nothing outside the module reads it. Installed and cleared by the
// module at start-up and shutdown, on the main thread.

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}

    // One fixed step; once per frame after the fixed-step loop.
    virtual void Step() = 0;
    virtual void Interpolate() = 0;
};

// The installed interface or null; the setter stores its argument as it is
// (null clears). The slot does not own the object: the installer does.
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
