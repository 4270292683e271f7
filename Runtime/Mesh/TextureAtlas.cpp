/*
 * Packs a list of textures into one atlas in three stages. PackTexturesIntoAtlas first reduces the
 * entries to distinct textures, so that a repeated one is placed and copied once.
 * LayoutAndFillAtlas then chooses sizes and format, builds the split tree again and again until
 * every source has a leaf, derives the rectangles and creates the atlas. Last, each source is
 * copied to its leaf, as whole blocks or through image conversion. Each Source points into the
 * tree, so the tree must outlive the copying.
 */
#include "Runtime/Mesh/TextureAtlas.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/PowerOfTwo.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageBlits.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace textureatlas
{
// Clears the low two bits after adding 3: 5 becomes 8, and 8 stays 8.
int RoundUpTo4(int v) { return (v + 3) & ~3; }

// Compares raw enumeration values, so renumbering TextureFormat would change the answer without a
// build error.
bool IsCompressedAtlasFormat(TextureFormat f)
{
    return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
}

struct Source
{
    // Not owned. The node below belongs to the layout tree and is valid only until that tree is
    // freed.
    Texture2D* texture;
    int w, h; // target size
    int slot; // index into the unique list
    AtlasNode* node = nullptr;
};

// Halves until the size fits, dropping remainders: 1000 with a maximum of 256 goes to 500, then
// 250. Sizes of 4 or less are returned as they are.
int HalveForMaximum(int size, int maximum)
{
    if (!(size > maximum && size > 4))
        return size;
    int from = size;
    size /= 2;
    while (size > maximum && from > 9)
    {
        from = size;
        size /= 2;
    }
    return size;
}

// Copies whole 4 x 4 blocks level by level, with no scaling. The caller has checked that the raw
// data is there, and the layout has put the corner at a multiple of 4.
void CopyCompressedSource(Texture2D& atlas, const Source& s)
{
    Texture2D& source = *s.texture;
    const TextureFormat srcFormat = source.GetTextureFormat(), atlasFormat = atlas.GetTextureFormat();
    const UInt8* srcData = source.GetRawImageData();
    UInt8* atlasData = atlas.GetRawImageData();
    const int levels = std::min(source.CountDataMipmaps(), atlas.CountDataMipmaps());
    int x = int(s.node->x), y = int(s.node->y);
    int nodeW = int(s.node->width), nodeH = int(s.node->height);
    int sw = source.GetDataWidth(), sh = source.GetDataHeight();
    int aw = atlas.GetDataWidth(), ah = atlas.GetDataHeight();
    const int atlasBlock = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (int level = 0; level < levels; ++level)
    {
        const UInt8* src =
            srcData + CalculateMipMapOffset(source.GetDataWidth(), source.GetDataHeight(), srcFormat, level);
        UInt8* level0 = atlasData + CalculateMipMapOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level);
        // Whole block rows above, plus blocks to the left, times the block size. In a DXT1 atlas
        // 256 wide, the corner (64, 32) lies at (8 * 64 + 16) * 8 = 4224 bytes.
        UInt8* dst = level0 + (size_t(y / 4) * size_t((aw + 3) / 4) + size_t(x / 4)) * atlasBlock;
        // The formats differ only when a DXT1 source goes into a DXT5 atlas, because a single DXT5
        // source makes the whole atlas DXT5.
        if (srcFormat == atlasFormat)
            CopyCompressedBlocks(srcFormat, src, sw, sh, dst, aw, ah, false);
        else
            ExpandDXT1ToDXT5Blocks(src, sw, sh, dst, aw);
        x /= 2;
        y /= 2;
        // A level can be written only while the halved corner still lies on a block border and the
        // node spans at least one block. A corner at x = 24 goes to 12, then 6, so at most levels
        // 0 and 1 are copied.
        if (x % 4 != 0 || y % 4 != 0 || nodeW < 8 || nodeH < 8)
            break;
        nodeW /= 2;
        nodeH /= 2;
        // Sizes stop at 4, since even the smallest level takes up one full block.
        sw = std::max(sw / 2, 4);
        sh = std::max(sh / 2, 4);
        aw = std::max(aw / 2, 4);
        ah = std::max(ah / 2, 4);
    }
}

void CopyUncompressedSource(Texture2D& atlas, const Source& s, int padding, Image& scratch)
{
    Texture2D& source = *s.texture;
    const int levels = std::min(source.CountDataMipmaps(), atlas.CountDataMipmaps());
    int x = int(s.node->x), y = int(s.node->y);
    // Padding lies past the right and bottom edges only: a node 66 wide with padding 2 receives 64
    // pixels, starting at its corner.
    int rw = std::min(std::max(1, int(s.node->width) - padding), s.w);
    int rh = std::min(std::max(1, int(s.node->height) - padding), s.h);
    int tw = s.w, th = s.h;
    for (int level = 0; level < levels; ++level)
    {
        ImageView atlasLevel;
        if (!atlas.GetImageView(atlasLevel, 0, level))
            break;
        ImageView dest = ImageView::SubView(atlasLevel, x, y, rw, rh);
        ImageView view;
        // When the level can't be viewed directly, the texture is extracted into the scratch image
        // at this level's target size. If that fails too, the remaining levels are given up.
        if (!source.GetImageView(view, 0, level))
        {
            scratch.SetDimensions(tw, th, kTexFormatRGBA32);
            if (!source.ExtractImage(scratch.GetView()))
                break;
            view = scratch.GetView();
        }
        // Sources that were halved or shrunk to fit are scaled here. Equal sizes take the plain
        // copy.
        const bool same = view.GetWidth() == dest.GetWidth() && view.GetHeight() == dest.GetHeight();
        dest.CopyConverted(view, same ? kBlitModeCopy : kBlitModeBilinear);
        x /= 2;
        y /= 2;
        rw = std::max(rw / 2, 1);
        rh = std::max(rh / 2, 1);
        tw = std::max(tw / 2, 1);
        th = std::max(th / 2, 1);
    }
}

