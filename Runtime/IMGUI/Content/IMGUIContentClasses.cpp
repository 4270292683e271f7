/*
 * Registers GUILayer, GUIText and GUITexture with the content builder, one template call per
 * class; another class needs its header and its own call here.
 */
#include "Runtime/IMGUI/Content/IMGUIContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterIMGUIContentClasses()
{
    RegisterContentClass<GUILayer>();
    RegisterContentClass<GUIText>();
    RegisterContentClass<GUITexture>();
}
