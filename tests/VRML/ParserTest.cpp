/*
 * Feeds short VRML texts to the reader and checks the nodes, values and errors that come out.
 * Parsed runs the full parser with the standard node types and gives access to the resulting tree;
 * Recording stops one step earlier and collects the raw text that the scanner passes on for each
 * field value. Number forms are checked through both, so a failure in only one of them tells
 * scanning from conversion. Further tests cover skipped nodes, the token tables of the node
 * classes, and which nodes are copied or shared.
 */
#include "VRML/VRMLGeometries.h"
#include "VRML/VRMLGroups.h"
#include "VRML/VRMLParser.h"
#include "VRML/VRMLShapes.h"
#include "VRML/VRMLTextures.h"
#include "model/ValueText.h"
#include "view3d/material/_3Material.h"

#include <gmock/gmock.h>

#include <climits>
#include <optional>

#include <sstream>

namespace Yx3d {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// A reader with the standard node types that has parsed `text`.
struct Parsed {
    explicit Parsed(const std::string& text)
    {
        // The node types have to be registered before the scan, because a node of unknown type is
        // skipped with its body and would leave no root.
        parser.createStandardPrototypes();
        std::istringstream in(text);
        parser.scanStream(in, 0);
    }

    // A parser that holds no exception counts as Ok, so tests can compare codes without a null
    // check.
    Result code() const { return parser.getException() ? parser.getException()->getCode() : Result::Ok; }
    String detail() const { return parser.getException() ? parser.getException()->getInfo2() : String(); }
    VRMLNode* root(int index = 0) const { return parser.getRootNode(index); }
    template <class T>
    T* geometry(int index = 0) const
    {
        // Gives null both when the root is not a Shape and when its geometry is of another type
        // than T.
        auto* shape = dynamicCast<VRMLShape>(root(index));
        return shape ? dynamicCast<T>(shape->getField(VRMLShape::Geometry)) : nullptr;
    }

    VRMLParser parser;
};

const std::string Header = "#VRML V2.0 utf8\n";

TEST(VrmlParser, ValuesAreScannedByTheFieldsType)
{
    // Commas count as blanks and a # comment runs to the end of its line, even in the middle of a
    // colour. Keywords such as fAlSe are read in any case, and 0x with no digit after it yields 0.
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
    // The escape is kept as written: the stored text still has the backslash before the quote.
    EXPECT_EQ(texture->get(VRMLImageTexture::Url), String("a\\\"b"));
    EXPECT_FALSE(texture->get(VRMLTexture::RepeatS));
    EXPECT_TRUE(texture->get(VRMLTexture::RepeatT));
    auto* material = dynamicCast<VRMLMaterial>(appearance->getField(VRMLAppearance::Material));
    EXPECT_EQ(material->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0));
}