bool LayoutAndFillAtlas(Texture2D& atlas, int maximum, std::vector<Source>& sources, int padding, UInt32 option,
                        std::vector<Rectf>& rects)
{
    const int M = std::max(maximum, 8);
    // 0 means uncompressed ARGB32, 1 means DXT1 and 2 means DXT5. Once 0, it never goes back,
    // because the step to 2 requires 1.
    int code = 1;
    bool anyMips = false, anyWithout = false;
    for (Source& s : sources)
    {
        int w = s.texture->GetDataWidth(), h = s.texture->GetDataHeight();
        s.w = HalveForMaximum(w, M);
        s.h = HalveForMaximum(h, M);
        const TextureFormat f = s.texture->GetTextureFormat();
        // Blocks are copied as they are, so one source that needs scaling or has another format
        // rules out a compressed atlas for all.
        if (s.w != w || s.h != h || (f != kTexFormatDXT1 && f != kTexFormatDXT5))
            code = 0;
        else if (code == 1 && f == kTexFormatDXT5)
            code = 2;
        (s.texture->HasMipMap() ? anyMips : anyWithout) = true;
    }
    if (anyMips && anyWithout)
        code = 0;

    // Sorts pointers and leaves the sources in place, because the rectangles are later matched to
    // them by index.
    std::vector<Source*> order;
    for (Source& s : sources)
        order.push_back(&s);
    // Largest area first, so big sources are placed while space is still whole. Equal areas keep
    // their input order. The products are 64-bit to avoid overflow.
    std::stable_sort(order.begin(), order.end(),
                     [](const Source* a, const Source* b) { return SInt64(a->w) * a->h > SInt64(b->w) * b->h; });
    SInt64 area = 0;
    for (const Source& s : sources)
        area += SInt64(s.w) * s.h;
    // The first guess is a near-square that holds the bare area. Three 256 x 256 sources give
    // 196608, side 443, so W = 512, then 196608 / 512 = 384 gives H = 512. Padding isn't counted,
    // and growth makes up for it.
    const int side = int(std::min<double>(std::sqrt(double(area)), double(M)));
    // At least one pixel, so that the atlas can grow and divide.
    int W = std::max(std::min(M, NextPowerOfTwo(side)), 1);
    int H = std::max(std::min<SInt64>(M, NextPowerOfTwo(int(std::min<SInt64>(area / W, M)))), SInt64(1));

    AtlasNode root;
    int shrinkRounds = 0;
    for (;;)
    {
        // Each attempt starts from an empty tree. Node pointers from a failed attempt dangle until
        // the next Insert replaces them.
        FreeAtlasTree(root);
        root = AtlasNode();
        root.width = float(W);
        root.height = float(H);
        bool placed = true;
        for (Source* s : order)
        {
            s->node = root.Insert(s->w, s->h, padding, code != 0);
            if (s->node == nullptr)
            {
                placed = false;
                break;
            }
        }
        if (placed)
            break;
        // No room left to grow, so sources lose a quarter of each side: 100 x 60 becomes 75 x 45.
        // They now need scaling, which is why the block format is given up. Only these rounds
        // count towards the limit of 100, as growth ends by itself at the maximum.
        if (W == M && H == M)
        {
            for (Source& s : sources)
                if (s.w > 4 && s.h > 4)
                {
                    s.w = s.w * 3 / 4;
                    s.h = s.h * 3 / 4;
                }
            code = 0;
            if (++shrinkRounds >= 100)
            {
                FreeAtlasTree(root);
                return false;
            }
        }
        // Growth never passes the maximum (a maximum that is no power of two is reached too).
        else if (W == M)
            H = std::min(H * 2, M);
        else if (H == M)
            W = std::min(W * 2, M);
        else if (W >= H)
            H = std::min(H * 2, M);
        else
            W = std::min(W * 2, M);
    }

    rects.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const Source& s = sources[i];
        float x = s.node->x, y = s.node->y;
        // Covers the source without its padding. With x = 64, w = 128 and W = 256 the rectangle
        // starts at 0.25 and is 0.5 wide.
        rects[i] = Rectf(x / W, y / H, (s.w + x) / W - x / W, (s.h + y) / H - y / H);
    }

    const TextureFormat format = code == 1 ? kTexFormatDXT1 : (code == 2 ? kTexFormatDXT5 : kTexFormatARGB32);
    if (!atlas.InitTexture(W, H, format, option | (anyMips ? kTextureCreateMipMap : 0u), 1))
    {
        FreeAtlasTree(root);
        return false;
    }
    // Padding and unused space would otherwise hold undefined pixels.
    if (UInt8* data = atlas.GetRawImageData())
        std::memset(data, 0, size_t(atlas.GetImageDataSize()));
    Image scratch;
    for (const Source& s : sources)
    {
        if (code != 0)
        {
            // A source without raw data is reported and skipped. It keeps its rectangle, and the
            // others are still copied.
            if (s.texture->GetRawImageData() == nullptr)
            {
                ErrorString(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write "
                                         "access is enabled in the texture importer advanced settings\n",
                                         s.texture->GetName())
                                .c_str());
                continue;
            }
            CopyCompressedSource(atlas, s);
        }
        else
            CopyUncompressedSource(atlas, s, padding, scratch);
    }
    FreeAtlasTree(root);
    return true;
}
} // namespace textureatlas

