// libFuzzer target: any bytes, read as UTF-16 units (lone surrogates and all), become a rich-text label's Text on
// the kit's test scene (a root of fixed height 2, its atlas fixture, the markup tests' 8 x 16 engine font), and the label
// parses, lays out and gathers its buffers, then again after a scroll (a re-gather without parsing). A managed
// exception out of RenderBuffers is a fault like a crash: markup values never fail. Every buffer must hold finite
// vertices with a material. Each crash found becomes a test (GuiKit/Tests/MarkupFuzzRegressionTests.cpp).
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/MarkupTestSupport.h"

#include "Runtime/Core/Log/Log.h"

#include <cstdarg>
#include <cstdio>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using GuiKit::dfRichTextLabel;
using GuiKit::MarkupTest::MarkupFont;
using managed::Ref;

int MarkupFuzzSwallowConsole(int, const char*, va_list) { return 0; }

// The kit's test scene once per process, with one label on it.
class MarkupFuzzScene : public guikittest::GuiKitTest
{
public:
    void TestBody() override {}

    void Start()
    {
        SetConsolePrintHook(&MarkupFuzzSwallowConsole);
        SetUp();
        m_Label = AddControl<dfRichTextLabel>();
        m_Label->set_Size(VelmoEngine::Vector2(120.0f, 60.0f));
        m_Label->set_AllowScrolling(true);
        m_Label->set_BlankTextureSprite(managed::String::FromUtf8(GuiKit::RenderTest::kPlainItem));
        m_Font = MakeGameObject("markup font")->AddComponent<MarkupFont>();
        m_Font->baseFont = VelmoEngine::Font::Create(managed::String::FromUtf8("markup"));
        m_Font->material = m_Atlas->material;
        m_Label->set_Font(m_Font);
    }

    // The label's buffers for the current text; aborts on a managed exception or a bad buffer.
    void Gather()
    {
        const managed::Method* renderBuffers = MultiBufferMethod(m_Label);
        if (renderBuffers == nullptr)
            abort();
        managed::Value result;
        Ref<managed::Exception> raised;
        renderBuffers->Invoke(m_Label.Get(), {}, &result, &raised);
        if (raised)
        {
            std::fprintf(stderr, "RenderBuffers raised %s\n", raised->GetMessageUtf8().c_str());
            abort();
        }
        Ref<BufferList> buffers = managed::As<BufferList>(result.object);
        for (int32_t i = 0; buffers && i < buffers->get_Count(); ++i)
        {
            Ref<GuiKit::dfRenderData> data = buffers->get_Item(i);
            if (!data || !data->Material)
                abort();
            for (int32_t v = 0; v < data->Vertices->get_Count(); ++v)
            {
                const VelmoEngine::Vector3 at = (*data->Vertices)[v];
                if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
                    abort();
            }
        }
    }

    void Run(const uint8_t* data, size_t size)
    {
        std::u16string units(size / 2, u'\0');
        if (!units.empty())
            std::memcpy(units.data(), data, units.size() * 2);
        m_Font->requests.clear();
        m_Label->set_ScrollPosition(VelmoEngine::Vector2(0.0f, 0.0f));
        m_Label->set_Text(managed::String::FromUtf16(units));
        Gather();
        m_Label->set_ScrollPosition(VelmoEngine::Vector2(7.0f, 23.0f));
        Gather();
    }

    Ref<dfRichTextLabel> m_Label;
    Ref<MarkupFont> m_Font;
};

MarkupFuzzScene* s_Scene = nullptr;

} // namespace

// The scene's objects and script assets live to the process's end: not a leak of any input.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:LLVMFuzzerInitialize\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_Scene = new MarkupFuzzScene();
    s_Scene->Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    s_Scene->Run(data, size);
    return 0;
}
