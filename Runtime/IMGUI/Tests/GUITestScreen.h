#pragma once
// A screen of a given size as the process's screen manager while it lives (the GUI's drawing sizes itself by it).
#include "Runtime/Scene/ScreenManager.h"

class GUITestScreen
{
public:
    GUITestScreen(int width, int height) { InitScreenManager(new Screen(width, height)); }
    ~GUITestScreen() { ReleaseScreenManager(); }
    GUITestScreen(const GUITestScreen&) = delete;
    GUITestScreen& operator=(const GUITestScreen&) = delete;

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
