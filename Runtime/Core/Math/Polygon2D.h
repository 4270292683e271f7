#pragma once
// Polygon2D: a list of closed 2D paths (outer outlines and holes), each a
// list of points; the edge from the last point back to the first is implied.
// The 2D polygon collider stores its outline in one ("m_Paths"); the sprite
// outline code fills one later.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;
    typedef dynamic_array<Path> Paths;

    // The default shape: one square path (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    // Back to the default shape.
    void Reset();
    // Shrinking frees the removed paths' points; growing appends empty paths.
    // A negative count is logged and ignored.
    void SetPathCount(int count);
    // Replaces the points of path `index` with a copy of points[0..count).
    // Index 0 of a polygon without paths first adds one empty path; any other
    // index outside the paths logs "Failed setting path. Index is out of
    // bounds." and changes nothing.
    void SetPath(int index, const Vector2f* points, size_t count);
    void SetPath(int index, const Path& points) { SetPath(index, points.data(), points.size()); }
    // Removes every path (the path count becomes 0).
    void Clear() { m_Paths.clear(); }

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    // Points of every path together.
    size_t GetTotalPointCount() const;

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

    Paths m_Paths;
};
