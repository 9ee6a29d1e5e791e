#pragma once

#include "model/Transform.h"
#include "points/scan/PointSet.h"
#include "storage/Image.h"

namespace Yx {

/// The lens of a photo. It looks along its own -z with +y up. Each change is announced on the message attribute.
class PhotoCamera : public Object {
    KW_CLASS(PhotoCamera, Object)
public:
    /// In the scan's frame the camera looks along +x, with +z up.
    static constexpr Mat4d<double> TRAFO_CAMERA2SCAN{{0, -1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 1}};
    static constexpr Mat4d<double> TRAFO_SCAN2CAMERA{{0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}};

    /// In widths of the picture.
    static constexpr AttrDefinition<double> FocalLength{7, "FocalLength", 1.0};
    /// A pixel r focal lengths from the centre shows what a perfect lens would show at r (1 + Distortion r²).
    static constexpr AttrDefinition<double> Distortion{8, "Distortion", 0.0};
    /// How far in front of the camera the picture is hung, in metres.
    static constexpr AttrDefinition<double> Distance{9, "Distance", 3.0};
    YX_ATTRIBUTES(FocalLength, Distortion, Distance)

    ExecReturn changedNotify(const Notification& change) override;
    void init(CreateType type, const AttrContainer* source) override;

    /// What tells how far the photo's pixels lie: as a rule a scan's points, or a folder with a fitted plane. It is
    /// held by its uuid and found in the current model, so that a source that refers to the photo again (a fitted
    /// plane's points) does not keep the photo alive; null while it is not in the model.
    SmartPtr<Object> getDepthSource() const;
    void setDepthSource(const Object* source);
    /// A plane, in the scan's frame, onto which the projector puts every pixel; null for the picture's own distance.
    SmartPtr<Object3d> getInternalDepthSource() const;
    void setInternalDepthSource(SmartPtr<Object3d> plane);

private:
    mutable SpinLock m_depthLock;
    Uuid m_depthSource;
    SmartPtr<Object3d> m_internalDepthSource;
};

/// Between the pixels of a photo and its scan's frame, for the camera as it was when this was made. Pixels count from
/// the top left corner of the picture. Immutable.
class PhotoProjector : public BaseNode {
public:
    PhotoProjector(const PhotoCamera& camera, Vec2i imageSize);

    /// Not finite for a point that is not in front of the camera.
    SVec2d<double> project(const Vec3d<double>& point) const;
    /// Onto the camera's internal depth plane where it has one, else onto the plane in which the picture hangs;
    /// zero when the camera's values make no sense or the ray misses the plane.
    Vec3d<double> unproject(SVec2d<double> pixel) const;

private:
    SVec2d<double> m_center;
    double m_focalLength, m_distortion, m_distance;
    std::optional<std::pair<Vec3d<double>, Vec3d<double>>> m_depthPlane; ///< A point and the normal.
};

/// A photo as a point set: a cell for each pixel that is not transparent, with row 0 at the top.
class PhotoData : public PointSet {
    KW_CLASS(PhotoData, PointSet)
public:
    PhotoData(SmartPtr<const Image> image, SmartPtr<PhotoCamera> camera);

    const Image& getImage() const { return *m_image; }
    PhotoCamera* getPhotoCamera() const { return m_camera; }
    SmartPtr<PhotoProjector> createProjector() const { return make<PhotoProjector>(*m_camera, m_image->getSize()); }

    /// The photo's two distances, from the lens. Its angular extents become lengths at the distance of the picture;
    /// its cells are measured at the display distance. Both are where the picture hangs.
    double getPictureDistance() const { return m_camera->get(PhotoCamera::Distance); }
    double getDisplayDistance() const override { return getPictureDistance(); }
    Vec2i directionToCell(const Vec3f& direction) const override;
    Vec3f cellToDirection(Vec2i cell) const override;

private:
    const SmartPtr<const Image> m_image;
    const SmartPtr<PhotoCamera> m_camera;
};

} // namespace Yx
