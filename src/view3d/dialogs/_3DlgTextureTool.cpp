/*
 * Lists the model's textures, and puts the chosen one on an object's nodes together with a choice
 * of texture coordinates. getValues fills the list with copies of the model's descriptors and then
 * has the worn texture, mode and parameters shown. Choosing a list entry applies it at once,
 * whereas a click on a mode or an arrow changes only the dialog's own values until the next apply.
 * setValues reads the controls, finds the chosen texture in the model again and hands it to the
 * tooling. The list's rows and m_textures run in parallel, with "none" as one extra row at the
 * end, and the code that changes one must change the other. Cancel undoes what was applied before
 * it drops the loaded textures.
 */
#include "view3d/dialogs/_3DlgTextureTool.h"

#include "model/AllocMain.h"
#include "model/Exception.h"
#include "model/LengthConverter.h"
#include "model/Transform.h"
#include "storage/Image.h"
#include "storage/ImageIO.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/material/_3Texture.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace Yx3d {
namespace {

constexpr int PreviewSide = 160;

// The coordinates are made in single precision, 24 bits, and the scale spreads the picture over that many times the
// object. Beyond 2^24 every point of the object gets one coordinate, so that the picture shrinks to its middle colour;
// below 2^-24 the coordinates keep no bits for the place within the picture. These are round bounds inside those.
constexpr double LargestScale = 1e7, SmallestScale = 1 / LargestScale;
/// What one click of an arrow adds or takes away.
constexpr double ArrowStep = 0.1;
/// The arrows' sums keep this many places, so that ten steps from 0 give 1 and not 0.9999999999999999.
constexpr unsigned ArrowPlaces = 9;

/// A scale of 0 makes no coordinates and one below 0 turns the picture over.
bool isDrawnScale(double scale)
{
    // Both bounds themselves are taken. A NaN fails the comparisons and so counts as not drawn.
    return scale >= SmallestScale && scale <= LargestScale;
}

/// An offset by whole pictures shows the repeated picture as it is without it.
bool isDrawnOffset(double offset)
{
    // The bounds are left out, as an offset of 1 or -1 already shows the same as 0.
    return std::abs(offset) < 1;
}

// Tells step which bounds hold for a parameter: the scales have a smallest and a largest value,
// the offsets a range around 0.
bool isScale(double TextureToolParams::*member)
{
    return member == &TextureToolParams::scaleX || member == &TextureToolParams::scaleY;
}
// Besides being shown, this text is how addString recognises the entry that has to stay last.
const QString NoTexture = "none";
// The kinds of picture that can be read, which the model keeps. The patterns that filter follow the name.
const QString ImageFilesName = "Image Files (*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff)";
const QString AllFilesName = "All Files (*.*)";

/// The parameter controls, which original coordinates do not need.
constexpr const char* Params[] = {"IDC_SPIN_Y", "IDC_SPIN_X", "IDC_SIZEX",     "IDC_SIZEY",
                                  "IDC_OFSY",   "IDC_OFSX",   "IDC_SPIN_OFSX", "IDC_SPIN_OFSY"};

/// The image's pixels, top row first as Qt has them.
QImage toQImage(const Yx::Image& image)
{
    // The image keeps its bottom row first, so the rows are taken in reverse: with a height of 4,
    // row 0 of the result comes from row 3. Each row is copied by itself because scanLine accounts
    // for any padding that Qt puts at the end of a row.
    QImage shown(image.getWidth(), image.getHeight(), QImage::Format_RGBA8888);
    const Rgba8* pixels = image.getImageData();
    for (int y = 0; y < image.getHeight(); ++y) {
        const Rgba8* row = pixels + size_t(image.getHeight() - 1 - y) * image.getWidth();
        std::memcpy(shown.scanLine(y), row, size_t(image.getWidth()) * sizeof(Rgba8));
    }
    return shown;
}

} // namespace

_3DlgTextureTool::_3DlgTextureTool() : DlgWindow("Texture Tool")
{
    buildControls();
}

// The header only declares _3TextureDescriptor; here the type is complete when m_textures is
// destroyed.
_3DlgTextureTool::~_3DlgTextureTool() = default;

