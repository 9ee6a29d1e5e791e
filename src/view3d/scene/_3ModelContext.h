#pragma once

#include "base/Result.h"
#include "base/Vec.h"
#include "model/ModelContext.h"
#include "view3d/scene/ScanPointSettings.h"
#include "view3d/scene/SharedResource.h"

#include <map>

namespace Yx {
class Image;
class Transform;
} // namespace Yx

namespace Yx3d {

class _3Appearance;
class _3DataPool;
class _3Geometry;
class _3ObjectSelector;
class _3Texture;
class _3TextureDescriptor;
class i2DFont;
class i3DFont;
class ManipulatorRegistry;
class ModelFileHooks;
class OglViewer;
class TextureFolder;
class VisualizerRegistry;

/// The fonts that the first view of a model adds to its context.
namespace FontId {
enum Id : int { Title = 0, Monospaced = 1, Plain = 2, Large = 3 };
}

/// The 3D extension of one model: all that its views and scene nodes share. Found through _3Models. Any thread.
/// Its locks are innermost ones, and a view serves only as a key.
class _3ModelContext : public Yx::ContextExtension {
    KW_CLASS(_3ModelContext, Yx::ContextExtension)
public:
    _3ModelContext();
    ~_3ModelContext() override;

    /// NoOpenGl when the driver is too old.
    Result init(Yx::ModelContext* model);
    void informDeleteContext() override;
    /// True from `informDeleteContext` on.
    bool isClosing() const { return m_closing; }

    unsigned getObjectsToSave() override;
    Result acquireSaveLocks() override;
    Result preSave(const Yx::ModelFileInfo& file, Yx::WriteContextBase& context) override;
    Result postSave(const Yx::ModelFileInfo& file) override;
    Result releaseSaveLocks() override;
    Result preLoad(const Yx::ModelFileInfo& file, Yx::ReadContextBase& context) override;
    Result postLoad(const Yx::ModelFileInfo& file) override;
    Result finishLoad(const Yx::ModelFileInfo& file, bool kept) override;

    /// Tells the data model how to build the 3D aspects of its classes. Once while the library is attached, not for
    /// each model: every symbol is read into a model of its own, and new constructors would lose what the old ones
    /// keep.
    static void create3dConstructors();
    /// Takes that back.
    static void clearStatics();
    /// Constructors of a folder that builds on the scene, which `create3dConstructors` registers and `clearStatics`
    /// takes back. From a static initialiser, before the library is attached. Nothing fixes the order in which the sets
    /// join, so each serves data-model types that no other set serves, and the order changes nothing.
    static void addConstructorSet(void (*add)(), void (*remove)());

    _3DataPool* getDataPool() const { return m_dataPool.get(); }
    VisualizerRegistry& visualizers() const { return *m_visualizers.get(); }
    ManipulatorRegistry& manipulators() const { return *m_manipulators; }
    /// Made on first use. Defined beside the selector, which belongs to the viewer.
    _3ObjectSelector* get3ObjectSelector();

    // What the first node of a kind builds for all others: `context->smallPlaneGeometry.getOrMake(buildSmallPlane)`

    SharedResource<_3Geometry> point3dGeometry;
    SharedResource<_3Geometry> smallPlaneGeometry, largePlaneGeometry;
    SharedResource<_3Geometry> smallSlabGeometry, largeSlabGeometry;
    SharedResource<_3Geometry> smallRectangleGeometry;
    SharedResource<_3Appearance> pointAppearance, pointSelectedAppearance;
    SharedResource<_3Texture> measureObjectBillboard;

    // Made on first use, and kept as long as the extension

    _3Appearance* getSelectAppearance();
    /// Black.
    _3Appearance* getTextAppearance();
    /// Null for as long as the logo's file is missing.
    _3Appearance* getLogoAppearance();

    /// The picture that the application's settings name, or else the built-in one. Loaded on first use.
    SmartPtr<_3Texture> getEnvironmentMapTexture(bool reload = false);

    /// Reads the colours that tell scans apart. There are none before, and none when their file is missing.
    void generateColorTable();
    std::vector<Rgb8> getScanPointColors() const;

    // Fonts. Adding to an id that is taken, or adding null, does nothing.

    void addFont(int id, i3DFont* font);
    void add2DFont(int id, i2DFont* font);
    SmartPtr<i3DFont> getFont(int id) const;
    SmartPtr<i2DFont> get2DFont(int id) const;
    void removeFonts();

    // The display lists that a view has to delete when it closes. This is only their bookkeeping.

    static constexpr unsigned NoCallList = 0xFFFFFFFF;

    void storeCallList(unsigned id, const OglViewer* view);
    void removeCallList(unsigned id, const OglViewer* view);
    size_t getCallListSize(const OglViewer* view) const;
    /// NoCallList past the end.
    unsigned getCallList(const OglViewer* view, size_t index) const;
    /// Forgets the view's lists, and returns them.
    std::vector<unsigned> releaseCallListMap(const OglViewer* view);

    // Textures that are saved with the model. These take the model lock.

    /// The descriptor's name is `name` made unique. Null for a null argument, and for a texture that is known already.
    _3TextureDescriptor* addTexture(const String& name, _3Texture* texture, Yx::Image* image);
    /// Null for a texture that is not known.
    _3TextureDescriptor* findTextureDescriptor(const _3Texture* texture) const;
    bool removeTexture(const _3Texture* texture);
    /// Drops the textures that nothing wears or lists, as the next save would.
    void removeUnusedTextures();
    /// The folder whose children are the descriptors.
    Yx::Transform* getTextureDescriptors() const;

    // How each view draws scan points. Views without a record of their own share one.

    ScanPointSettings getScanPointSettings(const OglViewer* view) const;
    /// Gives the view its own record. The application hears of the first one, and of each new point size.
    void setScanPointSettings(const OglViewer* view, const ScanPointSettings& settings);
    /// Changes single fields of the record that the view reads, without losing another thread's change.
    /// `change` runs under a lock, so it should only assign.
    void changeScanPointSettings(const OglViewer* view, const std::function<void(ScanPointSettings&)>& change);
    bool removeScanPointSettings(const OglViewer* view);

private:
    SmartPtr<_3DataPool> m_dataPool;
    std::unique_ptr<TextureFolder> m_textureDescriptors;
    SmartPtr<VisualizerRegistry> m_visualizers;
    std::unique_ptr<ManipulatorRegistry> m_manipulators;
    std::unique_ptr<ModelFileHooks> m_fileHooks;
    std::atomic<bool> m_closing = false;

    SharedResource<BaseNode> m_objectSelector;
    SharedResource<_3Appearance> m_selectAppearance, m_textAppearance, m_logoAppearance;
    SharedResource<_3Texture> m_environmentMapTexture;

    mutable std::mutex m_mutex; ///< Guards the rest.
    std::vector<Rgb8> m_scanPointColors;
    std::map<int, SmartPtr<i3DFont>> m_fonts;
    std::map<int, SmartPtr<i2DFont>> m_fonts2D;
    std::map<const OglViewer*, std::vector<unsigned>> m_callLists;
    std::map<const OglViewer*, ScanPointSettings> m_scanPointSettings;
};

} // namespace Yx3d
