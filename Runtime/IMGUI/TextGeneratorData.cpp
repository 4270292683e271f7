#include "Runtime/IMGUI/TextGeneratorData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/UTF16String.h"

namespace
{
// Anchors 0..8 are rows of three (upper, middle, lower) by columns (left,
// centre, right); any other value reads as upper left.
int AnchorColumn(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0; }
int AnchorRow(int anchor) { return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0; }
}

void TextGeneratorData::Populate(const char* text, Font* font, ColorRGBA32 color, int fontSize, int fontStyle,
                                 bool richText, int fitMode, int anchor, Vector2f extents, Vector2f pivot)
{
    valid = false;
    if (font == nullptr)
        return;
    if (fitMode >= kTextFitShrink && fitMode <= kTextFitBest && !font->IsDynamic())
        fitMode = kTextFitWrap;

    const UTF16String units(text);
    const int alignment = AnchorColumn(anchor);
    const bool overflow = fitMode == kTextFitOverflow;
    const float maxWidth = overflow ? FLT_MAX : extents.x;
    const float maxHeight = overflow ? FLT_MAX : extents.y;
    const int size = fontSize != 0 ? fontSize : font->GetFontSize();
    // A size search scales the given size; without a positive one there is
    // nothing to scale, so the first trial is the result. Trials stay at or
    // below the largest glyph the texture can hold, so a box that every size
    // fits (an infinite one) ends the growth.
    const bool search = fitMode >= kTextFitShrink && fitMode <= kTextFitBest && size > 0;
    int mode = search ? fitMode : kTextFitWrap;
    int trialSize = search ? std::min<int>(size, kLargestSearchSize) : size;
    const size_t vertexRoom = 4 * size_t(std::min<SInt32>(units.length, TextLayoutGenerator::kMaxCharacters)) + 4;

    bool firstTrial = true;
    bool takeNext = false;
    for (;;)
    {
        if (!firstTrial && trialSize <= 0)
            return; // no size fits
        const float scale = size == 0 || !search ? 1.0f : float(trialSize) / float(size);
        // The trial taken back after a miss is the result, so it is laid out
        // even when its first line does not fit (a grow that starts too big).
        const bool requireFirstLineFits = !takeNext && (mode == kTextFitShrink || mode == kTextFitBest
                                                        || (mode == kTextFitGrow && !firstTrial));
        vertices.resize_uninitialized(vertexRoom);
        TextLayoutGenerator layout(units, font, color, size, maxWidth, maxHeight, richText, fontStyle, 1.0f,
                                   alignment, 4, false, scale, vertices);
        const bool fits = layout.Run(requireFirstLineFits);

        bool result = takeNext || mode == kTextFitWrap;
        if (!result)
        {
            if (mode == kTextFitShrink)
            {
                if (fits)
                    result = true;
                else
                    --trialSize;
            }
            else if (mode == kTextFitGrow)
            {
                if (firstTrial && !fits)
                    result = true;
                else if (fits && trialSize >= kLargestSearchSize)
                    result = true;
                else if (fits)
                    ++trialSize;
                else
                {
                    --trialSize; // the size before fitted: run it again as the result
                    takeNext = true;
                }
            }
            else // best fit: the first trial decides the direction
            {
                mode = fits ? kTextFitGrow : kTextFitShrink;
                trialSize += fits ? 1 : -1;
                if (fits && trialSize > kLargestSearchSize)
                {
                    trialSize = kLargestSearchSize;
                    takeNext = true;
                }
            }
        }
        firstTrial = false;
        if (!result)
            continue;

        // A line taller than the box is placed from the top of its column.
        if (layout.GetCurrentLineHeight() > extents.y && AnchorRow(anchor) > 0)
            anchor = AnchorColumn(anchor);

        rectWidth = extents.x;
        rectHeight = extents.y;
        const Rectf bounds = layout.GetBounds();
        if (overflow)
        {
            rectHeight = std::floor(bounds.height + 0.5f);
            rectWidth = std::floor(bounds.width + 0.5f);
        }

        const float width = rectWidth, height = rectHeight;
        const float extra = std::max(height - bounds.height, 0.0f);
        const int column = AnchorColumn(anchor), row = AnchorRow(anchor);
        float offsetX = column == 0 ? 0.0f : column == 1 ? width * 0.5f : width;
        offsetX -= width * pivot.x;
        float offsetY = row == 0 ? 0.0f : row == 1 ? extra * 0.5f : extra;
        offsetY -= height * (1.0f - pivot.y);

        vertexCount = std::min<SInt32>(layout.GetWrittenVertexCount(), SInt32(vertices.size()));
        for (SInt32 i = 0; i < vertexCount; ++i)
        {
            Vector3f& p = vertices[i].position;
            p = Vector3f(p.x + offsetX, -(offsetY + p.y), p.z);
        }

        const dynamic_array<Vector2f>& cursors = layout.GetCursorPositions();
        const dynamic_array<float>& advances = layout.GetCharAdvances();
        characters.resize_uninitialized(cursors.size());
        for (size_t i = 0; i < cursors.size(); ++i)
        {
            const float advance = i < advances.size() ? advances[i] : 0.0f;
            characters[i] = TextCharInfo{Vector2f(cursors[i].x + offsetX, -(offsetY + cursors[i].y)), advance};
        }

        const dynamic_array<SInt32>& starts = layout.GetLineStarts();
        const dynamic_array<float>& heights = layout.GetLineHeights();
        const size_t lineCount = std::min(starts.size(), heights.size());
        lines.resize_uninitialized(lineCount);
        for (size_t i = 0; i < lineCount; ++i)
            lines[i] = TextLineInfo{starts[i], FloatToIntSaturated(heights[i])};

        valid = true;
        return;
    }
}
