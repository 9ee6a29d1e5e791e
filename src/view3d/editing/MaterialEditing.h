#pragma once

#include "base/Vec.h"
#include "view3d/scene/_3Object.h"

#include <array>
#include <optional>

namespace Yx3d {

class _3Appearance;

/// How a value of the material dialog reaches a node when several are edited at once.
enum class MaterialApplyMode : int { Replace = 0, Add = 1, DontApply = 2 };

/// What the material dialog changes, without its widgets. While it lives, every node at and below the object that
/// has an appearance draws a private copy of it, and each apply changes the copies; unless the material is kept
/// local, the appearances that the nodes had before (which other nodes may share) take the same changes. Closing
/// gives the nodes their former appearances back where they are left as they were. A change that reaches an object
/// of the model is a change of the model. UI thread; it takes the scene lock of the object's view and the model lock
/// itself.
class MaterialEditing {
public:
    enum Value : int { Diffuse, Emissive, Specular, Shininess, Transparency, Ambient };
    static constexpr int ColorCount = 3;
    static constexpr int ValueCount = 6;

    /// What the controls hold at an apply.
    struct Controls {
        std::array<MaterialApplyMode, ValueCount> modes{};
        /// The modes count only while they are shown, that is with several nodes; hidden ones replace.
        bool modesShown = false;
        int shininess = 0;
        int transparencyPercent = 0;
        int ambientPercent = 0;
    };

    explicit MaterialEditing(SmartPtr<_3Object> object);
    MaterialEditing(const MaterialEditing&) = delete;
    ~MaterialEditing();

    size_t getNodeCount() const { return m_nodes.size(); }
    /// One node: its values are shown and replaced, and the dialog hides its modes.
    bool isSingle() const { return m_edited.size() == 1; }

    // The values shown, from the dialog's own appearance.

    /// The swatch of a colour; none until the colour is known.
    std::optional<Rgb8> getSwatch(Value color) const;
    /// Reads the swatches afresh from the values that the dialog holds.
    void showWorkColors();
    /// Rgb(204, 204, 204) for the base colour, black for the others.
    static Rgb8 getStartColor(Value color);
    /// A colour that the user chose; false when it is the one shown already.
    bool pickColor(Value color, Rgb8 chosen);
    int getShownShininess() const;
    int getShownTransparencyPercent() const;
    int getShownAmbientPercent() const;
    void markChanged(Value value) { m_changed[value] = true; }

    /// Takes the values that changed, or that are added, and gives them to the nodes. False when nothing was taken.
    bool apply(const Controls& controls);
    /// Back to the values of the opening, in the copies and the former appearances alike.
    void restoreInitial();

    bool isLocalMaterial() const { return m_localMaterial; }
    void setLocalMaterial(bool local) { m_localMaterial = local; }

    const _3Appearance& getWork() const { return *m_work; }
    const _3ObjectList& getNodes() const { return m_nodes; }
    const Yx::MutableObjectList<_3Appearance>& getCopies() const { return m_edited; }

    // The shown forms of the values.

    static uint8_t toByte(float component);
    static Vec3f fromBytes(Rgb8 color);
    static int toPercent(uint32_t mixMode);
    static uint32_t fromPercent(int percent);

private:
    using Appearances = Yx::MutableObjectList<_3Appearance>;

    static SmartPtr<_3Appearance> copyOf(const _3Appearance& source);
    static void copyValues(_3Appearance& target, const _3Appearance& source);
    static void copyValues(const Appearances& target, const Appearances& source);
    static bool haveSameValues(const Appearances& a, const Appearances& b);

    void giveToNodes(const Appearances& appearances);
    /// Each object of the model whose nodes are built from it keeps what they now draw with, so that the model saves
    /// it; with `onlyIfKept`, only an object that keeps a material already.
    void keepInModel(bool onlyIfKept) const;
    bool applyWorkToCopies(const Controls& controls);
    void updateViews(bool force);
    MaterialApplyMode modeOf(const Controls& controls, Value value) const;

    SmartPtr<_3Object> m_object;
    Appearances m_initial;
    Appearances m_edited;
    Appearances m_shared;
    _3ObjectList m_nodes;
    SmartPtr<_3Appearance> m_work;
    std::array<std::optional<Rgb8>, ColorCount> m_swatches;
    std::array<bool, ValueCount> m_changed{};
    std::array<bool, ColorCount> m_known{};
    bool m_localMaterial = false;
    /// Whether an apply has changed a copy since the opening.
    bool m_copiesWritten = false;
};

} // namespace Yx3d
