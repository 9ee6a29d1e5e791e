#pragma once

#include "model/ExportSettings.h"
#include "model/Object.h"

namespace Yx {

/// Writes objects of the current model into a file, through the exporters that the model's libraries have added.
/// The objects are parentless, placed within the model's root frame (adjustToKeepGlobalCoord); the file gets global
/// coordinates, the root's transformation included, along the axes that its format's readers take (a VRML file has
/// +y up). Call it on any thread, with or without the model lock.
class ExportObjects {
public:
    explicit ExportObjects(ExportObjectsSettings settings) : m_settings(std::move(settings)) {}

    /// The object formats of `exportFormats()`. False, with a message to the user, when the file could not be written;
    /// the file that was there stays as it was then.
    bool exportData(const SelectionList& objects, const String& path, const String& formatId);

private:
    ExportObjectsSettings m_settings;
};

} // namespace Yx
