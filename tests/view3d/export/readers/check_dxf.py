"""Reads a DXF file with ezdxf and prints what it holds: 'polyface VERTICES FACES LAYER' for each polyface mesh, then
'text TEXT LAYER' for each text. Exits with 77 where ezdxf is missing and with 1 when the file has errors, or an
entity lies on a layer that the file's table does not hold or whose name is not valid."""
import sys

try:
    import ezdxf
    from ezdxf.lldxf.validator import is_valid_layer_name
except ImportError:
    sys.exit(77)

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    for error in auditor.errors:
        print("error", error)
    sys.exit(1)
defined = {layer.dxf.name for layer in doc.layers}
for entity in doc.modelspace():
    layer = entity.dxf.layer
    if layer not in defined or not is_valid_layer_name(layer):
        print("error: the layer", repr(layer), "is not in the table or is no valid name")
        sys.exit(1)
    if entity.dxftype() == "POLYLINE" and entity.is_poly_face_mesh:
        vertices = sum(1 for v in entity.vertices if v.is_poly_face_mesh_vertex)
        faces = sum(1 for v in entity.vertices if v.is_face_record)
        print("polyface", vertices, faces, layer)
    elif entity.dxftype() == "TEXT":
        print("text", entity.dxf.text, layer)
    else:
        print(entity.dxftype(), layer)
