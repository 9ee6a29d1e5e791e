#include "VRML/VRMLGeometries.h"
#include "VRML/VRMLGroups.h"
#include "VRML/VRMLParser.h"
#include "VRML/VRMLShapes.h"
#include "VRML/VRMLTextures.h"
#include "view3d/material/_3Material.h"

#include <gmock/gmock.h>

#include <sstream>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// A reader with the standard node types that has parsed `text`.
struct Parsed {
    explicit Parsed(const std::string& text)
    {
        parser.createStandardPrototypes();
        std::istringstream in(text);
        parser.scanStream(in, 0);
    }

    Result code() const { return parser.getException() ? parser.getException()->getCode() : Result::Ok; }
    String detail() const { return parser.getException() ? parser.getException()->getInfo2() : String(); }
    VRMLNode* root(int index = 0) const { return parser.getRootNode(index); }
    template <class T>
    T* geometry(int index = 0) const
    {
        auto* shape = dynamicCast<VRMLShape>(root(index));
        return shape ? dynamicCast<T>(shape->getField(VRMLShape::Geometry)) : nullptr;
    }

    VRMLParser parser;
};

const std::string Header = "#VRML V2.0 utf8\n";

TEST(VrmlParser, ValuesAreScannedByTheFieldsType)
{
    const Parsed parsed(Header + R"(
Shape {
  appearance Appearance {
    material Material { diffuseColor 1, 0, # red
                                     0 }
    texture ImageTexture { url "a\"b" repeatS false repeatT TRUE }
  }
  geometry IndexedFaceSet { coordIndex [ 0x 1 0x1F, -1 ] ccw fAlSe coordIndex 7 }
}
)");
    ASSERT_EQ(parsed.code(), Result::Ok) << parsed.detail();
    auto* faces = parsed.geometry<VRMLIndexedFaceSet>();
    ASSERT_TRUE(faces);
    // A list given twice holds both.
    EXPECT_THAT(faces->get(VRMLIndexedFaceSet::CoordIndex), ElementsAre(0, 1, 31, -1, 7));
    EXPECT_FALSE(faces->get(VRMLIndexedFaceSet::Ccw));
    auto* appearance = dynamicCast<VRMLAppearance>(parsed.root()->getField(VRMLShape::Appearance));
    auto* texture = dynamicCast<VRMLImageTexture>(appearance->getField(VRMLAppearance::Texture));
    EXPECT_EQ(texture->get(VRMLImageTexture::Url), String("a\\\"b"));
    EXPECT_FALSE(texture->get(VRMLTexture::RepeatS));
    EXPECT_TRUE(texture->get(VRMLTexture::RepeatT));
    auto* material = dynamicCast<VRMLMaterial>(appearance->getField(VRMLAppearance::Material));
    EXPECT_EQ(material->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0));
}

TEST(VrmlParser, ABracketedListStandsForOneString)
{
    const std::vector<std::pair<std::string, String>> cases = {
        {R"([ "a.png" "b.png" ])", "a.png"},
        {"[ ]", ""},
        {"plain.png", "plain.png"},
    };
    for (const auto& [written, url] : cases) {
        const Parsed parsed(Header + "Shape { appearance Appearance { texture ImageTexture { url " + written +
                            " } } }");
        ASSERT_EQ(parsed.code(), Result::Ok) << written << ": " << parsed.detail();
        auto* appearance = dynamicCast<VRMLAppearance>(parsed.root()->getField(VRMLShape::Appearance));
        EXPECT_EQ(
            dynamicCast<VRMLImageTexture>(appearance->getField(VRMLAppearance::Texture))->get(VRMLImageTexture::Url),
            url);
    }
}

TEST(VrmlParser, ErrorsNameTheirCause)
{
    const std::vector<std::tuple<std::string, Result, std::string>> cases = {
        {Header + "Shape { geometry Sphere { radius 1. } }", Result::SyntaxError, "syntax error in line number 2"},
        {Header + "Shape { geometry Box { size 1 2 } }", Result::SyntaxError, "syntax error"},
        {Header + "Group { children [ Group { } ] ] }", Result::SyntaxError, "syntax error"},
        {Header + "PROTO P [ ] { Group { } ROUTE a.b TO c.d }", Result::SyntaxError, "syntax error"},
        {Header + "PROTO Q [ ] { }", Result::ProtoWithoutBody, "Q"},
        {Header + "DEF A Group { children [ Group { children USE A } ] }", Result::UndefinedName, "A"},
        {"#VRML V1.0 ascii\r\nSeparator { }", Result::WrongHeader, "#VRML V1.0 ascii\r"},
        {"   #VRML V2.0 utf8\nGroup { }", Result::Ok, ""},
        {Header + "Shape { appearance Appearance { texture ImageTexture { url \"" + std::string(9000, 'x') + "\" } } }",
         Result::WrongKind, "token too large, exceeds YYLMAX"},
    };
    for (const auto& [text, code, detail] : cases) {
        const Parsed parsed(text);
        EXPECT_EQ(parsed.code(), code) << text;
        EXPECT_THAT(parsed.detail().utf8(), HasSubstr(detail)) << text;
    }
}

