#pragma once

#include "ui/DlgWindow.h"
#include "view3d/editing/MaterialEditing.h"

#include <memory>

class QSlider;

namespace Yx3d {

/// "Material": the base, emissive and specular colours, shininess, transparency and ambient intensity of a node and
/// of every node below it. With several nodes, a mode beside each value says whether it replaces theirs, is added to
/// it or is left out. The nodes draw private copies of their appearances while the dialog is open. UI thread.
class _3DlgMatSettings : public Yx::DlgWindow {
    KW_CLASS(_3DlgMatSettings, Yx::DlgWindow)
public:
    _3DlgMatSettings();
    ~_3DlgMatSettings() override;

    void getValues() override;
    void setValues() override;
    /// "Initial": the values of the opening.
    void restoreInitial();

    const MaterialEditing* getEditing() const { return m_editing.get(); }

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;
    void done(int result) override;

private:
    struct Row {
        const char* slider;
        const char* edit;
        int maximum;
        MaterialEditing::Value value;
    };

    void buildControls();
    void pickColor(MaterialEditing::Value color);
    void showSwatches();
    void slide(const Row& row);
    void finishEdit(const Row& row);
    void autoApply();
    int* fieldOf(MaterialEditing::Value value);

    std::unique_ptr<MaterialEditing> m_editing;
    int m_autoApply = 0;
    int m_localMaterial = 0;
    int m_shininess = 0;
    int m_transparency = 0;
    int m_ambient = 0;
};

} // namespace Yx3d
