#pragma once
// A screen of a given size as the process's screen manager while it lives, for tests and benchmarks that draw
// without a display.
#include "Runtime/Scene/ScreenManager.h"

class FixedSizeScreen
{
public:
    FixedSizeScreen(int width, int height) { InitScreenManager(new Screen(width, height)); }
    ~FixedSizeScreen() { ReleaseScreenManager(); }
    FixedSizeScreen(const FixedSizeScreen&) = delete;
    FixedSizeScreen& operator=(const FixedSizeScreen&) = delete;

private:
    class Screen : public ScreenManager
    {
    public:
        Screen(int width, int height) : m_W(width), m_H(height) {}
        int GetWidth() const override { return m_W; }
        int GetHeight() const override { return m_H; }

    private:
        int m_W, m_H;
    };
};
