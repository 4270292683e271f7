/*
 * Edits a polygon held as an array of point arrays. Changes to the path list go through checks
 * that log an error and return before anything is modified.
 */
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Log/Log.h"

Polygon2D::Polygon2D()
{
    Reset();
}

void Polygon2D::Reset()
{
    // Guarantees that path 0 exists before it is referenced, even after Clear.
    m_Paths.resize(1);
    Path& path = m_Paths[0];
    path.clear();
    path.reserve(4);
    path.push_back(Vector2f(-1.0f, -1.0f));
    path.push_back(Vector2f(-1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, 1.0f));
    path.push_back(Vector2f(1.0f, -1.0f));
}

void Polygon2D::SetPathCount(int count)
{
    if (count < 0)
    {
        ErrorString("Failed setting path count. The count cannot be negative.");
        return;
    }
    // The negative check must come first: -1 converted to size_t would request an enormous array.
    m_Paths.resize(static_cast<size_t>(count));
}

void Polygon2D::SetPath(int index, const Vector2f* points, size_t count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= GetPathCount())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[index].assign(points, points + count);
}

size_t Polygon2D::GetTotalPointCount() const
{
    // The implied closing edge adds no point, so the default square counts 4.
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}
