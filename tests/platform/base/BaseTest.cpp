/*
 * Pins down what the base types promise: reference counting, class records, strings, keyword
 * tables, ids, result codes, float figures, vectors and matrices. Each test builds its own values.
 * The first two share the small node classes Animal and Cat, one to watch destruction and one to
 * be created by name. The matrix tests compare through expectNear, where products and inverses
 * agree only to rounding, and lean on one convention that a test of its own fixes: in a product
 * the left factor acts first.
 */
#include "base/BaseNode.h"
#include "base/FieldFigure.h"
#include "base/KeyTable.h"
#include "base/Mat4d.h"
#include "base/Result.h"
#include "base/Uuid.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace Yx {
namespace {

// A node that reports on its own destruction. It has no default constructor, so its class record
// can be found but cannot create one.
class Animal : public BaseNode {
    KW_CLASS(Animal, BaseNode)
public:
    explicit Animal(uint32_t* countInDestructor) : m_countInDestructor(countInDestructor) {}
    // While the destructor runs the object counts as dead: ifAlive gives null, and the reference
    // count reads BaseNode::Destroyed. The pointer made last goes out of scope inside the
    // destructor. If it counted up and down like any other, its release would reach zero and
    // destroy the object a second time.
    ~Animal() override
    {
        EXPECT_FALSE(SmartPtr<Animal>::ifAlive(this));
        if (m_countInDestructor)
            *m_countInDestructor = getRefCount();
        const SmartPtr<Animal> harmless = this;
    }

private:
    // Null where nobody wants the count. Otherwise it must outlive the object, since it is written
    // from the destructor.
    uint32_t* m_countInDestructor;
};

// Has a default constructor, which is what lets its class record create one by name.
class Cat : public Animal {
    KW_CLASS(Cat, Animal)
public:
    Cat() : Animal(nullptr) {}
};

TEST(SmartPtr, TheLastReferenceDestroysTheObjectOnce)
{
    uint32_t countInDestructor = 0;
    auto first = make<Animal>(&countInDestructor);
    auto second = first;
    first.reset();
    // Assigns the pointer its own object while it holds the last reference. An assignment that
    // released the old object before it took the new one would destroy it here. The count must
    // stay at 1.
    second = second.get();
    EXPECT_EQ(second->getRefCount(), 1u);
    second.reset();
    EXPECT_EQ(countInDestructor, BaseNode::Destroyed);
}

TEST(YxClass, RecordsAreFoundByNameAndKnowTheirAncestry)
{
    const SmartPtr<BaseNode> cat = YxClass::find("Cat")->create();
    EXPECT_TRUE(isA<Animal>(cat));
    EXPECT_TRUE(dynamicCast<Cat>(cat));
    EXPECT_FALSE(dynamicCast<Cat>(make<Animal>(nullptr)));
    // A known class that cannot be created and an unknown name differ: the first has a record
    // whose create() gives null, the second has no record.
    EXPECT_FALSE(YxClass::find("Animal")->create());
    EXPECT_FALSE(YxClass::find("Dog"));
}

TEST(String, ConvertsAtTheEdges)
{
    const String text = "Maß 5° \u20AC \U0001F600";
    // Counts characters, not storage units: the emoji is one, where UTF-16 would take two, and the
    // whole text would be 17 bytes of UTF-8.
    EXPECT_EQ(text.length(), 10u);
    EXPECT_EQ(String(text.utf8()), text);
    // ß and ° have a place in Latin-1 and become one byte each. The euro sign and the emoji have
    // none, and each becomes a single question mark.
    EXPECT_EQ(text.stringAnsi(), "Ma\xDF 5\xB0 ? ?");
    // A float prints with its own shortest digits. Widened to double first, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ((String() << 0.1 << " " << 0.1f << " " << -3), "0.1 0.1 -3");
}

TEST(String, BytesThatAreNotUtf8GoBackOutAsTheyCameAndReadAsLatin1)
{
    // A name from the file system is bytes: Latin-1, cut UTF-8, an encoded surrogate, a byte that UTF-8 never has.
    const std::string names[] = {"lat\xE4.ptx",    "a\xE4z\xC3",   "\xC3\xA4\xE2\x82",
                                 "x\xED\xB2\x80y", "\xFF\x80\x9F", "ä€"};
    for (const std::string& name : names) {
        EXPECT_EQ(String(name).utf8(), name);
        EXPECT_EQ(String(name).path(), std::filesystem::path(name));
        EXPECT_EQ(String::fromPath(name).utf8(), name);
    }
    // The lone byte E4 and the two bytes of a proper ä read alike but name different files, so the
    // strings must not compare equal.
    EXPECT_NE(String("lat\xE4.ptx"), String("lat\xC3\xA4.ptx"));
    EXPECT_EQ(String("a\xE4z\xC3").readable(), String(L"aäzÃ"));
    EXPECT_EQ(String("a\xE4z\xC3").stringAnsi(), "a\xE4z\xC3");
    // 0x85 is a control character in Latin-1, with nothing to show, so the readable form puts the
    // replacement character in its place.
    EXPECT_EQ(String("\x85ok").readable(), String(L"\uFFFDok"));
    EXPECT_EQ(String("ä€").readable(), String("ä€"));
    // Kept bytes join and part as characters do.
    EXPECT_EQ((String("lat\xE4") + ".ptx").utf8(), "lat\xE4.ptx");
    // A kept byte counts as one character, so it sits at index 3, after l, a and t.
    EXPECT_EQ(String("lat\xE4.ptx").substr(3, 1).utf8(), "\xE4");
}

TEST(String, AppendingLeavesCopiesAlone)
{
    String text = "a";
    const String copy = text;
    // The argument is the string that grows, so its characters must still be readable while it is
    // extended: a, aa, aaaa. The copy taken before must keep its own text even if both shared
    // storage until now.
    text += text;
    text += text;
    EXPECT_EQ(text, "aaaa");
    EXPECT_EQ(copy, "a");
    // A default-constructed string is null, while String::EMPTY is not, so a check for one does
    // not stand for the other.
    EXPECT_TRUE(String().isNull() && !String::EMPTY.isNull());
}

TEST(KeyTable, IgnoresCase)
{
    // The key holds an ö to show that case is ignored beyond ASCII too. Going back from the token
    // gives the table's spelling, not the one looked up.
    const KeyTable table{{4, "Größe"}};
    EXPECT_EQ(table.keyToToken("GRÖßE"), 4u);
    EXPECT_EQ(table.keyToToken("Size"), NoToken);
    EXPECT_EQ(table.tokenToKey(4), "Größe");
}

TEST(Uuid, SurvivesItsTextForm)
{
    const Uuid id = Uuid::generate();
    EXPECT_EQ(Uuid::fromString(id.toString()), id);
    // Text that is no id gives the nil id, so callers must check for nil.
    EXPECT_TRUE(Uuid::fromString("not an id").isNil());
}

// The outcome follows the rank of the codes, not the order of the arguments: Missing beats
// TextureMissing, which beats UnknownKeyword from either side.
TEST(Result, SevereCodesWinOverWarnings)
{
    EXPECT_EQ(mergeResults(Result::TextureMissing, Result::Missing), Result::Missing);
    EXPECT_EQ(mergeResults(Result::UnknownKeyword, Result::TextureMissing), Result::TextureMissing);
    EXPECT_EQ(mergeResults(Result::TextureMissing, Result::UnknownKeyword), Result::TextureMissing);
    EXPECT_EQ(severeErrorCode(Result{280}), Result::Ok);
}

using Matrix = Mat4d<double>;
using Vector = Vec3d<double>;

// The tolerance is absolute, which suits these matrices, whose elements stay small. Elements in
// the thousands would need a wider one.
void expectNear(const Matrix& actual, const Matrix& expected)
{
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "element " << i;
}

TEST(FieldFigure, AFloatStandsForItsShortestDecimalAndReadsBackAsItself)
{
    // Without a precision, to_chars writes the fewest digits that read back as the same value of
    // the argument's own type. Equal texts for the float and the double thus mean that the double
    // carries the float's decimal and no more.
    const auto shortest = [](auto value) {
        char digits[32];
        return std::string(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
    };
    // Written, typed and scanned figures, and floats whose decimals run long.
    for (const float value :
         {2.416f, 1.339f, 3.0f, -0.1875f, 0.2f, 1e-7f, 123456.79f, 3.4e38f, 1.17549435e-38f, -0.18749957f, 0.0f}) {
        const double decimal = Kw_1_1::asWritten(value);
        EXPECT_EQ(float(decimal), value) << value;
        EXPECT_EQ(shortest(decimal), shortest(value)) << "the float's digits, without the noise";
    }
    EXPECT_EQ(Kw_1_1::asWritten(2.416f), 2.416);
    EXPECT_NE(double(2.416f), 2.416) << "which widening does not give";
    // NaN and the infinities have no decimal to go through and must come out as themselves.
    EXPECT_TRUE(std::isnan(Kw_1_1::asWritten(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(Kw_1_1::asWritten(-std::numeric_limits<float>::infinity()), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Kw_1_1::asWritten(Vec3f(2.416f, 1.339f, 3)), Vec3d<double>(2.416, 1.339, 3));
}

TEST(Vec3d, OnlyAVanishingVectorHasNoDirection)
{
    // A zero vector reports failure but still becomes the x axis, so code that ignores the result
    // holds a unit vector. The other one is short, with a squared length of about 1e-10, and must
    // not be taken for zero.
    Vec3f zero, tiny(0, 1e-5f, 0);
    EXPECT_FALSE(zero.normalize());
    EXPECT_EQ(zero, Vec3f(1, 0, 0));
    EXPECT_TRUE(tiny.normalize());
    EXPECT_FLOAT_EQ(tiny.y, 1);
}

TEST(Mat4d, AProductAppliesItsLeftFactorFirst)
{
    // The turn takes (1, 0, 0) to (0, 1, 0) and the move then gives (10, 1, 0). In the other order
    // the point would move to (11, 0, 0) first and end at (0, 11, 0).
    const Matrix turnThenMove = Matrix::rotation({0, 0, 1}, toRadians(90.0)) * Matrix::translation({10, 0, 0});
    EXPECT_NEAR((turnThenMove.transformPoint({1, 0, 0}) - Vector(10, 1, 0)).length(), 0, 1e-12);
}

TEST(Mat4d, Inverts)
{
    const Matrix rigid = Matrix::rotation({1, 2, 3}, 2) * Matrix::translation({4, 5, 6});
    // Its diagonal is all zeros, so an elimination that does not swap rows would divide by zero.
    const Matrix permutation = Matrix::fromAxes({0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    for (const Matrix& matrix : {rigid, permutation, Matrix::scaling({2, 3, 4}) * rigid})
        expectNear(matrix * matrix.inverted(), Matrix());

    Matrix inverse = rigid;
    // The rigid shortcut holds only for a rotation with a translation, so it is compared with the
    // general inverse on such a matrix and not on the scaled one.
    inverse.invertRigid();
    expectNear(inverse, rigid.inverted());
    EXPECT_FALSE(Matrix::scaling({1, 0, 1}).invert());
}

TEST(Mat4d, AxisAndAngleComeBack)
{
    const Vector axis = Vector(1, -2, 0.5).normalized();
    // Close to a half turn the part of the matrix that shows the axis's sign fades with the sine
    // of the angle. At exactly 180 degrees an axis and its opposite give the same matrix, so the
    // test stops just short of it.
    for (const double degrees : {30.0, 120.0, 179.99}) {
        const auto found = Matrix::rotation(axis, toRadians(degrees)).getAxisAngle();
        EXPECT_NEAR((found.xyz() - axis).length(), 0, 1e-9);
        EXPECT_NEAR(toDegrees(found.w), degrees, 1e-9);
    }
}

TEST(Mat4d, DecomposeMakesUpMissingAxes)
{
    const Matrix placed = Matrix::rotation({1, 1, 0}, 1) * Matrix::translation({1, 2, 3});
    Matrix scale, rotation;
    // A zero factor wipes out one axis of the product, and the last case wipes out two. The
    // rotation must still come out complete, with made-up axes that are perpendicular and of unit
    // length.
    for (const Vector factors : {Vector(2, 3, 4), Vector(2, 3, 0), Vector(0, 3, 0)}) {
        const Matrix whole = Matrix::scaling(factors) * placed;
        whole.decompose(scale, rotation);
        expectNear(scale * rotation, whole);
        // The rotation part also carries the translation, which the product above needs. It is
        // cleared only afterwards, because the transpose is the inverse of a pure rotation alone.
        rotation.setTranslation({});
        expectNear(rotation * rotation.transposed(), Matrix());
    }
}

} // namespace
} // namespace Yx
