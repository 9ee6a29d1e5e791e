#pragma once

#include "ui/DlgWindow.h"
#include "view3d/editing/TextureTooling.h"

#include <memory>

class QLabel;

namespace Yx3d {

class _3TextureDescriptor;

/// "Texture Tool": puts one of the model's textures, or none, on every node below an object and gives them texture
/// coordinates: those they had at the opening, their own, or a cube projection in global coordinates with scale and
/// offset. It shows the chosen image and loads new ones from files. UI thread.
class _3DlgTextureTool : public Yx::DlgWindow {
    KW_CLASS(_3DlgTextureTool, Yx::DlgWindow)
public:
    _3DlgTextureTool();
    ~_3DlgTextureTool() override;

    void getValues() override;
    /// Puts on what the dialog shows, unless the nodes wear that already.
    void setValues() override;
    /// Gives the nodes back what they wore when the dialog was opened.
    void onCancel() override;

    /// The descriptor of the chosen entry; null for "none".
    _3TextureDescriptor* getSelectedTexture() const;
    /// Asks for an image file and makes a texture of it; null when that fails, which the user is told.
    SmartPtr<_3TextureDescriptor> loadImage();
    /// Loads an image, registers it with the model and applies it.
    void loadTexture();

    /// The size at which an image of `image` pixels is drawn in a frame of `frame` pixels.
    static QSize previewSize(QSize image, QSize frame);

protected:
    bool onInitDialog() override;
    void doDataExchange(Yx::DataExchange& exchange) override;

private:
    void buildControls();
    int addString(const QString& name);
    /// The entry of the texture that the nodes wear, or the first; the mode and parameters that their object keeps,
    /// else the original coordinates where there are any.
    void showWhatIsWorn();
    void chooseMode(TextureCoordinateMode mode);
    TextureCoordinateMode chosenMode() const;
    void enableParams(bool enabled);
    /// One click of an arrow on one of the parameters.
    void step(double TextureToolParams::*member, int delta);
    void newSelection();
    void apply();

    /// What the nodes wear, as the dialog would put it on.
    struct Use {
        const _3Texture* texture = nullptr;
        TextureCoordinateMode mode = TextureCoordinateMode::Original;
        TextureToolParams params;
        bool operator==(const Use&) const = default;
    };

    std::vector<SmartPtr<_3TextureDescriptor>> m_textures;
    std::unique_ptr<TextureTooling> m_tooling;
    TextureToolParams m_params;
    int m_cube = 0, m_original = 1, m_object = 0;
    /// What the last apply put on, or what was worn at the opening; and whether anything has been put on since.
    Use m_worn;
    bool m_hasApplied = false;
    /// A picture was loaded as a new texture of the model, which Cancel takes back with the rest.
    bool m_hasLoaded = false;
};

} // namespace Yx3d
