/*
 * Stores a rectangle as a corner plus a size and derives the maximum edges on demand, so moving x
 * or y moves the whole rectangle.
 */
#pragma once
// Rectangle by its minimum corner and size.
#include "Runtime/Core/Transfer/TransferHelpers.h"

class Rectf
{
public:
    // Declared in the order Transfer lists them; keep both in step, because a block transfer needs
    // stream order and memory order to match.
    float x, y, width, height;

    Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }

    // Not stored: x = 2 with width 3 gives 5. A negative width puts this edge below x, and
    // Contains then accepts no point.
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    // Minimum edges inclusive, maximum edges exclusive.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }
};
VELMO_TRANSFER_AS_BLOCK(Rectf);
