#pragma once

#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "view3d/Yx3d.h"
#include "view3d/scene/ScanPointSettings.h"

#include <QColor>
#include <QString>

namespace Yx {
class Object;
}

namespace Yx3d {

class _3ModelContext;
class _3Root;
class Draw3dInfo;
class OglViewer;
class iRender3D;

// What the pages of a view's properties share. UI thread.

/// The object as a scene root, read under the model lock; null for anything else.
SmartPtr<_3Root> rootOf(const SmartPtr<Yx::Object>& object);

/// A root's view, its draw context and its renderer, taken together under the model lock; any of them may be null.
struct ViewParts {
    SmartPtr<OglViewer> view;
    Draw3dInfo* drawInfo = nullptr;
    iRender3D* renderer = nullptr;

    explicit ViewParts(const _3Root* root);
    explicit ViewParts(SmartPtr<OglViewer> view);
};

/// The view of the host's current viewer; null when that is no 3D view.
SmartPtr<OglViewer> currentView();

/// The view of the host's current viewer and the model context that keeps its scan point settings; a view that is
/// no 3D view, or no context, makes it false.
struct CurrentScanPoints {
    SmartPtr<OglViewer> view;
    SmartPtr<_3ModelContext> context;

    CurrentScanPoints();
    explicit operator bool() const { return view && context; }
    ScanPointSettings get() const;
    void set(const ScanPointSettings& settings) const;
};

/// Gives the current view those scan point settings; false when there is no such view.
bool restoreScanPointSettings(const ScanPointSettings& settings);

/// Writes a setting of the application with the null sender under the locks of all models, with a held model lock
/// given up meanwhile.
template <class T>
void writeAppSetting(const Yx::AttrDefinition<T>& key, const std::type_identity_t<T>& value)
{
    const auto app = Yx::theApp();
    const Yx::ReleaseAllocMain released;
    const Yx::AllocMainAll all;
    app->set(key, value);
}

/// A colour of components from 0 to 1, each times 255 and truncated; and back.
QColor toQColor(const Vec3f& rgb);
Vec3f fromQColor(const QColor& color);

/// A filter of the string table, "<description>\n<pattern>;<pattern>...", in the form of Qt's file dialog.
QString toQtFileFilter(const String& filter);

} // namespace Yx3d
