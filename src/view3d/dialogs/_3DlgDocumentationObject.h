#pragma once

#include "model/RootObject.h"
#include "ui/DlgWindow.h"
#include "view3d/Yx3d.h"

namespace Yx {
class DocumentationObject;
}

namespace Yx3d {

/// "Documentation": the name that a documentation object shows and the links that it opens, one a line, the first
/// being the one that a double click opens. Bound to the object or to one of its nodes; it writes into the object,
/// which every view follows. For an object that was just placed, "Cancel" can take it back. UI thread.
class _3DlgDocumentationObject : public Yx::DlgWindow {
    KW_CLASS(_3DlgDocumentationObject, Yx::DlgWindow)
public:
    _3DlgDocumentationObject();

    void getValues() override;
    void setValues() override;
    void onCancel() override;
    /// "enableCancelFit" lets "Cancel" remove the object until something is applied.
    void setOption(std::string_view name, bool on) override;

    /// The data-model object that the dialog edits; null when it is bound to something else. Under the model lock.
    SmartPtr<Yx::DocumentationObject> getDocument() const;

protected:
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    String m_name;
    bool m_cancelRemoves = false;
    Yx::TakeBackMark m_changesOfPlacement;
};

} // namespace Yx3d
