#include "VRML/VRMLDataHandler.h"
#include "VRML/VrmlFixture.h"
#include "storage/DataFormat.h"
#include "storage/Files.h"
#include "storage/InflateBound.h"
#include "storage/ModelStorage.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3Cone.h"
#include "view3d/shapes/_3Pipe.h"
#include "view3d/shapes/_3Sphere.h"

namespace Yx3d {
namespace {

using Settings = Yx::MeshImportSettings;
using testing::ElementsAre;
using testing::HasSubstr;

// Gives three boxes: Cube, 1 by 2 by 3 and red through the PROTO, its USE moved 3 along x, and a
// green one of the default size 2 2 2. NavigationInfo has an unknown field with nested braces that
// must be skipped as a whole, and the green colour is broken by a comment and a comma, yet must
// come out as 0, 1, 0. The green box shares the origin with Cube, which matters for the colours
// looked up in the picture.
const std::string Scene = Header + R"(
NavigationInfo { type [ "EXAMINE" ] avatarSize [ 0.25 1.6 ] extra { nested { braces } } }
PROTO Red [ field SFColor tint 1 0 0 ] { Material { diffuseColor 1 0 0 } }
Transform {
  translation 0 0 0
  children [
    DEF Cube Shape {
      appearance Appearance { material Red { } }
      geometry Box { size 1 2 3 }
    }
    Transform { translation 3 0 0 children USE Cube }
    Shape {
      appearance Appearance { material Material { diffuseColor 0 # a comment inside a colour
                                                                1, 0 } }
      geometry Box { }
    }
  ]
}
)";

struct Summary {
    std::vector<Vec3f> sizes;
    std::vector<Vec3f> colors;
    bool operator==(const Summary&) const = default;
};

// Reads the boxes in the order in which collect yields them; a box placed by USE counts again for
// its second place. Each box under top needs an appearance with a material, since the chain of
// getters is followed without a check.
Summary summaryOf(Yx::Object& top)
{
    Summary summary;
    for (const auto& box : top.collect<_3Box2>()) {
        summary.sizes.push_back(box->getSize());
        summary.colors.push_back(box->getAppearance()->getMaterial()->getDiffuseColor());
    }
    return summary;
}

TEST_F(VrmlImport, APlainAndAGzippedFileGiveTheSameNodesAndPicture)
{
    const auto plain = import(Scene);
    ASSERT_EQ(plain.result, Result::Ok) << plain.failure;
    const Summary expected{{{1, 2, 3}, {1, 2, 3}, {2, 2, 2}}, {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    EXPECT_EQ(summaryOf(*plain.object), expected);
    EXPECT_EQ(plain.object->inqObjPath(), "/" + Yx::ObjNames::key(Yx::ObjName::Models) + "/Transform");
    // Aims at x = 1.5, midway between the boxes at 0 and 3, so that one picture holds both. The
    // view stays as it is for the second picture below, which is compared with this one pixel by
    // pixel.
    view.lookAt({1.5f, -12, 0}, {1.5f, 0, 0});
    const Yx::Frame first = view.frame();
    // Two boxes are centred on the origin. The red one is 3 deep along the file's z, which lies
    // along the model's y, so its front stands 1.5 from the centre, before the green one's at 1,
    // and red is what is seen.
    EXPECT_GT(view.colorAt({0, 0, 0}).r, 100);
    EXPECT_GT(view.colorAt({3, 0, 0}).r, 100);

    // Takes away the whole folder of models. Left in place, the first import's boxes would still
    // be drawn, and an equal picture would say nothing about the gzipped file.
    plain.object->getParent()->remove();
    const auto zipped = importGzipped(Scene);
    ASSERT_EQ(zipped.result, Result::Ok) << zipped.failure;
    EXPECT_EQ(summaryOf(*zipped.object), expected);
    EXPECT_EQ(view.frame().pixels, first.pixels);
    // Each import is a script line of its file and the settings that it ran under, the mesh import's last.
    const std::string zippedFile = (folder / "scene.wrl.gz").string();
    EXPECT_EQ(countLogged("script Import \"" + zippedFile + "\" General.LevelOfDetail="), 1u);
    EXPECT_EQ(countLogged("\" General.LevelOfDetail="), 2u);
    EXPECT_EQ(countLogged(" MeshImport.SuppressDialog=0 MeshImport.Cancel=0 MeshImport.Orientation=1"
                          " MeshImport.LengthUnit=0 MeshImport.MergeMeshes=0"),
              2u);
}

// The top row of a file of several nodes stands for the file, and is named after it.
TEST_F(VrmlImport, AFileOfSeveralNodesIsNamedAfterItself)
{
    const auto several = import(Header + "Shape { geometry Box { } }\nShape { geometry Sphere { } }\n", "two.wrl");
    ASSERT_EQ(several.result, Result::Ok) << several.failure;
    EXPECT_EQ(several.object->getDisplayName(), String("two.wrl"));
    EXPECT_EQ(several.object->getChildren().size(), 2u);
    // One node keeps the name that it has in the file.
    const auto one = import(Header + "DEF Hall Transform { }\n", "one.wrl");
    ASSERT_EQ(one.result, Result::Ok) << one.failure;
    EXPECT_EQ(one.object->getDisplayName(), String("Hall"));
}

std::string nested(int depth)
{
    std::string text = Header;
    for (int i = 0; i < depth; ++i)
        text += "Transform { children [\n";
    text += "Shape { geometry Box { } }\n";
    for (int i = 0; i < depth; ++i)
        text += "] }\n";
    return text;
}

// Asks three things of each bad text: one coded exception on the model's root, the same cause in
// the failure text, and an unchanged number of objects. Later parts take files that are absent,
// cut off or unpack to too much.
TEST_F(VrmlImport, AFailureLeavesTheModelAndTellsTheCause)
{
    // code is the one left on the model's root, not the result of the import, which is WrongFormat
    // for each row. detail must stand both in the exception's second info and in the failure text.
    struct Case {
        std::string text;
        Result code;
        std::string detail;
    };
    const Case cases[] = {
        {Header + "Group { children [ USE Nobody ] }\n", Result::UndefinedName, "Nobody"},
        {Header + "PROTO Box [ ] { Group { } }\n", Result::ProtoNameInUse, "Box"},
        {Header, Result::NothingToImport, ""},
        {Header + "Group {\n  chidlren [ ]\n}\n", Result::SyntaxError, "syntax error in line number 3"},
        {"#VRML V2.0\nGroup { }\n", Result::WrongHeader, "#VRML V2.0"},
        {Header + "EXTERNPROTO A [ ] \"a.wrl\"\n", Result::SyntaxError, "syntax error"},
        // Without a header, text that starts with no node is of another kind.
        {"v 0 0 0\nf 1 2 3\n", Result::SyntaxError, "t is not a VRML file."},
        {"\x89PNG\r\n\x1a\n", Result::SyntaxError, "t is not a VRML file."},
        // Numbers, such as the head of a scan's text, end the scan before any node, with a header or without.
        {"10\n20\n0 0 0\n1 0 0\n", Result::SyntaxError, "t is not a VRML file."},
        {Header + "1 2 3\n", Result::SyntaxError, "t is not a VRML file."},
        {" \n\n", Result::SyntaxError, "t is not a VRML file."},
        {Header + "# only a comment\n", Result::NothingToImport, ""},
        {"Shape { geometry Box { size 1 2 q } }\n", Result::SyntaxError, "syntax error in line number 1"},
        {nested(30000), Result::SyntaxError,
         "line 1112: its nodes are nested too deeply to be read (memory exhausted in line number 1112"},
    };
    const size_t objects = model->collect().size();
    for (const Case& bad : cases) {
        model->clearExceptions();
        const auto failed = import(bad.text, "bad file.wrl");
        EXPECT_EQ(failed.result, Result::WrongFormat) << bad.text;
        ASSERT_EQ(rootCodes().size(), 1u) << bad.text;
        const Yx::Exception left = model->getExceptions().front();
        EXPECT_EQ(left.getCode(), bad.code) << bad.text;
        EXPECT_THAT(left.getInfo().utf8(), HasSubstr("bad file.wrl"));
        EXPECT_THAT(left.getInfo2().utf8(), HasSubstr(bad.detail));
        // The one message the user gets names the file and the cause.
        EXPECT_THAT(failed.failure.utf8(), HasSubstr("bad file.wrl"));
        EXPECT_THAT(failed.failure.utf8(), HasSubstr(bad.detail));
        EXPECT_EQ(model->collect().size(), objects);
    }
    EXPECT_TRUE(user().heard.empty());

    // Nodes without a header are VRML, and what the scan stops at after them ends the text.
    const auto headerless = import("Shape { geometry Box { } }\n1 2 3\n");
    // The numbers that refuse a file when they come first only end it here: a node was read before
    // them, so its box is kept.
    ASSERT_EQ(headerless.result, Result::Ok) << headerless.failure;
    EXPECT_EQ(headerless.object->collect<_3Box2>().size(), 1u);

    // A file that cannot be opened has nothing to import.
    model->clearExceptions();
    EXPECT_EQ(Yx::DataManager::the().importFile(folder / "absent.wrl").result, Result::WrongFormat);
    EXPECT_THAT(rootCodes(), ElementsAre(Result::NothingToImport));

    // A compressed file that breaks off is damaged, not short.
    model->clearExceptions();
    // Imported for the sake of its file, which is read back and cut. The sound file must add no
    // exception, so that the one counted further down belongs to the cut copy.
    importGzipped(Scene, "whole.wrl.gz");
    const std::string whole = *Yx::readFile(folder / "whole.wrl.gz");
    folder.write("cut.wrl.gz", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(Yx::DataManager::the().importFile(folder / "cut.wrl.gz").result, Result::WrongFormat);
    ASSERT_EQ(model->getExceptions().size(), 1u);
    EXPECT_THAT(model->getExceptions().front().getInfo2().utf8(),
                testing::StartsWith("Its compressed data breaks off (read up to line "));

    // Nor is data that inflates to far more than a file of its size would hold.
    model->clearExceptions();
    std::string comments = Header;
    // One MiB more than AlwaysRead. The text is one short line repeated, which compresses
    // extremely well, so the gzipped file is tiny against what it unpacks to.
    const size_t beyondTheBound = Yx::InflateBound::AlwaysRead + (1 << 20);
    comments.reserve(beyondTheBound);
    while (comments.size() < beyondTheBound)
        comments += "# a comment\n";
    const auto inflating = importGzipped(comments, "inflating.wrl.gz");
    EXPECT_EQ(inflating.result, Result::WrongFormat);
    EXPECT_THAT(inflating.failure.utf8(),
                HasSubstr("inflating.wrl.gz cannot be read: its compressed data unpacks from "));
    EXPECT_THAT(inflating.failure.utf8(), HasSubstr("to more than 256 MB, more than is read"));
    EXPECT_THAT(rootCodes(), ElementsAre(Result::WrongKind));

    // Stays at the end, because Cancel is not reset here and could apply to an import after it.
    // The text that imports well elsewhere now ends as Cancelled and not as WrongFormat.
    app->meshImport().set(Settings::Cancel, true);
    EXPECT_EQ(import(Scene).result, Result::Cancelled);
}

// A refusal names the file as it was given, the line, and what stands there; the parser's own words follow in brackets.
TEST_F(VrmlImport, EveryRefusalNamesItsLineAndWhatWasFound)
{
    const std::string longUrl = std::string(9000, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"Group { children [ Group { } ]\n] }\n",
         R"(line 3: "]" was not expected there (syntax error in line number 3 reading ']'))"},
        {"Shape {\n  5 }\n", R"(line 3: "5" was not expected there (syntax error in line number 3 reading '5'))"},
        {"Shape {\n  geometry 5 }\n",
         R"(line 3: "5" was not expected there (syntax error in line number 3 reading '5'))"},
        {"Group { children [\n", "line 3: the file ends in the middle of a statement (syntax error in line number 3 "
                                 "reading '')"},
        {"Shape { geometry Box {\n  size 1 2",
         "line 3: the file ends within a number (syntax error in line number 3 reading '')"},
        {"Shape { geometry Box {\n  size 1 q 3 } }\n",
         R"(line 3: "q" is not a number (syntax error in line number 3 reading 'q'))"},
        {"Shape { geometry IndexedFaceSet {\n  coordIndex [ 0 1 abc ] } }\n",
         R"(line 3: "abc" is not a number (syntax error in line number 3 reading 'abc'))"},
        {"Shape { geometry IndexedFaceSet {\n  ccw 1 } }\n",
         R"(line 3: "1" is not TRUE or FALSE (syntax error in line number 3 reading '1'))"},
        {"Shape { appearance Appearance { texture ImageTexture {\n  url \"a.png } } }\n",
         R"(line 3: a string begins and has no closing quote (syntax error in line number 3 reading '"a.png'))"},
        {"Group {\n  chidlren [ ]\n}\n",
         R"(line 3: "chidlren" is not a field of Group that is read (syntax error in line number 3 reading '['))"},
        {"Shape {\n  geometry USE B }\n", R"(line 3: "B" is used, but no node is defined by that name before it)"},
        {"DEF A Group { children [\n  USE A ] }\n", R"(line 3: "A" is used within the node that it names)"},
        {"\nPROTO Box [ ] { Group { } }\n", R"(line 3: the PROTO "Box" takes a name that is in use already)"},
        {"\nPROTO Q [ ] {\n}\n", R"(line 3: the PROTO "Q" holds no node)"},
        {"Shape { geometry IndexedFaceSet {\n  coordIndex [ [ 0 1 2 ] } }\n",
         R"(line 3: "[" opens a list within a list (Syntaxfehler: Doppelte [ in line number 3))"},
        {"Shape { geometry IndexedFaceSet {\n  coordIndex ] } }\n",
         R"(line 3: "]" closes no list (Ueberzaehlige ] in line number 3))"},
        {"Shape { appearance Appearance { texture ImageTexture {\n  url \"" + longUrl + "\" } } }\n",
         "line 3: a word or string is longer than the 8191 characters that can be read (token too large, exceeds "
         "YYLMAX)"},
    };
    for (const auto& [text, reason] : cases) {
        const auto refused = import(Header + text, "bad file.wrl");
        EXPECT_EQ(refused.result, Result::WrongFormat) << text;
        EXPECT_THAT(refused.failure.utf8(), testing::EndsWith("bad file.wrl cannot be read: " + reason + ".")) << text;
    }
}

// What the reader passes over is said, and where: a field that a PROTO's instance sets ends the parse, an Inline is
// left out of an import that goes on.
TEST_F(VrmlImport, WhatIsNotReadIsNamedWithItsLine)
{
    const auto post = import(Header + "PROTO Post [ field SFVec3f at 0 0 0 ] {\n"
                                      "  Transform { children Shape { geometry Box { } } }\n"
                                      "}\n"
                                      "Group { children [\n"
                                      "  Post { }\n"
                                      "  Post { at 4 1 0 }\n"
                                      "] }\n");
    EXPECT_EQ(post.result, Result::WrongFormat);
    EXPECT_THAT(post.failure.utf8(), HasSubstr("scene.wrl cannot be read: line 7 sets the field 'at' of 'Post', "
                                               "an instance of a PROTO, and the fields of PROTO instances are not "
                                               "read (syntax error in line number 7"));
    EXPECT_THAT(rootCodes(), ElementsAre(Result::SyntaxError));
    // A prototype from another file ends the parse too, inside a PROTO as well, and in a file without a header.
    const std::string lamp = "EXTERNPROTO Lamp [ field SFFloat on ]\n  \"lamp.wrl#Lamp\"\n";
    // The number is the line where the declaration begins: 3 after Header and a Group, 3 inside
    // Outer as well, and 1 when the text starts with it. The url stands a line further on, and the
    // number in the parser's own words is left out of the comparison.
    const std::pair<std::string, int> externals[] = {
        {Header + "Group { }\n" + lamp, 3}, {Header + "PROTO Outer [ ] {\n" + lamp, 3}, {lamp, 1}};
    for (const auto& [text, line] : externals) {
        const auto external = import(text);
        EXPECT_EQ(external.result, Result::WrongFormat);
        EXPECT_THAT(external.failure.utf8(),
                    HasSubstr(String::printf("scene.wrl cannot be read: line %d declares 'Lamp', an EXTERNPROTO, "
                                             "and prototypes that other files define are not read (syntax error in "
                                             "line number ",
                                             line)
                                  .utf8()))
            << text;
    }
    // Without the field it is read.
    const auto plain = import(Header + "PROTO Post [ field SFVec3f at 0 0 0 ] { Shape { geometry Box { } } }\n"
                                       "Group { children [ Post { } Post { } ] }\n");
    ASSERT_EQ(plain.result, Result::Ok) << plain.failure;
    EXPECT_EQ(plain.object->collect<_3Box2>().size(), 2u);
    EXPECT_TRUE(user().heard.empty());

    const auto inlined = import(Header + "Group { children [\n"
                                         "  Shape { geometry Box { } }\n"
                                         "  Inline { url \"absent.wrl\" }\n"
                                         "  Inline { url [ \"other.wrl\" ] }\n"
                                         "] }\n");
    ASSERT_EQ(inlined.result, Result::Ok) << inlined.failure;
    EXPECT_EQ(inlined.object->collect<_3Box2>().size(), 1u);
    EXPECT_THAT(user().heard, ElementsAre((folder / "scene.wrl").string() +
                                          ": 2 Inline nodes, the first at line 4, were passed over: files "
                                          "that a file includes are not read."));
}

// Each of these could hold what the file is about. What shows nothing by its nature, a light or a viewpoint, goes
// without a word, as what a script's fields hold does.
TEST_F(VrmlImport, NodesThatAreNotReadAndMayHoldShapesAreNamedOnceWithTheirLines)
{
    const auto imported =
        import(Header + "Group { children [\n"
                        "  Shape { geometry Box { } }\n"
                        "  LOD { level [ Shape { geometry Box { } } ] }\n"
                        "  Switch { whichChoice 0 choice [ Shape { geometry Box { } } ] }\n"
                        "  Billboard { children [ Shape { geometry Box { } } ] }\n"
                        "  Anchor { url \"a.wrl\" children Shape { geometry Box { } } }\n"
                        "  Switch { choice [ ] }\n"
                        "  Made { }\n"
                        "  Viewpoint { description \"a view\" }\n"
                        "  DirectionalLight { direction 0 0 -1 }\n"
                        "  DEF Turn TimeSensor { loop TRUE }\n"
                        "  Script { field SFNode n Made { size 1 } url \"javascript: function f() { }\" }\n"
                        "] }\n"
                        "Switch { }\n");
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    EXPECT_EQ(imported.object->collect<_3Box2>().size(), 1u);
    EXPECT_THAT(user().heard, ElementsAre((folder / "scene.wrl").string() +
                                          ": nodes of types that are not read were passed over with what "
                                          "they hold: LOD at line 4; Switch at line 5 and 2 more; Billboard at line "
                                          "6; Anchor at line 7; Made at line 9."));

    // Of a great many, the first few; of a long name, its start.
    std::string many = Header + "Group { children [ Shape { geometry Box { } } ] }\n";
    // Ten unknown types, number n on line n + 2. Eight are named and the other 2 only counted. The
    // first name is lengthened by 40 letters, so it must appear cut off with dots.
    for (int type = 1; type <= 10; ++type)
        many += "Made" + std::to_string(type) + std::string(type == 1 ? 40 : 0, 'x') + " { }\n";
    user().heard.clear();
    ASSERT_EQ(import(many).result, Result::Ok);
    EXPECT_THAT(user().heard,
                ElementsAre((folder / "scene.wrl").string() +
                            ": nodes of types that are not read were passed over with what they hold: "
                            "Made1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... at line 3; Made2 at line 4; Made3 at line 5; "
                            "Made4 at line 6; Made5 at line 7; Made6 at line 8; Made7 at line 9; Made8 at line 10; "
                            "and nodes of 2 other types."));
}

// A node passed over shows nothing, but the names given inside it are defined for the nodes beside it.
TEST_F(VrmlImport, ANamePassedOverNodesDefineServesTheShapesBesideThem)
{
    const std::string red = "DEF M Material { diffuseColor 1 0 0 }";
    const std::string held = "Shape { appearance Appearance { material " + red + " } geometry Sphere { } }";
    // Pairs of the type to be named and the node as written. M is defined at different depths: in
    // a list, in a single value, directly in an unknown field, and beside or below other nodes
    // that are passed over. Two rows hold words that look like a definition and are none: the
    // string "DEF" in Anchor, and UNDEF M, which must not be taken for DEF M.
    const std::pair<std::string, std::string> passedOver[] = {
        {"Switch", "Switch { whichChoice 0 choice [ " + held + " ] }"},
        {"LOD", "LOD { range [ 10 ] level [ " + held + " Group { } ] }"},
        {"Anchor", "Anchor { url \"a.wrl\" description \"DEF\" children " + held + " }"},
        {"Billboard", "Billboard { axisOfRotation 0 1 0 children [\n" + held + "\n] }"},
        {"Inline", "Inline { url \"a.wrl\" bboxSize 1 1 1 held " + held + " }"},
        {"Made", "Made { with\n" + red + " }"},
        // A name given inside a node that is passed over in its turn, and skipped text after it.
        {"Made", "Made { a [ DEF X Other { b { c { } } } UNDEF M { } " + held + " ] tail { 1 2 } }"},
        {"Switch", "Switch { choice [ DEF T Transform { children [ Made { a { } } " + held + " ] } ] }"},
    };
    for (const auto& [type, node] : passedOver) {
        user().heard.clear();
        const auto imported = import(Header + "Group { children [\n  " + node +
                                     "\n  Shape { appearance Appearance { material USE M } geometry Box { } }\n] }\n");
        ASSERT_EQ(imported.result, Result::Ok) << node << ": " << imported.failure;
        const auto boxes = imported.object->collect<_3Box2>();
        ASSERT_EQ(boxes.size(), 1u) << node;
        // Red shows that the USE found the definition inside the node, while the sphere that stood
        // beside that definition must not appear.
        EXPECT_EQ(boxes[0]->getAppearance()->getMaterial()->getDiffuseColor(), Vec3f(1, 0, 0)) << node;
        EXPECT_TRUE(imported.object->collect<_3Sphere>().empty()) << node;
        ASSERT_EQ(user().heard.size(), 1u) << node;
        EXPECT_THAT(user().heard[0].utf8(), HasSubstr(type + (type == "Inline" ? " node at line 3" : " at line 3")))
            << node;
    }
}

// A USE is the node that its name was given to, which is counted once, as it was defined.
TEST_F(VrmlImport, AUseOfAPassedOverNodeIsPassedOverAsTheNodeWas)
{
    struct Case {
        std::string type, defined, used, heard;
        size_t cones;
    };
    const auto textured = [](const std::string& texture) {
        return "Shape { appearance Appearance { texture " + texture + " } geometry Cone { } }";
    };
    // The warnings that do not come are of the types that show nothing in a still scene.
    const Case cases[] = {
        {"Switch", "DEF S Switch { choice [ Shape { geometry Sphere { } } ] }", "USE S", "Switch at line 3."},
        {"two Switches", "DEF S Switch { } Switch { }", "USE S", "Switch at line 3 and 1 more."},
        {"Inline", "DEF S Inline { url \"a.wrl\" }", "USE S", "the Inline node at line 3 was passed over"},
        {"Foo", "DEF S Foo { a { b 1 } }", "USE S", "Foo at line 3."},
        {"Viewpoint", "DEF S Viewpoint { position 0 0 10 }", "USE S", ""},
        {"DirectionalLight", "DEF S DirectionalLight { direction 0 0 -1 }", "USE S", ""},
        {"Background", "DEF S Background { skyColor 0 0 1 }", "USE S", ""},
        {"TimeSensor", "DEF S TimeSensor { loop TRUE }", "USE S", ""},
        {"Text", "Shape { geometry DEF S Text { string \"a\" } }", "Shape { geometry USE S }", "Text at line 3."},
        {"ElevationGrid", "Shape { geometry DEF S ElevationGrid { xDimension 2 zDimension 2 height [ 0 0 0 0 ] } }",
         "Shape { geometry USE S }", "ElevationGrid at line 3."},
        {"PixelTexture", textured("DEF S PixelTexture { image 1 1 1 0xFF }"), textured("USE S"),
         "PixelTexture at line 3.", 2},
        {"MovieTexture", textured("DEF S MovieTexture { url \"a.mpg\" }"), textured("USE S"), "MovieTexture at line 3.",
         2},
    };
    for (const auto& [type, defined, used, heard, cones] : cases) {
        user().heard.clear();
        const auto imported = import(Header + "Group { children [\n  " + defined + "\n  " + used +
                                     "\n  Shape { geometry Box { } }\n] }\n");
        EXPECT_EQ(imported.result, Result::Ok) << type << ": " << imported.failure;
        // The failed check above does not end the test, so the remaining rows still run; without
        // an object this one has nothing more to look at.
        if (!imported.object)
            continue;
        EXPECT_EQ(imported.object->collect<_3Box2>().size(), 1u) << type;
        EXPECT_EQ(imported.object->collect<_3Cone>().size(), cones) << type;
        EXPECT_TRUE(imported.object->collect<_3Sphere>().empty()) << type;
        if (heard.empty()) {
            EXPECT_TRUE(user().heard.empty()) << type;
            continue;
        }
        ASSERT_EQ(user().heard.size(), 1u) << type;
        EXPECT_THAT(user().heard[0].utf8(), HasSubstr(heard)) << type;
    }
    // A name that nothing defines still refuses the file.
    const auto undefined =
        import(Header + "Group { children [\n  DEF S Switch { }\n  USE T\n  Shape { geometry Box { } }\n] }\n");
    EXPECT_THAT(
        undefined.failure.utf8(),
        HasSubstr(R"(scene.wrl cannot be read: line 4: "T" is used, but no node is defined by that name before it.)"));
}

// What a Script's fields hold is read over and dropped: nodes, lists of nodes, and an unknown
// type, which goes without a message here. Kept is defined outside the Script, so its box shows
// once, and the USE in the field adds no second one. The braces in the url belong to a string and
// must not close the Script early, or the cylinder after it would be lost.
TEST_F(VrmlImport, AScriptShowsNothingThatItsFieldsHold)
{
    const auto imported =
        import(Header + "Group { children [\n"
                        "  DEF Kept Shape { geometry Box { } }\n"
                        "  Script {\n"
                        "    field SFNode held Shape { geometry Sphere { } }\n"
                        "    field SFNode named USE Kept\n"
                        "    field MFNode several [ Transform { children Shape { geometry Cone { } } } ]\n"
                        "    field SFNode unknown Unheard { size 1 }\n"
                        "    url \"javascript: function f() { }\"\n"
                        "  }\n"
                        "  Shape { geometry Cylinder { } }\n"
                        "] }\n");
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    EXPECT_EQ(imported.object->collect<_3Box2>().size(), 1u);
    EXPECT_EQ(imported.object->collect<_3Pipe>().size(), 1u) << "what follows the script is read";
    EXPECT_TRUE(imported.object->collect<_3Sphere>().empty());
    EXPECT_TRUE(imported.object->collect<_3Cone>().empty());
    EXPECT_TRUE(user().heard.empty());
}

// Covers spellings that a scanner could stumble on: an escaped quote inside the url, false in
// small letters, and hexadecimal indices, where 0x0 1 0x2 must give the buffer 0, 1, 2.
TEST_F(VrmlImport, ValuesAreReadAsWritten)
{
    const auto imported = import(Header + R"(
Shape {
  appearance Appearance { texture DEF T ImageTexture { url "a\"b" repeatS false } }
  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0x0 1 0x2 ] }
}
)");
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    const auto mesh = firstMesh(*imported.object);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(contentsOf<uint32_t>(mesh->getGeometry()->getIndexBuffer()), (std::vector<uint32_t>{0, 1, 2}));
    // The texture's file does not exist: one warning, and the shape shows with its appearance.
    EXPECT_EQ(countLogged(Yx::goingOnAfterColon(VRMLDataHandler::NotShown)), 1u);
}

// The bounds that a grouping node may give of its children are a hint that the reader takes and has no use for: the
// file reads as it would without them. A field that no grouping node has is still refused, with its line.
TEST_F(VrmlImport, TheBoundsAGroupingNodeHintsAtAreTakenAndPassedOver)
{
    // Covers each field alone, both together, and the size -1 -1 -1, by which VRML says that no
    // bounds are given, so negative numbers must pass here, unlike in the size of a Box.
    const std::string hints[] = {"bboxCenter 1 2 3", "bboxSize 2 2 2", "bboxSize -1 -1 -1",
                                 "bboxCenter 0 0 0 bboxSize 4 4 4"};
    for (const char* group : {"Group", "Transform", "Collision"}) {
        for (const auto& hint : hints) {
            const std::string text = std::string(group) + " { " + hint + " children [ Shape { geometry Box { } } ] }\n";
            const auto imported = import(Header + text);
            EXPECT_EQ(imported.result, Result::Ok) << text << imported.failure;
            if (imported.object) {
                EXPECT_EQ(imported.object->collect<_3Box2>().size(), 1u) << text;
            }
        }
    }
    const auto refused = import(Header + "Transform {\n  bboxCentre 0 0 0 children [ ] }\n", "bad file.wrl");
    EXPECT_EQ(refused.result, Result::WrongFormat);
    EXPECT_THAT(refused.failure.utf8(), HasSubstr(R"(line 3: "bboxCentre" is not a field of Transform that is read)"));
    const auto shortHint = import(Header + "Group {\n  bboxSize 2 2 children [ ] }\n");
    EXPECT_EQ(shortHint.result, Result::WrongFormat) << "a hint is still three numbers";
    EXPECT_THAT(shortHint.failure.utf8(), HasSubstr(R"(line 3: "children" is not a number)"));
}

// While the children of A are being read, A is not yet a finished node, so the USE is refused with
// the same code as an unknown name. Accepting it would make a group its own child, and a walk down
// the tree would not end.
TEST_F(VrmlImport, ANodeThatWouldHoldItselfIsRefused)
{
    EXPECT_EQ(import(Header + "DEF A Group { children [ USE A ] }\n").result, Result::WrongFormat);
    EXPECT_THAT(rootCodes(), ElementsAre(Result::UndefinedName));
}

TEST_F(VrmlImport, NodesNestedAsDeepAsAModelFileHoldsImportAndSaveAndDeeperOnesAreRefusedWithTheirDepth)
{
    // Below the root stand the folder of models and the outermost Transform; the Shape's mesh is the deepest level.
    const int deepest = Yx::MaxObjectDepth - 2;
    // The message below gives the limit as 200, so deepest is 198: that many Transforms and the
    // two further levels fill it exactly. Saving is tried as well, because the limit is that of
    // the model file.
    const auto imported = import(nested(deepest));
    ASSERT_EQ(imported.result, Result::Ok) << imported.failure;
    EXPECT_EQ(imported.object->collect<_3Box2>().size(), 1u);
    Yx::ModelStorage storage;
    EXPECT_EQ(storage.save(folder / "deep.Yxmod"), Result::Ok) << storage.getMessage();

    const size_t objects = model->collect().size();
    // The first depth is one too many and is reported as 201 levels, the second as 1102. 1100
    // stays below the 1111 Transforms at which the parser itself gives up, so both refusals come
    // from the depth in the model.
    for (const int depth : {deepest + 1, 1100}) {
        const auto refused = import(nested(depth), "deep.wrl");
        EXPECT_EQ(refused.result, Result::WrongFormat);
        EXPECT_THAT(refused.failure.utf8(),
                    HasSubstr("deep.wrl cannot be read: its nodes are nested " + std::to_string(depth + 2) +
                              " levels deep in the model, more than the 200 that a model file holds"));
        EXPECT_EQ(model->collect().size(), objects);
    }
    // The walk went on beyond the depth at which it may be one without end.
    EXPECT_EQ(countLogged("Potential endless loop"), 1u);
}

} // namespace
} // namespace Yx3d
