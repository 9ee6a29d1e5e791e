// The labels that tell the figures of a measurement.

#include "model/AllocMain.h"
#include "model/LengthConverter.h"
#include "view3d/Strings.h"
#include "view3d/annotation/_3MeasureObject.h"
#include "view3d/shapes/_3LabelObject.h"

namespace Yx3d {
namespace {

using Yx::MeasureState;

Vec3f midpointOf(const Vec3f& a, const Vec3f& b)
{
    return (a + b) * 0.5f;
}

/// "Distance = 1.234m", "Distance = Invalid" or "Distance ... Loading".
String getGenericDistanceText(const String& prefix, double value, MeasureState state,
                              const Yx::LengthConverterOnUsage& converter)
{
    if (state == MeasureState::Invalid)
        return prefix + " = " + loadString(StringId::MeasureInvalid);
    if (state == MeasureState::Loading)
        return prefix + " ... " + loadString(StringId::MeasureLoading);
    return prefix + " = " + converter.format(value, 3) + converter.getUnitAbbrev(false);
}

/// "d1 = ..." for the first segment.
String getSegmentDistanceText(size_t index, double value, MeasureState state,
                              const Yx::LengthConverterOnUsage& converter)
{
    return getGenericDistanceText(String::printf("d%zu", index + 1), value, state, converter);
}

} // namespace

// The new label joins the children of this node, and the caller must keep the pointer, since
// removal needs it. The caption set here lasts only until the caller puts in the figure, in the
// same frame.
SmartPtr<_3LabelObject> _3MeasureObject::createLabel(const String& name)
{
    auto label = make<_3LabelObject>();
    label->setVisible(true);
    label->setLayer(Yx::ObjName::Labels);
    label->setName(name);
    label->setCaption(loadString(StringId::MeasureDistance) + " = N/A");
    label->setAlpha(ALPHA_LABEL);
    label->setColorTextBoth(COLOR_LABEL_TEXT);
    label->setColorBackground(COLOR_LABEL_BACKGROUND);
    label->setColorBackgroundHighlighted(COLOR_LABEL_BACKGROUND_SELECTED);
    label->setColorBorder(COLOR_LABEL_BORDER);
    label->setColorShadow(COLOR_LABEL_SHADOW);
    label->setColorTail(COLOR_LABEL_TAIL);
    label->setSpotRadii(RADIUS_LABEL_SPOT_OUTLINE, RADIUS_LABEL_SPOT_FILL);
    label->setWithBorder(false);
    label->setWithShadow(true);
    label->setWithSpot(false);
    const Yx::AllocMain lock;
    addChild(label);
    return label;
}

// Empties the member that is passed in, which tells the next frame that needs the label to make a
// new one. An empty pointer returns before the lock, so this can run every frame for a label that
// is not shown.
void _3MeasureObject::removeLabel(SmartPtr<_3LabelObject>& label)
{
    if (!label)
        return;
    const Yx::AllocMain lock;
    rmChild(label);
    label.reset();
}

void _3MeasureObject::removeAllSegmentLabels()
{
    const Yx::AllocMain lock;
    for (auto& label : m_segmentLabels)
        rmChild(label);
    m_segmentLabels.clear();
}

void _3MeasureObject::removeAllLabels()
{
    removeLabel(m_mainLabel);
    removeLabel(m_horizontalLabel);
    removeLabel(m_verticalLabel);
    removeAllSegmentLabels();
}

void _3MeasureObject::displayMainLabels(const Geometry& geometry, const Yx::LengthConverterOnUsage& converter,
                                        bool allPointsValid)
{
    const auto measurement = getMeasurement();
    if (!measurement)
        return;
    Yx::MeasurementDistances parts;
    double overall = 0;
    MeasureState worst = MeasureState::Valid, firstLast = MeasureState::Valid;
    {
        // One lock for all four, so that figures and states belong together. The label work below
        // runs outside it and locks for itself where children change.
        const Yx::AllocMain lock;
        parts = measurement->getGlobalMeasurementDistances();
        // Figured now, and not read from the stored attribute, so that it follows objects that have moved.
        overall = measurement->getOverallDistance();
        worst = measurement->getWorstSegmentState();
        firstLast = measurement->getFirstLastSegmentState();
    }
    // With all points valid the plain colour wins whatever the state, though the caption still
    // follows the state.
    const auto textColor = [&](MeasureState state) {
        return allPointsValid ? COLOR_LABEL_TEXT : getTextColorByState(state);
    };

    if (geometry.showMain) {
        if (!m_mainLabel)
            m_mainLabel = createLabel("OverallLabel");
        m_mainLabel->setColorTextBoth(textColor(worst));
        // Three points give four entries in segments: the overall figure then goes to the last
        // point, as the middle of each segment carries its own label. Both ways index without a
        // check, so showMain needs at least one whole segment.
        const bool oneDistance = geometry.segments.size() == 2 || geometry.toObject;
        const Vec3f position =
            oneDistance ? midpointOf(geometry.segments[0], geometry.segments[1]) : geometry.segments.back();
        m_mainLabel->setGlobalPosition(position);
        m_mainLabel->setCaption(getGenericDistanceText(
            loadString(oneDistance ? StringId::MeasureDistance : StringId::MeasureOverall), overall, worst, converter));
    } else {
        removeLabel(m_mainLabel);
    }

    // Zero hides the parts only when both are exactly 0. With 0 horizontal and 2 vertical, both
    // labels stay if their flags are set, and the horizontal one reads 0.
    const bool bothZero = parts.horizontal == 0 && parts.vertical == 0;
    const auto showPart = [&](SmartPtr<_3LabelObject>& label, bool shown, const char* name, StringId prefix,
                              double value, const std::vector<Vec3f>& axis) {
        if (!shown || bothZero) {
            removeLabel(label);
            return;
        }
        if (!label)
            label = createLabel(name);
        // The parts go by firstLast and the main label by worst, so in one frame the main label
        // may read Invalid while the parts still show figures.
        label->setColorTextBoth(textColor(firstLast));
        label->setCaption(getGenericDistanceText(loadString(prefix), value, firstLast, converter));
        if (axis.size() >= 2)
            label->setGlobalPosition(midpointOf(axis[0], axis[1]));
    };
    showPart(m_horizontalLabel, geometry.showHorizontal, "HorizontalLabel", StringId::MeasureHorizontal,
             parts.horizontal, geometry.horizontalAxis);
    showPart(m_verticalLabel, geometry.showVertical, "VerticalLabel", StringId::MeasureVertical, parts.vertical,
             geometry.verticalAxis);
}

void _3MeasureObject::displaySegmentLabels(const Geometry& geometry, const Yx::LengthConverterOnUsage& converter,
                                           const std::vector<MeasureState>& segmentStates)
{
    if (geometry.toObject)
        return;
    const size_t segments = geometry.segments.size() / 2;
    // One segment needs no label of its own; those left from a longer line go here.
    if (segments < 2) {
        removeAllSegmentLabels();
        return;
    }
    const auto measurement = getMeasurement();
    if (!measurement)
        return;
    std::vector<double> distances;
    {
        const Yx::AllocMain lock;
        distances = measurement->getSegmentDistances();
    }
    // A changed count rebuilds them all, so that label i belongs to segment i and the loop below
    // can index freely: from three segments to four, three labels go and DistanceLabel0 to
    // DistanceLabel3 are made. With the same count they are reused.
    if (m_segmentLabels.size() != segments) {
        removeAllSegmentLabels();
        for (size_t i = 0; i < segments; ++i)
            m_segmentLabels.push_back(createLabel(String::printf("DistanceLabel%zu", i)));
    }
    for (size_t i = 0; i < segments; ++i) {
        // States come from draw3d and distances from the read above, each under its own lock, so
        // either list can be shorter than the lines of this frame. A missing state counts as
        // valid, a missing distance as 0.
        const MeasureState state = i < segmentStates.size() ? segmentStates[i] : MeasureState::Valid;
        _3LabelObject& label = *m_segmentLabels[i];
        label.setColorTextBoth(getTextColorByState(state));
        const double distance = i < distances.size() ? distances[i] : 0;
        label.setCaption(getSegmentDistanceText(i, distance, state, converter));
        label.setGlobalPosition(midpointOf(geometry.segments[2 * i], geometry.segments[2 * i + 1]));
    }
}

} // namespace Yx3d
