#include "export/ExportObjects.h"

#include "base/OnScopeExit.h"
#include "export/ExportFile.h"
#include "export/ExportFormats.h"
#include "export/ExportHelper.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Exporters.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/RootObject.h"

#include <fmt/format.h>
#include <functional>

namespace Yx {
namespace {

/// What draws the object: the object itself when it is a scene node, else its aspect, which is made for it here.
SmartPtr<Object> drawingNodeOf(Object& object)
{
    if (Object* aspect = object.get3dAspect())
        return aspect;
    return object.create3dAspect(nullptr);
}

} // namespace

bool ExportObjects::exportData(const SelectionList& objects, const String& path, const String& formatId)
{
    const ExportFormat* format = findExportFormat(formatId.utf8(), ExportKind::Objects);
    try {
        if (!format)
            throw ExportError("Objects cannot be exported as \"" + formatId.utf8() + "\".");
        const auto context = Models::theContext();
        if (!context)
            throw ExportError("There is no model to export from.");
        std::vector<ExportExtension*> extensions;
        const auto exporters = context->getObjectExporters();
        for (const auto& exporter : exporters) {
            if (ExportExtension* extension = std::invoke(format->libraryExtension, *exporter))
                extensions.push_back(extension);
        }

        ExportFile file(path.path());
        ExportObjectsSettings settings = m_settings;
        settings.targetPath = path;
        const auto helper = format->objectWriter(file.stream(), settings);
        OnScopeExit removeBeside([&] {
            std::error_code ignored;
            for (const auto& beside : helper->besideFiles())
                std::filesystem::remove(beside, ignored);
        });
        const AllocMain lock;
        const Mat4d<double> toFile = context->root()->getDTrafoOut().value_or(Mat4d<double>()) * format->toFileAxes;
        std::vector<String> names;
        for (const auto& object : objects) {
            if (object)
                names.push_back(object->getDisplayName());
        }
        helper->expectObjects(names);
        helper->start();
        const size_t begun = file.size();
        for (const auto& object : objects) {
            const auto node = object ? drawingNodeOf(*object) : nullptr;
            if (!node)
                continue;
            helper->beginObject(object->getDisplayName());
            const auto write = [&](Object* part, const Mat4d<double>& matrix) {
                for (ExportExtension* extension : extensions)
                    extension->exportData(part, &matrix, helper.get());
            };
            write(node, toFile);
            // An aspect may be made of parts, such as the shape below the transform that places a pipe, whose
            // dimensions are given in the aspect's frame. A scene node has children only where the caller has put
            // them below the node that places them.
            const Mat4d<double> below =
                node == object ? node->getDTrafoOut().value_or(Mat4d<double>()) * toFile : toFile;
            for (const auto& part : node->getChildren())
                write(part, below);
        }
        // A file of no entities would look like an export; the file that was there stays instead.
        if (file.size() == begun && helper->heldEntities() == 0)
            throw ExportError(fmt::format("Nothing was exported: none of the objects that the view shows has a shape "
                                          "that {} can hold, so {} was not written.",
                                          format->label, path.utf8()));
        helper->finish();
        file.finish();
        removeBeside.dismiss();
        return true;
    } catch (const ExportError& error) {
        theApp()->informUser(error.what());
    } catch (const std::bad_alloc&) {
        theApp()->informUser("There is not enough memory to export " + path + ".");
    }
    return false;
}

} // namespace Yx
