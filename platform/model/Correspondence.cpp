/*
 * Stores correspondences as lists of partner UUIDs, one custom attribute per type, and colours
 * pairs by their global distance. Adding writes both partners under AllocMain; extracting resolves
 * the UUIDs through the root, so partners no longer found there drop out.
 */
#include "model/Correspondence.h"

#include "model/AllocMain.h"
#include "model/RootObject.h"

namespace Yx {
namespace {

using UuidTexts = std::vector<String>;

String attributeName(CorrespondenceType type)
{
    // The enumerator's number is part of the stored name: Found gives "Correspondences7".
    // Renumbering the enum would lose touch with saved attributes.
    return String::printf("Correspondences%d", int(type));
}

UuidTexts partnersOf(const Object& object, CorrespondenceType type)
{
    return getAttrValueOrDefault(object.findAttribute<UuidTexts>(attributeName(type)));
}

void addPartner(Object& object, const Object& partner, CorrespondenceType type)
{
    // A repeated partner is appended again; extractCorrespondingObjects drops the duplicates.
    UuidTexts partners = partnersOf(object, type);
    partners.push_back(partner.getUuid().toString());
    object.addAttribute(attributeName(type), make<Attr<UuidTexts>>(partners));
    object.markModified();
}

Vec3d<double> globalPosition(const Object& object)
{
    const auto* placed = dynamicCast<Object2d>(&object);
    // An Object2d is measured at its position, anything else at the origin of its own frame.
    return object.calcTrafoTo(nullptr).transformPoint(placed ? placed->get(Object2d::Position) : Vec3d<double>());
}

} // namespace

void CorrespondenceObjectInterface::addCorrespondence(Object& partner, CorrespondenceType type)
{
    const AllocMain lock;
    addPartner(m_object, partner, type);
    addPartner(partner, m_object, type);
}

ObjectList
CorrespondenceObjectInterface::extractCorrespondingObjects(std::initializer_list<CorrespondenceType> types) const
{
    const AllocMain lock;
    RootObject* root = m_object.findRoot();
    ObjectList partners;
    for (const CorrespondenceType type : types) {
        for (const String& uuid : partnersOf(m_object, type)) {
            const auto partner = root ? root->findObject(Uuid::fromString(uuid)) : nullptr;
            if (partner && std::ranges::count(partners, partner.get(), &SmartPtr<Object>::get) == 0)
                partners.push_back(partner);
        }
    }
    return partners;
}

Vec3f CTNormalColoringStrategy::getCorrespondenceColor(const Object& first, const Object& second) const
{
    // With a maximum of 0.1, a distance of 0.025 gives share 0.25 and colour (0.5, 1, 0); 0.05
    // gives yellow (1, 1, 0). Longer distances are clamped to red.
    const auto share = float(std::min(1.0, getCorrespondenceDistance(first, second) / m_maxValidDist));
    return {std::min(1.0f, 2 * share), std::min(1.0f, 2 - 2 * share), 0};
}

double CTNormalColoringStrategy::getCorrespondenceDistance(const Object& first, const Object& second) const
{
    return (globalPosition(first) - globalPosition(second)).length();
}

} // namespace Yx
