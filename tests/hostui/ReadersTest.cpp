#include "Readers.h"
#include "model/DataManager.h"
#include "support/ViewFixture.h"

#include <gmock/gmock.h>

namespace Yx3d {
namespace {

using testing::HasSubstr;

/// A reader that a newcomer adds: a row in the data manager and nothing else.
class OffReader : public Yx::DataHandler {
public:
    OffReader() : DataHandler("off", {"off"}) {}
    SmartPtr<DataHandler> duplicate() const override { return make<OffReader>(); }
    Result load(const String&) override { return Result::Ok; }
    Result addToTree(Yx::RootObject&, SmartPtr<Yx::Object>&) override { return Result::Ok; }
};

using HostReaders = ModelTest;

TEST_F(HostReaders, TheHostOpensNamesAndOffersWhatTheRegisteredReadersTake)
{
    EXPECT_EQ(Host::readableExtensions(), ".ptx, .ply, .obj, .wrl, .vrml, .wrl.gz and .Yxmod");
    EXPECT_EQ(Host::kindOf("a/B.WRL.GZ"), Host::FileKind::Mesh);
    EXPECT_EQ(Host::kindOf("b.gz"), Host::FileKind::Unknown);
    EXPECT_EQ(Host::kindOf("scan.PTX"), Host::FileKind::Scan);
    EXPECT_EQ(Host::kindOf("m.yxmod"), Host::FileKind::Model);
    EXPECT_EQ(Host::kindOf("x.off"), Host::FileKind::Unknown);

    const auto reader = make<OffReader>();
    Yx::DataManager::the().registerHandler(reader);
    EXPECT_EQ(Host::kindOf("x.off"), Host::FileKind::Mesh);
    EXPECT_THAT(Host::readableExtensions(), HasSubstr(".off and .Yxmod"));
    EXPECT_THAT(Host::readablePatterns(), HasSubstr("*.wrl.gz *.off *.Yxmod"));
    Yx::DataManager::the().unregisterHandler(reader);
    EXPECT_EQ(Host::kindOf("x.off"), Host::FileKind::Unknown);
}

} // namespace
} // namespace Yx3d