void _3DlgTextureTool::buildControls()
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* preview = Yx::addGroup(this, nullptr, "Preview");
    auto* previewLayout = new QVBoxLayout(preview);
    QLabel* image = Yx::addLabel(preview, "IDC_IMAGE", {});
    // The frame is square, so that an image keeps its proportions whichever side is the longer.
    image->setFixedSize(PreviewSide, PreviewSide);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewLayout->addWidget(image);
    left->addWidget(preview);
    left->addWidget(Yx::addLabel(this, nullptr, "Textures"));
    QListWidget* list = Yx::addCheckList(this, "IDC_TEXTURELIST");
    // A row number is used directly as an index into m_textures, so sorting the list would pair
    // names with the wrong textures.
    list->setSortingEnabled(false);
    // The signal also comes when the program changes the row, and it applies the texture. Code
    // that only fills the list or shows a row therefore blocks the list's signals.
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        newSelection();
        apply();
    });
    left->addWidget(list);
    QPushButton* load = Yx::addButton(this, "IDC_LOADTEXTURE", "Create Texture");
    connect(load, &QPushButton::clicked, this, [this] { loadTexture(); });
    left->addWidget(load);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* coordinates = Yx::addGroup(this, nullptr, "Texture Coordinates");
    auto* grid = new QGridLayout(coordinates);
    const std::tuple<const char*, const char*, TextureCoordinateMode> modes[] = {
        {"IDC_TC_ORIGINAL", "Original", TextureCoordinateMode::Original},
        {"IDC_TC_OBJ", "Object", TextureCoordinateMode::Object},
        {"IDC_TC_CUBE", "Cube", TextureCoordinateMode::Cube}};
    // Counts on through both loops, so that the parameters stand below the three modes.
    int row = 0;
    for (const auto& [id, text, mode] : modes) {
        QCheckBox* box = Yx::addCheck(coordinates, id, text);
        // clicked comes only from the user and not from setChecked, so showing a mode does not
        // call chooseMode again. The boxes do not exclude one another by themselves: chooseMode
        // sets all three.
        connect(box, &QCheckBox::clicked, this, [this, mode] { chooseMode(mode); });
        grid->addWidget(box, row++, 0, 1, 3);
    }
    const std::tuple<const char*, const char*, const char*, double TextureToolParams::*> values[] = {
        {"scaleX", "IDC_SIZEX", "IDC_SPIN_X", &TextureToolParams::scaleX},
        {"scaleY", "IDC_SIZEY", "IDC_SPIN_Y", &TextureToolParams::scaleY},
        {"ofsX", "IDC_OFSX", "IDC_SPIN_OFSX", &TextureToolParams::offsetX},
        {"ofsY", "IDC_OFSY", "IDC_SPIN_OFSY", &TextureToolParams::offsetY}};
    for (const auto& [text, edit, spin, member] : values) {
        grid->addWidget(Yx::addLabel(coordinates, nullptr, text), row, 0);
        grid->addWidget(Yx::addEdit(coordinates, edit), row, 1);
        Yx::ArrowPair* arrows = Yx::addArrowPair(coordinates, spin);
        // The arrows outlive this function and its table, so the pointer to the member is captured
        // by value.
        arrows->onStep = [this, member](int delta, Qt::KeyboardModifiers) { step(member, delta); };
        grid->addWidget(arrows, row++, 2);
    }
    right->addWidget(coordinates);
    right->addStretch();
    right->addLayout(addButtonRow({Yx::ApplyButton, Yx::OkButton, Yx::CancelButton}));
    layout->addLayout(right);
}

