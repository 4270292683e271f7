#pragma once
// A compiled GPU program; the program kinds derive from it and are made with
// new (the device's DeleteGpuProgram deletes them).
class GpuProgram
{
public:
    virtual ~GpuProgram() = default;

protected:
    GpuProgram() = default;
};
