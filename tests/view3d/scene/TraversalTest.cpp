/*
 * Checks in which order a node tree is walked by a visitor and by drawing from a list of nodes.
 * Nodes and visitors write their calls into one shared Script, which also hands back the result
 * planned for a node's letter. The fixture builds the tree, then each case resets the script,
 * starts a walk at r and compares the log.
 */
#include "Renderer3D/Draw3dInfo.h"
#include "support/GlTest.h"
#include "view3d/scene/NodeList.h"

#include <map>

namespace Yx3d {
namespace {

/// Calls are written down as one letter a node: "a" for a visit or a drawing, "(a)" for a drawing without geometry,
/// and "A" for the end of either.
struct Script {
    std::string calls;
    // A letter without an entry yields 0, which operator[] inserts, and the walk goes on.
    std::map<char, int> results;

    int open(const _3Object& node, bool withGeometry = true)
    {
        const char name = char(node.getName()[0]);
        calls += withGeometry ? std::string{name} : std::string{'(', name, ')'};
        return results[name];
    }
    int close(const _3Object& node)
    {
        calls += char(std::toupper(node.getName()[0]));
        return Visit::Continue;
    }
};

struct ScriptedNode : _3Object {
    explicit ScriptedNode(Script& script) : script(script) {}
    int draw3d(Draw3dInfo&) override { return script.open(*this, getVisibleGeometryFlg()); }
    int draw3dDone(Draw3dInfo&) override { return script.close(*this); }
    Script& script;
};

struct ScriptedVisitor : _3ObjectVisitor {
    ScriptedVisitor(Script& script, unsigned first, unsigned last) : _3ObjectVisitor(first, last), script(script) {}
    int visit(_3Object* node) override { return script.open(*node); }
    int visitDone(_3Object* node) override { return script.close(*node); }
    Script& script;
};

/// r holds z and s; z holds y and w; y holds x.
class Traversal : public Yx::GlTest {
protected:
    Traversal()
    {
        for (const char name : std::string_view("rzyxws")) {
            nodes[name] = make<ScriptedNode>(script);
            nodes[name]->setName(std::string{name});
            nodes[name]->setVisible(true);
        }
        // The order of the pairs sets the order of siblings: z comes before s and y before w,
        // hence "rzyxws" in pre-order.
        for (const std::string_view pair : {"rz", "zy", "yx", "zw", "rs"})
            nodes[pair[0]]->addChild(nodes[pair[1]]);
        // A child of r that is no _3Object, so it must leave no trace in the log.
        nodes['r']->addChild(make<Yx::Object>());
    }

    // Declared before the nodes and so destroyed after them, as they keep a reference to it.
    Script script;
    std::map<char, SmartPtr<_3Object>> nodes;
};

TEST_F(Traversal, VisitsByOrderLevelAndResult)
{
    // With r at level 0, y and w are at level 2, so the last case logs just these two. A skip at z
    // still closes z and goes on to s, while a stop at y closes y, z and r and does not reach s.
    const struct {
        Walk walk;
        unsigned firstLevel, maxLevel;
        std::map<char, int> results;
        const char* calls;
        int result;
    } cases[] = {
        {Walk::PreOrder, 0, AllLevels, {}, "rzyxws", 0},
        {Walk::PostOrder, 0, AllLevels, {}, "xywzsr", 0},
        {Walk::PreAndDone, 0, AllLevels, {}, "rzyxXYwWZsSR", 0},
        {Walk::PreAndDone, 0, AllLevels, {{'z', Visit::SkipChildren}}, "rzZsSR", Visit::SkipChildren},
        {Walk::PreAndDone, 0, AllLevels, {{'y', Visit::Stop}}, "rzyYZR", Visit::Stop},
        {Walk::PreAndDone, 2, 2, {}, "yYwW", Visit::SkipChildren},
    };
    for (const auto& expected : cases) {
        script = {.results = expected.results};
        ScriptedVisitor visitor(script, expected.firstLevel, expected.maxLevel);
        EXPECT_EQ(nodes['r']->traverseVisitor(visitor, expected.walk), expected.result) << expected.calls;
        EXPECT_EQ(script.calls, expected.calls);
        EXPECT_EQ(visitor.currentLevel, 0u);
    }
}

// A listed node is drawn along with its ancestors, each of them once, but its unlisted children
// are not: "yz" leaves out x. Unlike in a visitor's walk, a stop at y ends the log at "rzy" with
// no closing calls.
TEST_F(Traversal, DrawsOnlyTheListedPathsAndSharesTheirTops)
{
    const struct {
        std::string_view selected;
        std::map<char, int> results;
        bool topGeometryHidden;
        const char* calls;
    } cases[] = {
        {"", {}, false, ""},
        {"yw", {}, false, "rzyYwWZR"},
        {"yw", {}, true, "(r)(z)yYwWZR"},
        {"yz", {}, false, "rzyYZR"},
        {"xrs", {}, false, "rzyxXYZsSR"},
        {"yw", {{'z', Visit::SkipChildren}}, false, "rzZR"},
        {"xzw", {{'y', Visit::SkipChildren}}, false, "rzyYwWZR"},
        {"xs", {{'y', Visit::Stop}}, false, "rzy"},
        {"s", {{'r', Visit::SkipChildren}}, false, "rR"},
    };
    Draw3dInfo info;
    for (const auto& expected : cases) {
        script = {.results = expected.results};
        Yx::SelectionList selection{make<Yx::Object>()};
        for (const char name : expected.selected)
            selection.push_back(nodes[name]);
        nodes['r']->traverseList(info, nodes['r']->createNodeList(selection), expected.topGeometryHidden);
        EXPECT_EQ(script.calls, expected.calls) << expected.selected;
        // The geometry that the third case hides on r and z must be back on afterwards.
        EXPECT_TRUE(nodes['r']->getVisibleGeometryFlg() && nodes['z']->getVisibleGeometryFlg());
    }
}

} // namespace
} // namespace Yx3d
