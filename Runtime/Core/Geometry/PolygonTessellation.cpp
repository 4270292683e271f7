/*
 * Triangulates a set of 2D contours with the GLU tessellator and makes each triangle
 * counter-clockwise. Input points are copied in contour order both to the doubles GLU reads and to
 * the output coordinates, so an input point's running index is also its output vertex index. GLU
 * then calls back with triangle corners and with new vertices, which are appended after the input
 * ones. The callbacks share one state object passed as polygon data, and errors are only noted
 * there until the polygon has ended.
 */
#include "Runtime/Core/Geometry/PolygonTessellation.h"
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "Runtime/Core/Log/Log.h"

namespace
{
// The tessellator's state for one polygon. Vertex data handed to GLU is the
// vertex index + 1 (GLU treats null data from the combine step as a failure).
struct PolygonTessellationState
{
    dynamic_array<double> inputs; // x, y, z per input vertex; reserved before tessellating (GLU keeps pointers)
    PolygonTriangulation* out = nullptr;
    bool failed = false;
};

void GLAPIENTRY OnTessellationBegin(GLenum, void*) {}
void GLAPIENTRY OnTessellationEnd(void*) {}
// Registered only so that GLU emits plain triangles (no fans or strips).
void GLAPIENTRY OnTessellationEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnTessellationVertex(void* vertexData, void* polygonData)
{
    auto* state = static_cast<PolygonTessellationState*>(polygonData);
    // Takes off the 1 added when the vertex was handed over; three calls in a row make one
    // triangle.
    state->out->triangles.push_back(int(reinterpret_cast<intptr_t>(vertexData)) - 1);
}

// GLU calls this where edges cross or vertices are merged. The index is read before the
// coordinates grow, so with 4 vertices present the new one is 4 and its data is 5. The new
// position is not added to inputs, whose addresses must stay put.
void GLAPIENTRY OnTessellationCombine(const GLdouble position[3], void*[4], const GLfloat[4], void** outData,
                                      void* polygonData)
{
    auto* state = static_cast<PolygonTessellationState*>(polygonData);
    const int index = state->out->GetVertexCount();
    state->out->coordinates.push_back(position[0]);
    state->out->coordinates.push_back(position[1]);
    *outData = reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
}

void GLAPIENTRY OnTessellationError(GLenum, void* polygonData)
{
    // Only records the error, so the caller still ends the polygon and deletes the tessellator in
    // the normal way.
    static_cast<PolygonTessellationState*>(polygonData)->failed = true;
}

// gluTessCallback takes one generic function pointer type for all callbacks; GLU calls each with
// the signature its enum stands for.
typedef void(GLAPIENTRY* TessellationCallback)();
} // namespace

// Each false return leaves out empty, never partly filled. No points at all counts as success with
// no triangles.
bool TessellatePolygon(const TessellationContour* contours, int contourCount, TessellationWinding winding,
                       PolygonTriangulation& out)
{
    out.coordinates.clear();
    out.triangles.clear();
    PolygonTessellationState state;
    state.out = &out;
    size_t total = 0;
    for (int c = 0; c < contourCount; ++c)
    {
        if (contours[c].count > 0 && contours[c].points == nullptr)
        {
            ErrorString("Polygon tessellation: a contour has no points");
            return false;
        }
        // A negative count adds nothing, matching the loops below, which skip such a contour.
        total += size_t(std::max(contours[c].count, 0));
    }
    state.inputs.reserve(3 * total);
    out.coordinates.reserve(2 * total);
    for (int c = 0; c < contourCount; ++c)
        for (int i = 0; i < contours[c].count; ++i)
        {
            const Vector2f& p = contours[c].points[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
            {
                ErrorString("Polygon tessellation: a contour point is not finite");
                out.coordinates.clear();
                return false;
            }
            state.inputs.push_back(p.x);
            state.inputs.push_back(p.y);
            state.inputs.push_back(0.0);
            out.coordinates.push_back(p.x);
            out.coordinates.push_back(p.y);
        }
    if (total == 0)
        return true;

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
    {
        out.coordinates.clear();
        return false;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessellationCallback>(&OnTessellationError));
    // Under the odd rule an area covered by two contours is a hole; under the nonzero rule it is
    // filled unless their directions cancel.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    winding == kTessellationWindingOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    // Fixes the projection to the xy plane; otherwise GLU would work out a normal from the points.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &state);
    size_t index = 0;
    for (int c = 0; c < contourCount; ++c)
    {
        gluTessBeginContour(tess);
        // index runs on across contours, so it matches the order in which both arrays were filled.
        for (int i = 0; i < contours[c].count; ++i, ++index)
            gluTessVertex(tess, &state.inputs[3 * index], reinterpret_cast<void*>(static_cast<intptr_t>(index + 1)));
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // An incomplete last triangle also counts as failure, since the loop below reads three indices
    // at a time.
    if (state.failed || out.triangles.size() % 3 != 0)
    {
        out.coordinates.clear();
        out.triangles.clear();
        return false;
    }
    // Counter-clockwise whatever the tessellator's choice.
    for (size_t t = 0; t < out.triangles.size(); t += 3)
    {
        const int a = out.triangles[t], b = out.triangles[t + 1], c = out.triangles[t + 2];
        // Twice the signed area: (0,0), (0,1), (1,0) gives 0 * 0 - 1 * 1 = -1, so the last two
        // corners are swapped. Triangles of zero area stay as they are.
        const double cross = (out.GetX(b) - out.GetX(a)) * (out.GetY(c) - out.GetY(a)) -
                             (out.GetY(b) - out.GetY(a)) * (out.GetX(c) - out.GetX(a));
        if (cross < 0.0)
            std::swap(out.triangles[t + 1], out.triangles[t + 2]);
    }
    return true;
}
