#pragma once
// Test classes of the content builder tests, registered under free class IDs,
// and the once-per-process engine start they need.
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Transfer/TransferFlags.h"

struct ContentTestPoint
{
    static const char* GetTypeString() { return "ContentTestPoint"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(label, "label");
    }
    float x = 0, y = 0;
    EngineString label;
};

class ContentTestThing : public Object
{
    DECLARE_OBJECT_CLASS(ContentTestThing, Object, 226)
public:
    ContentTestThing(MemLabelId label, int mode) : Object(label, mode) {}
    void Reset() override
    {
        m_Int = 7;
        m_Float = 1.5f;
        m_Name = "default";
    }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Byte, "m_Byte");
        transfer.Align();
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Point, "m_Point");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Pair, "m_Pair");
        transfer.Transfer(m_Target, "m_Target", kFieldFlagCollectReference);
        transfer.Transfer(m_Targets, "m_Targets", kFieldFlagCollectReference);
    }

    int m_Int = 0;
    float m_Float = 0;
    bool m_Flag = false;
    UInt8 m_Byte = 0;
    SInt16 m_Short = 0;
    SInt64 m_Long = 0;
    double m_Double = 0;
    EngineString m_Name;
    dynamic_array<int> m_Numbers;
    std::vector<EngineString> m_Tags;
    ContentTestPoint m_Point;
    dynamic_array<ContentTestPoint> m_Points;
    std::pair<int, float> m_Pair{0, 0.0f};
    PPtr<Object> m_Target;
    dynamic_array<PPtr<Object>> m_Targets;
};

// A class with a blob and a hand-written element list, for the less common
// backend calls.
class ContentTestBlob : public Object
{
    DECLARE_OBJECT_CLASS(ContentTestBlob, Object, 228)
public:
    ContentTestBlob(MemLabelId label, int mode) : Object(label, mode) {}
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        UInt32 size = static_cast<UInt32>(m_Blob.size());
        transfer.TransferTypeless(&size, "m_Blob");
        if constexpr (TransferFunction::IsReading())
            m_Blob.resize(size);
        transfer.TransferTypelessData(size, m_Blob.data());
        transfer.TransferPPtr(m_Owner, "m_Owner", "PPtr<Object>");
    }
    std::vector<UInt8> m_Blob;
    SInt32 m_Owner = 0;
};

// A component with one field of its own, to be put on game objects.
class ContentTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(ContentTestComponent, Component, 227)
public:
    ContentTestComponent(MemLabelId label, int mode) : Component(label, mode) {}
    void Reset() override { m_Speed = 1.0f; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
    }
    float m_Speed = 0;
};

// Declares and registers the test classes and starts the engine (once).
void StartContentTestEngine();

// Declares the test scripts' image ("ContentTestScripts") and starts
// scripting with it as velmo-content does (StartContentBuilderScripting, the
// GUI module's bindings) in a temporary data folder removed at exit.
bool StartContentTestScripting();