void _3DlgTextureTool::doDataExchange(Yx::DataExchange& exchange)
{
    // The parameters that would not be drawn are refused while they are in use, where they were typed: what the
    // object keeps already is its own, and the arrows make nothing that is refused.
    for (const auto& [id, field, kept] : {std::tuple{"IDC_SIZEX", "scaleX", m_worn.params.scaleX},
                                          std::tuple{"IDC_SIZEY", "scaleY", m_worn.params.scaleY}}) {
        QLineEdit* edit = control<QLineEdit>(id);
        // A field that is disabled, as all of these are with original coordinates, gives no number
        // and is passed over, so that a value that is not in use cannot hold up an apply.
        const auto scale = edit->isEnabled() ? Yx::DataExchange::typedNumber(edit) : std::nullopt;
        if (!scale || *scale == kept)
            continue;
        // 0 and negative numbers get a sentence of their own; the lower bound below is for
        // positive numbers that are too small.
        if (*scale <= 0)
            exchange.refuse(edit, String(field) + ": please enter a number above 0.");
        exchange.notBelow(edit, SmallestScale, field);
        exchange.notAbove(edit, LargestScale, field);
    }
    for (const auto& [id, field, kept] : {std::tuple{"IDC_OFSX", "ofsX", m_worn.params.offsetX},
                                          std::tuple{"IDC_OFSY", "ofsY", m_worn.params.offsetY}}) {
        QLineEdit* edit = control<QLineEdit>(id);
        if (const auto offset = edit->isEnabled() ? Yx::DataExchange::typedNumber(edit) : std::nullopt;
            offset && *offset != kept && !isDrawnOffset(*offset))
            exchange.refuse(edit, String(field) + ": please enter a number between -1 and 1.");
    }
    exchange.number(control<QLineEdit>("IDC_SIZEX"), m_params.scaleX);
    exchange.number(control<QLineEdit>("IDC_SIZEY"), m_params.scaleY);
    exchange.number(control<QLineEdit>("IDC_OFSY"), m_params.offsetY);
    exchange.number(control<QLineEdit>("IDC_OFSX"), m_params.offsetX);
    exchange.checks({{"IDC_TC_CUBE", m_cube}, {"IDC_TC_ORIGINAL", m_original}, {"IDC_TC_OBJ", m_object}});
}

bool _3DlgTextureTool::onInitDialog()
{
    // For any other kind of object m_tooling stays null: the textures are still listed, but
    // setValues puts nothing on.
    if (const auto node = dynamicCast<_3Object>(getObject()))
        m_tooling = std::make_unique<TextureTooling>(node);
    // getValues clears the list and adds this entry again, but it returns early while the dialog
    // is not initialised, and then the list still has its "none".
    addString(NoTexture);
    getValues();
    return true;
}

int _3DlgTextureTool::addString(const QString& name)
{
    // Returns the row of the new name, which is also its index in m_textures once the caller has
    // appended the descriptor. With the rows "a", "none", adding "b" removes "none" from row 1,
    // puts "b" there, adds "none" as row 2 and returns 1.
    auto* list = control<QListWidget>("IDC_TEXTURELIST");
    const QSignalBlocker quiet(list);
    // "none" stays last.
    for (int row = std::max(list->count() - 2, 0); row < list->count(); ++row) {
        // takeItem hands the item over to the caller, hence the delete. The step back makes the
        // loop look at the row that has moved up into the gap.
        if (list->item(row)->text() == NoTexture)
            delete list->takeItem(row--);
    }
    list->addItem(name);
    const int index = list->count() - 1;
    if (name != NoTexture)
        list->addItem(NoTexture);
    return index;
}

void _3DlgTextureTool::getValues()
{
    if (!isInitialised())
        return;
    auto* list = control<QListWidget>("IDC_TEXTURELIST");
    {
        // Held while the model's folder is read and copied, and released before the result is
        // shown.
        const Yx::AllocMain lock;
        m_textures.clear();
        {
            const QSignalBlocker quiet(list);
            list->clear();
        }
        addString(NoTexture);
        const auto context = _3Models::context();
        const Yx::Transform* folder = context ? context->getTextureDescriptors() : nullptr;
        for (const auto& child : folder ? folder->getChildren() : Yx::ObjectList()) {
            const auto descriptor = dynamicCast<_3TextureDescriptor>(child);
            if (!descriptor)
                continue;
            // The list holds copies of the descriptors, so an entry is matched to the model by its
            // texture and not by the descriptor's address.
            const auto copy = Yx::duplicateOf(*descriptor, CreateType::Shared);
            if (addString(Yx::toQt(copy->getName())) >= 0)
                m_textures.push_back(copy);
        }
    }
    showWhatIsWorn();
}

