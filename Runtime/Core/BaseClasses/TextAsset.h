#pragma once
// TextAsset (class 49, base NamedObject): one byte string (m_Script) that
// scripts read as text or bytes, and the path it came from. Main thread.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/EngineString.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, kTextAssetClassID)
public:
    TextAsset(MemLabelId label, int mode) : NamedObject(label, mode) {}
    ~TextAsset() override {}

    void PostLoad(int mode) override {}

    // Stores the text. Unless keepAsIs, text that is not valid UTF-8 keeps
    // only its bytes up to 126. Always true.
    virtual bool SetScript(const EngineString& text, bool keepAsIs);
    bool SetScript(const EngineString& text) { return SetScript(text, false); }
    // Replaces the text with no check (assets deriving from this one).
    void SetScriptDirect(const EngineString& text) { m_Script = text; }
    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }
    // The script class this asset names: none for a text asset.
    virtual const EngineString& GetScriptClassName() const;

    // NamedObject's fields, m_Script, m_PathName (each aligned to 4).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

protected:
    // MonoScript serializes from NamedObject's fields on, without ours.
    template<class TransferFunction> void TransferNamedObjectPart(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

private:
    EngineString m_PathName;
    EngineString m_Script;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", 1);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", 1);
    transfer.Align();
}
