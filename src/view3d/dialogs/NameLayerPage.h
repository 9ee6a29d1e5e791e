#pragma once

#include "model/AllocMain.h"
#include "ui/PropBase.h"

#include <optional>

class QGridLayout;

namespace Yx3d {

/// A "General" page that edits an object's name and its layer: a name edit over the layer combo, beside which
/// "Select active layer" picks the model's active layer. A page adds its own rows below. UI thread.
class NameLayerPage : public Yx::PropBase {
    KW_CLASS(NameLayerPage, Yx::PropBase)
public:
    /// "Select active layer".
    void assignActiveLayer();

protected:
    /// `nameId` and `activeId` are the symbols of the name edit and of the button.
    NameLayerPage(const char* nameId, const char* activeId);

    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

    QGridLayout* grid() const { return m_grid; }
    /// What a node's name and layer belong to: the data-model object that it mirrors, which the model keeps and
    /// saves, or else the node itself. Under the model lock.
    static Kw_1_1::SmartPtr<Yx::Object> namedObjectOf(Yx::Object& object);
    /// Fills the name and the layer combo from the object's named object.
    void readNameAndLayer(Yx::Object& object);
    /// Gives the named object the typed name unless it has it; then the layer that the combo names, if any.
    std::optional<int> writeNameAndResolveLayer(Yx::Object& object, Yx::AllocMain& lock);

private:
    const char* m_nameId;
    QGridLayout* m_grid;
    Yx::String m_name;
};

} // namespace Yx3d