void _3DlgTextureTool::showWhatIsWorn()
{
    auto* list = control<QListWidget>("IDC_TEXTURELIST");
    const _3Texture* worn = m_tooling ? m_tooling->getWornTexture() : nullptr;
    // Stays 0 when the nodes wear a texture that is not listed. When they wear none, the last row
    // is chosen: with three textures that is row 3.
    int row = 0;
    if (const auto entry = std::ranges::find(m_textures, worn, &_3TextureDescriptor::getTexture);
        entry != m_textures.end())
        row = int(entry - m_textures.begin());
    else if (!worn)
        row = list->count() - 1;
    if (list->count()) {
        // Showing the worn texture must not apply it, so the signal is held back and newSelection
        // is called below for the preview alone.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(row);
    }
    exchange(false);
    newSelection();
    if (!m_tooling)
        return;
    // Without saved original coordinates that mode cannot be chosen, and Object takes its place,
    // even where the kept mapping says Original. The kept scale and offset are taken over in
    // either case.
    const bool saved = m_tooling->saveOriginal();
    enableControl("IDC_TC_ORIGINAL", saved);
    TextureCoordinateMode mode = saved ? TextureCoordinateMode::Original : TextureCoordinateMode::Object;
    if (const auto kept = m_tooling->getKeptMapping()) {
        if (kept->mode != TextureCoordinateMode::Original || saved)
            mode = kept->mode;
        m_params = kept->params;
    }
    chooseMode(mode);
    // The state that setValues compares with, and whose scale and offset doDataExchange lets pass
    // even outside the bounds.
    m_worn = {.texture = worn, .mode = mode, .params = m_params};
}

_3TextureDescriptor* _3DlgTextureTool::getSelectedTexture() const
{
    const auto* list = control<QListWidget>("IDC_TEXTURELIST");
    // A list in step with m_textures has exactly one row more, for "none". Any other count means
    // that one of the two is still being filled, and then no row can be trusted to name its
    // texture.
    if (!list->count() || size_t(list->count() - 1) != m_textures.size())
        return nullptr;
    // No current row, which Qt gives as -1, counts as the first. With two textures, row 2 is
    // "none" and gives null.
    const int row = std::max(list->currentRow(), 0);
    return size_t(row) < m_textures.size() ? m_textures[row].get() : nullptr;
}

TextureCoordinateMode _3DlgTextureTool::chosenMode() const
{
    return m_cube     ? TextureCoordinateMode::Cube
           : m_object ? TextureCoordinateMode::Object
                      : TextureCoordinateMode::Original;
}

void _3DlgTextureTool::chooseMode(TextureCoordinateMode mode)
{
    // Exactly one of the three is set, which chosenMode relies on. Scale and offset keep their
    // values while original coordinates disable their fields.
    m_original = mode == TextureCoordinateMode::Original;
    m_object = mode == TextureCoordinateMode::Object;
    m_cube = mode == TextureCoordinateMode::Cube;
    enableParams(!m_original);
    exchange(false);
}

void _3DlgTextureTool::enableParams(bool enabled)
{
    for (const char* id : Params)
        enableControl(id, enabled);
}

void _3DlgTextureTool::step(double TextureToolParams::*member, int delta)
{
    // A step that leaves the range is dropped whole and not cut to the bound: a scale of 0.1
    // stepped down would be 0 and stays 0.1, an offset of 0.9 stepped up would be 1 and stays 0.9.
    const double stepped = Yx::roundToPlaces(m_params.*member + delta * ArrowStep, ArrowPlaces);
    // The arrows stop at the bounds that Apply holds: a value that they made was typed by nobody.
    if (isScale(member) ? isDrawnScale(stepped) : isDrawnOffset(stepped))
        m_params.*member = stepped;
    exchange(false);
}

QSize _3DlgTextureTool::previewSize(QSize image, QSize frame)
{
    // A small image is not enlarged. Otherwise the longer side fills the frame and the other
    // follows in proportion: in a frame of 160 by 160, 320 by 640 becomes 80 by 160, and 640 by
    // 320 becomes 160 by 80. That the other side fits too relies on the frame being square.
    if (image.width() <= frame.width() && image.height() <= frame.height())
        return image;
    if (image.width() <= image.height())
        return {int(std::lround(double(frame.height()) / image.height() * image.width())), frame.height()};
    return {frame.width(), int(std::lround(double(frame.width()) / image.width() * image.height()))};
}