using namespace textureatlas;

// The node has no destructor that does this, so whoever owns the root must call it. Children are
// set to null, so calling it again, or on an empty root, does nothing.
void FreeAtlasTree(AtlasNode& node)
{
    if (node.first != nullptr)
    {
        FreeAtlasTree(*node.first);
        delete node.first;
        node.first = nullptr;
    }
    if (node.second != nullptr)
    {
        FreeAtlasTree(*node.second);
        delete node.second;
        node.second = nullptr;
    }
}

AtlasNode* AtlasNode::Insert(int w, int h, int p, bool align)
{
    // A failed first child continues with the second.
    if (first != nullptr)
    {
        if (AtlasNode* found = first->Insert(w, h, p, align))
            return found;
        // Children are created as a pair, so second needs no null check.
        return second->Insert(w, h, p, align);
    }
    if (used)
        return nullptr;
    // The half pixel absorbs float rounding when the fit is exact.
    if (width - p + 0.5f < float(w) || height - p + 0.5f < float(h))
        return nullptr;
    const float dw = width - float(w), dh = height - float(h);
    // Takes the whole leaf when little is left over, instead of cutting slivers. With padding 2, a
    // 64 x 64 source takes a 68 x 67 leaf.
    if ((dw <= 2.0f * p && dh <= 2.0f * p) || (align && dw < 4.0f && dh < 4.0f))
    {
        used = true;
        return this;
    }
    int s = int(float(w + p)), t = int(float(h + p));
    if (align)
    {
        // The second child starts at a multiple of 4, and the root at 0, so every corner stays on
        // a block border. For w = 64 and p = 2 the first child is 66 wide and the second starts 68
        // further on.
        s = RoundUpTo4(s);
        t = RoundUpTo4(t);
    }
    first = new AtlasNode();
    second = new AtlasNode();
    // Cuts along the axis with more left over. For 64 x 32 without padding in a 256 x 256 leaf,
    // the first cut makes a 256 x 32 strip, and the recursion below cuts that to 64 x 32 and takes
    // it.
    if (dw > dh)
    {
        *first = AtlasNode{nullptr, nullptr, x, y, float(w + p), height, false};
        *second = AtlasNode{nullptr, nullptr, x + s, y, width - s, height, false};
    }
    else
    {
        *first = AtlasNode{nullptr, nullptr, x, y, width, float(h + p), false};
        *second = AtlasNode{nullptr, nullptr, x, y + t, width, height - t, false};
    }
    return first->Insert(w, h, p, align);
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                           int padding, bool update, bool makeNotReadable)
{
    const int maximum = std::min(maxSize, gGraphicsCaps.maxTextureSize);
    std::vector<Source> unique;
    // -1 marks a null entry. The max keeps a negative count from turning into a huge unsigned
    // size.
    std::vector<int> slotOf(size_t(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* t = textures[i];
        if (t == nullptr)
        {
            rects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        for (size_t u = 0; u < unique.size() && slotOf[i] < 0; ++u)
            if (unique[u].texture == t)
                slotOf[i] = int(u);
        if (slotOf[i] < 0)
        {
            slotOf[i] = int(unique.size());
            unique.push_back(Source{t, 0, 0, slotOf[i]});
        }
    }
    if (!unique.empty())
    {
        std::vector<Rectf> placed;
        // The rectangles arrive in a local vector, so a failed layout leaves the caller's entries
        // for real textures unwritten.
        if (!LayoutAndFillAtlas(atlas, maximum, unique, padding, update ? 0u : 4u, placed))
            return false;
        for (int i = 0; i < count; ++i)
            if (slotOf[i] >= 0)
                rects[i] = placed[size_t(slotOf[i])];
    }
    if (update)
    {
        // A compressed atlas keeps the levels copied block by block from its sources.
        if (!IsCompressedAtlasFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        // Reached only with update, so makeNotReadable has no effect without it.
        if (makeNotReadable)
        {
            atlas.SetIsReadable(false);
            atlas.SetReadAllowed(false);
        }
        atlas.PostLoad(0);
    }
    return true;
}
