// Reads an IGES file and prints "faces N valid V": the faces of the shape that it transfers, and whether the shape is
// a valid one. Exits with 1 when the file cannot be read.

#include <BRepCheck_Analyzer.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Shape.hxx>

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    IGESControl_Reader reader;
    if (reader.ReadFile(argv[1]) != IFSelect_RetDone)
        return 1;
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    int faces = 0;
    for (TopExp_Explorer face(shape, TopAbs_FACE); face.More(); face.Next())
        ++faces;
    std::cout << "faces " << faces << " valid " << (!shape.IsNull() && BRepCheck_Analyzer(shape).IsValid()) << '\n';
    return 0;
}