void _3DlgTextureTool::newSelection()
{
    auto* image = control<QLabel>("IDC_IMAGE");
    const _3TextureDescriptor* selected = getSelectedTexture();
    const Yx::Image* picture = selected ? selected->getImage() : nullptr;
    if (!picture || picture->isEmpty()) {
        image->clear();
        return;
    }
    const QImage shown = toQImage(*picture);
    const QSize size = previewSize(shown.size(), image->size());
    // previewSize has already kept the proportions, so the scaling takes the size as it is.
    image->setPixmap(QPixmap::fromImage(shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void _3DlgTextureTool::setValues()
{
    // Brings typed values into m_params before they are compared and applied below.
    exchange(true);
    if (!m_tooling)
        return;
    // Stays null when "none" is chosen, which takes the texture off the nodes.
    _3Texture* texture = nullptr;
    if (const _3TextureDescriptor* selected = getSelectedTexture()) {
        // The list may be older than the model, so the texture is looked up again under the lock.
        // The lock ends with this block, before the tooling applies anything.
        const Yx::AllocMain lock;
        const auto context = _3Models::context();
        const Yx::Transform* folder = context ? context->getTextureDescriptors() : nullptr;
        for (const auto& child : folder ? folder->getChildren() : Yx::ObjectList()) {
            const auto* registered = dynamicCast<_3TextureDescriptor>(child.get());
            if (registered && registered->getTexture() == selected->getTexture()) {
                texture = registered->getTexture();
                break;
            }
        }
        // A chosen texture that the model no longer has is put on nowhere.
        if (!texture)
            return;
    }
    const Use wanted{.texture = texture, .mode = chosenMode(), .params = m_params};
    // Putting on again what the nodes wear would change nothing but what the model marks as changed.
    if (wanted == m_worn)
        return;
    m_tooling->apply(texture, wanted.mode, wanted.params);
    m_worn = wanted;
    m_hasApplied = true;
}

void _3DlgTextureTool::onCancel()
{
    // This comes before the removal of unused textures: a loaded texture that the nodes still wore
    // would count as used and stay in the model.
    if (m_tooling && m_hasApplied)
        m_tooling->restore();
    m_hasApplied = false;
    if (std::exchange(m_hasLoaded, false)) {
        // The list lets go of them first; what another dialog lists or an object wears stays.
        m_textures.clear();
        if (const auto context = _3Models::context())
            context->removeUnusedTextures();
    }
    DlgWindow::onCancel();
}

void _3DlgTextureTool::apply()
{
    onSet();
}

SmartPtr<_3TextureDescriptor> _3DlgTextureTool::loadImage()
{
    // The names are shown as they stand; the patterns after them are the ones that choose the files.
    const auto file =
        Yx::chooseFile({.title = "Create Texture",
                        .filter = ImageFilesName + " (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;" + AllFilesName + " (*)",
                        .hidePatterns = true},
                       this);
    // Closing the file dialog without a choice is no failure, so nothing is said.
    if (!file)
        return nullptr;
    const String path = Yx::fromQt(*file);
    const SmartPtr<Yx::Image> image = Yx::ImageIO::loadImage(path.path());
    if (!image) {
        Yx::SyncMessageBoxUserInform(loadString(StringId::CouldNotLoadImage) + " " +
                                     String::fromPath(path.path().filename()) + " " +
                                     String(Yx::ImageIO::whyNoPicture(path.path())) + ".");
        return nullptr;
    }
    const auto texture = make<_3Texture>();
    texture->setImage(image.get(), 0);
    auto descriptor = make<_3TextureDescriptor>();
    descriptor->setName(textureNameFromPath(path));
    descriptor->setTexture(texture, image);
    return descriptor;
}

void _3DlgTextureTool::loadTexture()
{
    const auto loaded = loadImage();
    // Nothing is registered unless name, texture and image are all there.
    if (!loaded || loaded->getName().isEmpty() || !loaded->getTexture() || !loaded->getImage())
        return;
    int index = -1;
    {
        const Yx::AllocMain lock;
        const auto context = _3Models::context();
        _3TextureDescriptor* registered =
            context ? context->addTexture(loaded->getName(), loaded->getTexture(), loaded->getImage()) : nullptr;
        if (!registered)
            return;
        // Set as soon as the model has the texture, so that Cancel cleans up whatever happens to
        // the list afterwards.
        m_hasLoaded = true;
        // Made from the descriptor that the model returned, as getValues does, so that the entry
        // has the name and texture registered there.
        const auto copy = Yx::duplicateOf(*registered, CreateType::Shared);
        index = addString(Yx::toQt(copy->getName()));
        if (index < 0)
            return;
        m_textures.push_back(copy);
    }
    auto* list = control<QListWidget>("IDC_TEXTURELIST");
    {
        // Without this the row change would already preview and apply the texture, and the two
        // calls below would do it a second time.
        const QSignalBlocker quiet(list);
        list->setCurrentRow(index);
    }
    newSelection();
    apply();
}

} // namespace Yx3d
