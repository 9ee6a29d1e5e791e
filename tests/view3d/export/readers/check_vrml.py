"""Reads a VRML97 file with VTK, without a display, and prints 'actor POINTS CELLS' for each actor that has
geometry, followed by 'colors R G B, ...' (bytes) when the actor shows colours of its own, and at the end 'bounds XMIN
XMAX YMIN YMAX ZMIN ZMAX' of all the actors as the reader places them, to three places. Exits with 77 where VTK is
missing."""
import sys

try:
    import vtk
except ImportError:
    sys.exit(77)

window = vtk.vtkRenderWindow()
window.SetOffScreenRendering(1)
renderer = vtk.vtkRenderer()
window.AddRenderer(renderer)
importer = vtk.vtkVRMLImporter()
importer.SetFileName(sys.argv[1])
importer.SetRenderWindow(window)
importer.Update()
actors = renderer.GetActors()
actors.InitTraversal()
for _ in range(actors.GetNumberOfItems()):
    mapper = actors.GetNextActor().GetMapper()
    if mapper is None:
        continue
    data = mapper.GetInput()
    print("actor", data.GetNumberOfPoints(), data.GetNumberOfCells())
    # The importer keeps a shape's colours in a lookup table, one entry a colour.
    table = mapper.GetLookupTable()
    if mapper.GetScalarVisibility() and isinstance(table, vtk.vtkLookupTable):
        colors = [table.GetTableValue(i)[:3] for i in range(table.GetNumberOfTableValues())]
        print("colors", ", ".join(" ".join(str(round(c * 255)) for c in color) for color in colors))
bounds = renderer.ComputeVisiblePropBounds()
print("bounds", " ".join(f"{round(value, 3) + 0:g}" for value in bounds))
