/*
 * Maps layer names to ids and back, and keeps what a view shows of each layer. Standard layers
 * take their ids from ObjName and need no lock; an added layer's id is FirstCustomId plus its
 * place in m_customLayers, so that list may only grow at its end. VisibilityManager stores just
 * the exceptions to its defaults, in two sets of layer ids under m_layerLock.
 */
#include "model/Visibility.h"

#include "model/Object.h"

namespace Yx {
namespace {

void include(std::set<int>& layers, int layer, bool included)
{
    if (included)
        layers.insert(layer);
    else
        layers.erase(layer);
}

/// The layers that every model has, in the order of their ids.
constexpr ObjName StandardLayers[] = {
    ObjName::Workspace,     ObjName::References,   ObjName::Measurements,      ObjName::Models,  ObjName::Maps,
    ObjName::Labels,        ObjName::SurveyPoints, ObjName::ProjectPointCloud, ObjName::Grids,   ObjName::Documentation,
    ObjName::ClippingBoxes, ObjName::Viewpoints,   ObjName::LayoutPlans,       ObjName::Surfaces};

} // namespace

int LayerManager::getID(const String& name) const
{
    // Standard names are tried first, so an added layer cannot hide one.
    if (const ObjName standard = ObjNames::token(name); standard != ObjName::None)
        return getID(standard);
    std::scoped_lock lock(m_mutex);
    const auto entry = std::ranges::find(m_customLayers, name);
    // The third added layer has index 2 and so the id 1002.
    return entry == m_customLayers.end() ? NoLayer : FirstCustomId + static_cast<int>(entry - m_customLayers.begin());
}

int LayerManager::addLayer(const String& name)
{
    if (ObjNames::token(name) == ObjName::None) {
        std::scoped_lock lock(m_mutex);
        if (std::ranges::find(m_customLayers, name) == m_customLayers.end())
            m_customLayers.push_back(name);
    }
    // The lock above has ended by now; getID takes the same mutex, which is not recursive.
    return getID(name);
}

std::vector<String> LayerManager::getCustomLayers() const
{
    std::scoped_lock lock(m_mutex);
    return m_customLayers;
}

String LayerManager::getName(int id) const
{
    if (id >= FirstCustomId) {
        std::scoped_lock lock(m_mutex);
        const size_t index = size_t(id - FirstCustomId);
        return index < m_customLayers.size() ? m_customLayers[index] : String();
    }
    if (id < 0 || id >= FirstCustomId)
        return {};
    const String& name = ObjNames::key(ObjName(id));
    // The name counts only if it leads back to the same id; otherwise the id is treated as
    // unknown.
    return ObjNames::token(name) == ObjName(id) ? name : String();
}

std::vector<int> LayerManager::getLayerIds() const
{
    std::vector<int> ids;
    for (const ObjName standard : StandardLayers)
        ids.push_back(getID(standard));
    std::scoped_lock lock(m_mutex);
    for (size_t index = 0; index < m_customLayers.size(); ++index)
        ids.push_back(FirstCustomId + int(index));
    return ids;
}

int LayerManager::getActiveLayer() const
{
    std::scoped_lock lock(m_mutex);
    return m_activeLayer;
}

bool LayerManager::setActiveLayer(int id)
{
    // getName locks m_mutex itself, so it must run before the lock below. Layers are never
    // removed, so the id stays valid in between.
    if (getName(id).isEmpty())
        return false;
    std::scoped_lock lock(m_mutex);
    m_activeLayer = id;
    return true;
}

SmartPtr<VisibilityManager> VisibilityManager::duplicate() const
{
    auto copy = make<VisibilityManager>(m_type);
    copy->m_switches = m_switches.load();
    copy->setMinDist(m_minDist);
    copy->setMaxDist(m_maxDist);
    copy->setDocObjectMaxDist(m_docObjectMaxDist);
    // Only the source is locked, as nobody else can reach the copy yet.
    std::scoped_lock lock(m_layerLock);
    copy->m_hiddenLayers = m_hiddenLayers;
    copy->m_namedLayers = m_namedLayers;
    return copy;
}

bool VisibilityManager::getVisibility(int layer) const
{
    std::scoped_lock lock(m_layerLock);
    // The set holds the hidden layers, so an id that was never set counts as visible.
    // m_namedLayers works the other way round.
    return !m_hiddenLayers.contains(layer);
}

void VisibilityManager::setVisibility(int layer, bool visible)
{
    std::scoped_lock lock(m_layerLock);
    include(m_hiddenLayers, layer, !visible);
}

bool VisibilityManager::getNameVisibility(int layer) const
{
    std::scoped_lock lock(m_layerLock);
    return m_namedLayers.contains(layer);
}

void VisibilityManager::setNameVisibility(int layer, bool visible)
{
    std::scoped_lock lock(m_layerLock);
    include(m_namedLayers, layer, visible);
}

} // namespace Yx