TEST(VrmlParser, UnknownNodesAndTheirBodiesAreSkipped)
{
    const Parsed parsed(Header + R"(
DEF L PointLight { location 0 0 1 }
Group {
  children [
    Viewpoint { description "a view" orientation 0 0 1 0 }
    Unknown { }
    Script { url "javascript: function f() { }" eventIn SFBool go }
    Shape { geometry Box { } }
  ]
}
ROUTE A.b TO C.d
transform { }
)");
    ASSERT_EQ(parsed.code(), Result::Ok) << parsed.detail();
    ASSERT_EQ(parsed.parser.getNumRoots(), 1);
    auto* group = dynamicCast<VRMLGroup>(parsed.root());
    ASSERT_EQ(group->getNumChildren(), 1);
    EXPECT_TRUE(isA<VRMLShape>(group->getChild(0)));
    EXPECT_EQ(parsed.parser.lookupUsedNode("L"), nullptr);
}

TEST(VrmlNodes, TokensFollowTheirTables)
{
    const auto texture = make<VRMLImageTexture>();
    EXPECT_EQ(texture->getAttrToken("repeatS"), 1u);
    EXPECT_EQ(texture->getAttrToken("URL"), 3u);
    EXPECT_EQ(texture->getAttrName(2), String("repeatt"));
    EXPECT_EQ(texture->getLastHardCodedAttrToken(), 3u);
    EXPECT_EQ(texture->getLastHardCodedFieldToken(), Yx::NoToken);
    const auto appearance = make<VRMLAppearance>();
    EXPECT_EQ(appearance->getFieldToken("textureTransform"), 2u);
    EXPECT_EQ(appearance->getFieldToken(""), Yx::NoToken);
    EXPECT_EQ(make<VRMLIndexedFaceSet>()->getLastHardCodedAttrToken(), 10u);
    EXPECT_TRUE(checkCreateField<VRMLBox>("VRMLBox"));
    EXPECT_FALSE(checkCreateField<VRMLBox>("Box"));
    EXPECT_FALSE(checkCreateField<VRMLBox>("vrmlbox"));

    // A copy of a changed Box keeps the change, one made without a source does not.
    const auto box = make<VRMLBox>();
    box->set(VRMLBox::Size, {1, 2, 3});
    EXPECT_EQ(duplicateOf(*box)->get(VRMLBox::Size), Vec3f(1, 2, 3));
    EXPECT_EQ(duplicateOf(*box, CreateType::NoSource)->get(VRMLBox::Size), Vec3f(2, 2, 2));
}

TEST(VrmlParser, PrototypesAreCopiedAndUsedNodesShared)
{
    const Parsed parsed(Header + R"(
PROTO Wheel [ field SFFloat size 1 ] { Transform { children [ Shape { geometry Cylinder { } } ] } }
DEF Body Shape { geometry Box { } }
Collision { proxy Shape { geometry Sphere { } } children [ Wheel { } Wheel { } USE Body ] }
)");
    ASSERT_EQ(parsed.code(), Result::Ok) << parsed.detail();
    ASSERT_EQ(parsed.parser.getNumRoots(), 2);
    auto* collision = dynamicCast<VRMLCollision>(parsed.root(1));
    ASSERT_TRUE(collision);
    ASSERT_EQ(collision->getNumChildren(), 5);
    EXPECT_FALSE(collision->getChild(0));
    EXPECT_TRUE(isA<VRMLShape>(collision->getChild(1)));
    auto* first = dynamicCast<VRMLTransform>(collision->getChild(2));
    auto* second = dynamicCast<VRMLTransform>(collision->getChild(3));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getName(), String("Wheel"));
    EXPECT_EQ(first->getNumChildren(), 1);
    EXPECT_NE(first->getChild(0), second->getChild(0));
    EXPECT_EQ(collision->getChild(4), parsed.root(0));
}

} // namespace
} // namespace Yx3d
