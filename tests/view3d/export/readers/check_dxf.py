"""Reads a DXF file with ezdxf and prints what it holds: 'polyface VERTICES FACES' for each polyface mesh, then
'text TEXT' for each text. Exits with 77 where ezdxf is missing and with 1 when the file has errors."""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    for error in auditor.errors:
        print("error", error)
    sys.exit(1)
for entity in doc.modelspace():
    if entity.dxftype() == "POLYLINE" and entity.is_poly_face_mesh:
        vertices = sum(1 for v in entity.vertices if v.is_poly_face_mesh_vertex)
        faces = sum(1 for v in entity.vertices if v.is_face_record)
        print("polyface", vertices, faces)
    elif entity.dxftype() == "TEXT":
        print("text", entity.dxf.text)
    else:
        print(entity.dxftype())