TEST(VrmlParser, ABracketedListStandsForOneString)
{
    // Of two strings in brackets the first is taken, and a word without quotes passes as a string.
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
    // The detail is matched as a part of the message. USE A inside the body of A is undefined,
    // since the name is not yet known while its node is still open. Blanks before the header are
    // accepted, and a carriage return stays in the reported header line.
    const std::vector<std::tuple<std::string, Result, std::string>> cases = {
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

/// What the scanner hands on of the values of a PROTO's declared fields, which name every type of field.
struct Recording : VRMLParseSkel {
    // The scan calls addFieldValue while this constructor runs. That reaches the override below,
    // because the object already has its own type here, and texts is constructed before the body
    // starts.
    explicit Recording(const std::string& text)
    {
        std::istringstream in(text);
        scanStream(in, 0);
    }
    // The text is copied into a string at once, so nothing here depends on how long the scanner
    // keeps its buffer.
    void addFieldValue(const char* text) override { texts.emplace_back(text); }
    std::string detail() const { return exception ? exception->getInfo2().utf8() : std::string(); }

    std::vector<std::string> texts;
};

/// Each number form that a VRML file may write: a point with no digit after it or none before it, a sign, an exponent,
/// a negative zero; hexadecimal for integers, with a sign too.
struct NumberForm {
    std::string written;
    double value;
};
const NumberForm FloatForms[] = {{"3.", 3},    {".5", 0.5},    {"+.5e-3", 0.0005}, {"1e5", 1e5},
                                 {"-0", -0.0}, {"1.E+2", 100}, {"-2.50", -2.5},    {"7", 7}};
const NumberForm IntForms[] = {{"0x1F", 31}, {"-0x1F", -31}, {"+0x1f", 31}, {"0X0", 0},
                               {"-0", 0},    {"+12", 12},    {"-7", -7}};

// The count is taken to be at least 1; the word appears once even for 0. With "7" and 3 the result
// is "7 7 7".
std::string repeated(const std::string& word, int count)
{
    std::string text = word;
    for (int i = 1; i < count; ++i)
        text += " " + word;
    return text;
}

TEST(VrmlScanner, EveryNumberFormIsOneValueOfEveryFieldType)
{
    struct FieldType {
        std::string name;
        int numbers; ///< Of one value.
        // A list type is written with two values in brackets, a single type with one value and no
        // brackets.
        bool list;
    };
    const FieldType floatTypes[] = {{"SFFloat", 1, false}, {"SFTime", 1, false},  {"SFVec2f", 2, false},
                                    {"SFVec3f", 3, false}, {"SFColor", 3, false}, {"SFRotation", 4, false},
                                    {"MFFloat", 1, true},  {"MFTime", 1, true},   {"MFVec2f", 2, true},
                                    {"MFVec3f", 3, true},  {"MFColor", 3, true},  {"MFRotation", 4, true}};
    const FieldType intTypes[] = {{"SFInt32", 1, false}, {"MFInt32", 1, true}};
    const auto check = [](const FieldType& type, const NumberForm& form) {
        // For SFVec2f and ".5" this is ".5 .5": the scanner hands on all numbers of one value as
        // one text.
        const std::string value = repeated(form.written, type.numbers);
        const std::string written = type.list ? "[ " + value + ", " + value + " ]" : value;
        // The body is needed, because a PROTO with an empty one is an error of its own.
        const Recording scanned(Header + "PROTO P [ field " + type.name + " f " + written + " ] { Group { } }\n");
        const std::string row = type.name + " " + written;
        EXPECT_FALSE(scanned.getException()) << row << ": " << scanned.detail();
        // The numbers must arrive as written, not converted, and the comma between two list values
        // must not appear in either text.
        EXPECT_EQ(scanned.texts, std::vector<std::string>(type.list ? 2 : 1, value)) << row;
    };
    for (const NumberForm& form : FloatForms) {
        for (const FieldType& type : floatTypes)
            check(type, form);
    }
    for (const NumberForm& form : IntForms) {
        for (const FieldType& type : intTypes)
            check(type, form);
        // None of the forms has the value 1, so a conversion that left the variable untouched
        // would not pass.
        int number = 1;
        EXPECT_TRUE(Yx::fromText(std::string_view(form.written), number)) << form.written;
        EXPECT_EQ(number, int(form.value)) << form.written;
    }
    // An image's size and its pixels are integers; a pixel that starts with a minus ends the image.
    const Recording image(Header + "PROTO P [ field SFImage f 0x1 +1 1 0x1F ] { Group { } }\n");
    EXPECT_FALSE(image.getException()) << image.detail();
    // The width, height and component count come as one text, and each pixel as a text of its own;
    // 1 by 1 leaves one pixel.
    EXPECT_EQ(image.texts, (std::vector<std::string>{"0x1 +1 1", "0x1F"}));
}

// The numbers of every type of field that the nodes keep, read to their values.
TEST(VrmlParser, EveryNumberFormIsReadToItsValue)
{
    for (const NumberForm& form : FloatForms) {
        const std::string f = form.written;
        const std::string three = repeated(f, 3);
        // One document puts the same number into fields of one to four components on nested nodes,
        // so each form needs a single parse.
        const Parsed parsed(Header + "Transform { rotation " + repeated(f, 4) + " translation " + three + R"(
  children Shape {
    appearance Appearance {
      material Material { diffuseColor )" +
                            three + R"( }
      textureTransform TextureTransform { scale )" +
                            repeated(f, 2) + " rotation " + f + R"( }
    }
    geometry IndexedFaceSet {
      coord Coordinate { point [ )" +
                            three + ", " + three + R"( ] }
      color Color { color )" +
                            three + R"( }
      texCoord TextureCoordinate { point [ )" +
                            repeated(f, 2) + R"( ] }
      creaseAngle )" + f + R"(
    }
  }
}
)");
        ASSERT_EQ(parsed.code(), Result::Ok) << f << ": " << parsed.detail();
        // The vector fields hold floats, so the expected value is rounded in the same way before
        // the comparison.
        const auto v = float(form.value);
        auto* transform = dynamicCast<VRMLTransform>(parsed.root());
        EXPECT_EQ(transform->get(VRMLTransform::Rotation), Vec4f(v, v, v, v)) << f;
        EXPECT_EQ(transform->get(VRMLTransform::Translation), Vec3f(v, v, v)) << f;
        auto* shape = dynamicCast<VRMLShape>(transform->getChild(0));
        auto* appearance = dynamicCast<VRMLAppearance>(shape->getField(VRMLShape::Appearance));
        auto* material = dynamicCast<VRMLMaterial>(appearance->getField(VRMLAppearance::Material));
        // Colours are not clamped to the range 0 to 1: 1e5 and -2.5 must come back unchanged.
        EXPECT_EQ(material->getMaterial()->getDiffuseColor(), Vec3f(v, v, v)) << f;
        auto* placing = dynamicCast<VRMLTextureTransform>(appearance->getField(VRMLAppearance::TextureTransform));
        EXPECT_EQ(placing->get(VRMLTextureTransform::Scale), Vec2f(v, v)) << f;
        // A single number is compared as a double. 0.0005 has no exact float, so a detour through
        // float would change it and fail here.
        EXPECT_EQ(placing->get(VRMLTextureTransform::Rotation), form.value) << f;
        auto* faces = dynamicCast<VRMLIndexedFaceSet>(shape->getField(VRMLShape::Geometry));
        EXPECT_EQ(faces->get(VRMLIndexedFaceSet::CreaseAngle), form.value) << f;
        auto* coord = dynamicCast<VRMLCoord>(faces->getField(VRMLIndexedFaceSet::Coord));
        // The point was written twice with a comma between, which must give two points and not one
        // of six numbers.
        EXPECT_EQ(coord->get(VRMLCoord::Point), std::vector<Vec3f>(2, Vec3f(v, v, v))) << f;
        auto* colors = dynamicCast<VRMLColor>(faces->getField(VRMLIndexedFaceSet::Color));
        EXPECT_EQ(colors->get(VRMLColor::Color), std::vector<Vec3f>(1, Vec3f(v, v, v))) << f;
        auto* texCoord = dynamicCast<VRMLTexCoord>(faces->getField(VRMLIndexedFaceSet::TexCoord));
        EXPECT_EQ(texCoord->get(VRMLTexCoord::Point), std::vector<Vec2f>(1, Vec2f(v, v))) << f;
    }
    std::string indices;
    std::vector<int> values;
    for (const NumberForm& form : IntForms) {
        // All integer forms go into one list, so the order and the borders between neighbours are
        // checked along with the values.
        indices += form.written + " ";
        values.push_back(int(form.value));
    }
    const Parsed parsed(Header + "Shape { geometry IndexedFaceSet { coordIndex [ " + indices + "] } }");
    ASSERT_EQ(parsed.code(), Result::Ok) << parsed.detail();
    EXPECT_EQ(parsed.geometry<VRMLIndexedFaceSet>()->get(VRMLIndexedFaceSet::CoordIndex), values);
}

/// An integer is 32 bits, decimal or hexadecimal, in every field that holds integers: hexadecimal digits are the bits,
/// and a value that 32 bits cannot hold is refused with its line, never dropped.
TEST(VrmlParser, AnIntegerIsOneOf32BitsOrTheFileIsRefusedWithItsLine)
{
    const struct {
        std::string written;
        std::optional<int> value; ///< Nothing where the file is refused.
    } forms[] = {
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},       {"2147483648", {}},
        {"-2147483649", {}},        {"99999999999999999999", {}},     {"0x7FFFFFFF", 2147483647},
        {"0x80000000", INT32_MIN},  {"0xFF0000FF", int(0xFF0000FFu)}, {"0xFFFFFFFF", -1},
        {"0x100000000", {}},        {"-0x80000000", INT32_MIN},       {"-0x80000001", {}},
    };
    // Without a sign, hexadecimal digits fill the 32 bits, so 0xFFFFFFFF is -1. With a minus the
    // number is negated and has to fit: -0x80000000 is the smallest integer, while -0x80000001
    // would be one below it and is refused.
    for (const auto& [written, value] : forms) {
        const std::string refusal = "line 3: \"" + written + "\" is an integer that 32 bits cannot hold";
        // MFInt32, read into a node.
        const Parsed faces(Header + "Shape { geometry IndexedFaceSet {\n coordIndex [ 0 1 " + written + " ] } }");
        if (value) {
            ASSERT_EQ(faces.code(), Result::Ok) << written << ": " << faces.detail();
            EXPECT_EQ(faces.geometry<VRMLIndexedFaceSet>()->get(VRMLIndexedFaceSet::CoordIndex),
                      (std::vector<int>{0, 1, *value}))
                << written;
        } else {
            // The code may be any error; the text with line and number is what is pinned down.
            EXPECT_NE(faces.code(), Result::Ok) << written;
            EXPECT_THAT(faces.detail().utf8(), HasSubstr(refusal)) << written;
        }
        // SFInt32, MFInt32, SFColor4i and an SFImage's header and pixels, which the scanner reads alike.
        std::vector<std::string> fields = {"SFInt32 f " + written, "MFInt32 f [ 1, " + written + " ]",
                                           "SFColor4i f 1 2 3 " + written, "SFImage f " + written + " 0 4"};
        // A pixel that begins with a minus ends its image.
        if (!written.starts_with('-'))
            fields.push_back("SFImage f 1 1 4 " + written);
        for (const std::string& field : fields) {
            const Recording scanned(Header + "PROTO P [\n field " + field + " ] { Group { } }\n");
            if (value)
                EXPECT_FALSE(scanned.getException()) << field << ": " << scanned.detail();
            else
                EXPECT_THAT(scanned.detail(), HasSubstr(refusal)) << field;
        }
    }
}

TEST(VrmlParser, UnknownNodesAndTheirBodiesAreSkipped)
{
    // The skipped bodies hold what a plain count of fields would trip over: braces inside a quoted
    // script, an eventIn declaration and an empty body. Node names are case sensitive, so
    // transform is unknown although Transform is a standard type. A ROUTE outside a PROTO is
    // passed over.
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
    // The light, the ROUTE and the lower-case transform leave no root behind, not even an empty
    // one.
    ASSERT_EQ(parsed.parser.getNumRoots(), 1);
    auto* group = dynamicCast<VRMLGroup>(parsed.root());
    // Skipped children take no place in the list, so the Shape written last is child 0.
    ASSERT_EQ(group->getNumChildren(), 1);
    EXPECT_TRUE(isA<VRMLShape>(group->getChild(0)));
    // A DEF name on a skipped node is not recorded.
    EXPECT_EQ(parsed.parser.lookupUsedNode("L"), nullptr);
}

TEST(VrmlNodes, TokensFollowTheirTables)
{
    const auto texture = make<VRMLImageTexture>();
    EXPECT_EQ(texture->getAttrToken("repeatS"), 1u);
    // Attribute names are looked up without regard to case. The two repeat attributes belong to
    // VRMLTexture and come first, so the url of the derived class follows as 3.
    EXPECT_EQ(texture->getAttrToken("URL"), 3u);
    EXPECT_EQ(texture->getAttrName(2), String("repeatt"));
    EXPECT_EQ(texture->getLastHardCodedAttrToken(), 3u);
    // The texture has attributes but no fields that hold nodes, which is reported as NoToken and
    // not as 0.
    EXPECT_EQ(texture->getLastHardCodedFieldToken(), Yx::NoToken);
    const auto appearance = make<VRMLAppearance>();
    EXPECT_EQ(appearance->getFieldToken("textureTransform"), 2u);
    EXPECT_EQ(appearance->getFieldToken(""), Yx::NoToken);
    EXPECT_EQ(make<VRMLIndexedFaceSet>()->getLastHardCodedAttrToken(), 10u);
    // Unlike attributes, the class name must match in full and in case, prefix included.
    EXPECT_TRUE(checkCreateField<VRMLBox>("VRMLBox"));
    EXPECT_FALSE(checkCreateField<VRMLBox>("Box"));
    EXPECT_FALSE(checkCreateField<VRMLBox>("vrmlbox"));

    // A copy of a changed Box keeps the change, one made without a source does not.
    const auto box = make<VRMLBox>();
    box->set(VRMLBox::Size, {1, 2, 3});
    EXPECT_EQ(duplicateOf(*box)->get(VRMLBox::Size), Vec3f(1, 2, 3));
    // Without a source the new Box has the default size of 2 in each direction.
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
    // The PROTO itself is no root; the two are the Shape named Body and the Collision.
    ASSERT_EQ(parsed.parser.getNumRoots(), 2);
    auto* collision = dynamicCast<VRMLCollision>(parsed.root(1));
    ASSERT_TRUE(collision);
    // Child 0 is an empty place and the proxy stands at 1, so the nodes listed under children
    // begin at 2: two Wheels and then Body.
    ASSERT_EQ(collision->getNumChildren(), 5);
    EXPECT_FALSE(collision->getChild(0));
    EXPECT_TRUE(isA<VRMLShape>(collision->getChild(1)));
    auto* first = dynamicCast<VRMLTransform>(collision->getChild(2));
    auto* second = dynamicCast<VRMLTransform>(collision->getChild(3));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // An instance of a PROTO is a node of the type in its body, here a Transform, and carries the
    // name of the PROTO.
    EXPECT_EQ(first->getName(), String("Wheel"));
    EXPECT_EQ(first->getNumChildren(), 1);
    // The copy goes down to the children: each Wheel has a Shape of its own, so a change to one
    // does not reach the other.
    EXPECT_NE(first->getChild(0), second->getChild(0));
    // USE gives the very node that DEF named, so the same object is both a root and a child.
    EXPECT_EQ(collision->getChild(4), parsed.root(0));
}

} // namespace
} // namespace Yx3d
