#pragma once

#include "model/AllocMain.h"
#include "model/Object.h"

#include <optional>

class QComboBox;

namespace Yx3d {

/// The layer part of the general pages: a combo of the model's layers in which a typed name makes a new layer.
/// UI thread.
namespace LayerChoice {

/// Lists the layers of the current model and selects the object's; an object on a layer that no longer exists gets
/// "none" first, which is selected. False without a model.
bool fill(QComboBox* combo, const Yx::Object& object);
/// The layer that the combo names: the selected entry, or a typed name, which becomes a new layer (made with the
/// model lock released) and an entry. None for an empty name, without a model, or when no layer has that name.
std::optional<int> resolve(QComboBox* combo, Yx::AllocMain& lock);
/// Selects the first entry that begins with the name of the model's active layer.
void selectActive(QComboBox* combo);
/// The object's view recomputes which layers it shows, and draws again.
void refreshView(const Yx::Object& object, Yx::AllocMain& lock);

} // namespace LayerChoice
} // namespace Yx3d
