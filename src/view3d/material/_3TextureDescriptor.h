#pragma once

#include "base/Result.h"
#include "model/Object.h"
#include "view3d/Yx3d.h"

namespace Yx {
class Image;
class ModelInFormat;
} // namespace Yx

namespace Yx3d {

class _3Texture;

/// Keeps the image that a texture was made from, and stores it in a model file as an entry with the descriptor's
/// name. Made by _3ModelContext::addTexture; used under the model lock.
class _3TextureDescriptor : public Yx::Object {
    KW_CLASS(_3TextureDescriptor, Yx::Object)
public:
    static constexpr Yx::FieldDefinition<_3Texture> Texture{0, "texture"};
    YX_FIELDS(Texture)

    _3TextureDescriptor();
    ~_3TextureDescriptor() override;
    void init(CreateType type, const Yx::AttrContainer* source) override;

    _3Texture* getTexture() const;
    /// Null for a stored texture that has not been loaded.
    Yx::Image* getImage() const { return m_image.get(); }
    /// The caller has put the image into the texture. Missing when either is null; an image is kept even so.
    Result setTexture(_3Texture* texture, Yx::Image* image);

    /// The model file that holds the entry.
    const String& getFileName() const { return m_fileName; }
    void setFileName(const String& file) { m_fileName = file; }
    /// Marks a texture whose loading was put off.
    bool isStoredInModel() const { return m_storedInModel; }
    void setStoredInModel(bool stored) { m_storedInModel = stored; }

    /// Reads the entry and gives its image to the texture. NoUsableData without a texture or a picture.
    Result loadTexture();
    /// Why the last `loadTexture` failed, to follow "cannot be read: "; empty after one that did not.
    const std::string& getLoadFailure() const { return m_loadFailure; }
    /// For an image that stays in the model file until it is asked for: the load in progress counts it as read.
    void claimStoredImage() const;
    /// For an image that the load in progress could not read: its entry stays as it was, and so the model's saves
    /// keep it, for nothing of it to be lost, as the entry of the name `keptAs` that the descriptor takes. The
    /// descriptor writes none of its own while it has no image.
    void leaveStoredImage(const String& keptAs);
    /// An entry that exists is left as it is. TextureMissing, and no entry, without texture, handle or image, unless
    /// the entry is one that was left in the file.
    Result saveTexture() const;

private:
    Result readStoredImage();
    Result readTexture(Yx::ModelInFormat& in);

    String m_fileName;
    bool m_storedInModel = false;
    bool m_leftInFile = false;
    SmartPtr<Yx::Image> m_image;
    std::string m_loadFailure;
    /// Set while an entry is read: why its image bytes are no picture, when they are not.
    std::string m_whyNoPicture;
};

} // namespace Yx3d
