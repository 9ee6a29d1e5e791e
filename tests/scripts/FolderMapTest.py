#!/usr/bin/env python3
"""Feeds scripts/folder-map and scripts/folder-pairs a small map and a small tree, each spoilt in one way, and checks
that they fail where the map is at fault and say on which line."""

import importlib.machinery
import importlib.util
import pathlib
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "scripts"


def load(name):
    # The compiled form would land beside the script, in the source tree.
    sys.dont_write_bytecode = True
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(SCRIPTS / name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


folder_pairs = load("folder-pairs")
folder_map = folder_pairs.load_folder_map()

MESH_ROW = "| `mesh/` | Meshes | scene | |"
EDITING_ROW = "| `editing/` | Editing aids | scene, mesh | |"
LIBRARY_ROW = "| `Library.cpp` | The library's start | scene, mesh | |"
FIRST_REASON = "- scene → viewer: a node wakes the views that show it,\n  and a view draws the nodes."
REASONS = f"{FIRST_REASON}\n- scene → mesh: a node measures its mesh, which is a node."
PLATFORM_ROWS = (
    "| `base/` | Pointers | the standard library | |\n"
    "| `geometry/` | Boxes | base | |\n"
    "| `model/` | Objects | base, geometry | |\n"
)
# Line 8 is the row of mesh/, line 14 the first reason and 16 the second; the cases count from there.
MAP = f"""# Architecture

| `src/view3d/` | Holds | May include | And, above it |
|---|---|---|---|
| `*.h` | The headers at the top | nothing | |
| `scene/` | Nodes | nothing | viewer, mesh |
| `viewer/` | Views | scene | |
{MESH_ROW}
{EDITING_ROW}
{LIBRARY_ROW}

The pairs that stay, each by the exception that makes it:

{REASONS}

Prose after the list is free: scene → viewer has its reason above.

| `platform/` | Holds | May include | And, above it |
|---|---|---|---|
{PLATFORM_ROWS}
## Next
"""

TREE = {
    "src/view3d/Yx3d.h": "#include <string>\n",
    "src/view3d/Library.cpp": (
        '#include "view3d/Yx3d.h"\n#include "view3d/scene/Node.h"\n#include "view3d/mesh/Mesh.h"\n'
    ),
    "src/view3d/scene/Node.h": '#include "view3d/viewer/View.h"\n#include "base/Ptr.h"\n',
    "src/view3d/scene/Extent.cpp": '#include "view3d/mesh/Mesh.h"\n',
    "src/view3d/viewer/View.h": '#include "view3d/scene/Node.h"\n',
    "src/view3d/mesh/Mesh.h": '#include "view3d/scene/Node.h"\n#include "model/Object.h"\n',
    "src/view3d/editing/Aid.cpp": '#include "view3d/scene/Node.h"\n#include "view3d/mesh/Mesh.h"\n',
    "platform/base/Ptr.h": "#include <memory>\n",
    "platform/geometry/Box.h": '#include "base/Ptr.h"\n',
    "platform/model/Object.h": '#include "base/Ptr.h"\n#include "geometry/Box.h"\n',
}

# (what is spoilt, the map's text as (old, new) replacements, files added to the tree, whether folder-pairs fails
# too, and the messages: each a tuple of the parts that one line of the output must hold). No messages: both pass.
CASES = [
    (
        "a second, identical row",
        [(MESH_ROW, f"{MESH_ROW}\n{MESH_ROW}")],
        {},
        True,
        [("docs/architecture.md:9:", "second row of mesh/", "line 8")],
    ),
    (
        "a second row before Library.cpp that lets mesh reach editing above it",
        [(LIBRARY_ROW, f"| `mesh/` | Meshes | scene, editing | |\n{LIBRARY_ROW}")],
        {"src/view3d/mesh/Clip.cpp": '#include "view3d/editing/Aid.h"\n'},
        True,
        [("docs/architecture.md:10:", "second row of mesh/", "line 8")],
    ),
    (
        "no separator row",
        [("|---|---|---|---|\n| `*.h`", "| `*.h`")],
        {},
        True,
        [("docs/architecture.md:4:", "table of src/view3d", "|---|")],
    ),
    (
        "an ASCII arrow",
        [("- scene → viewer:", "- scene -> viewer:")],
        {},
        True,
        [("docs/architecture.md:14:", "- LOWER → UPPER, UPPER: why", "'→'")],
    ),
    (
        "a reason without its colon",
        [("- scene → viewer:", "- scene → viewer")],
        {},
        True,
        [("docs/architecture.md:14:", "- LOWER → UPPER, UPPER: why", "':'")],
    ),
    (
        "a reason without its dash",
        [("- scene → mesh:", "scene → mesh:")],
        {},
        True,
        [("docs/architecture.md:16:", "- LOWER → UPPER, UPPER: why", "'- '")],
    ),
    (
        "a continuation that is not indented",
        [("\n  and a view", "\nand a view")],
        {},
        True,
        [("docs/architecture.md:15:", "two spaces")],
    ),
    (
        "an empty reason",
        [(FIRST_REASON, "- scene → viewer:")],
        {},
        True,
        [("docs/architecture.md:14:", "scene → viewer", "why")],
    ),
    (
        "a table without rows",
        [(PLATFORM_ROWS, "")],
        {},
        False,
        [
            ("the table of platform", "no rows"),
            ("platform/base has no row", "'| `base/` | what it holds | the standard library | |'"),
            ("platform/geometry has no row", "'| `geometry/` | what it holds | base | |'"),
            ("platform/model has no row", "'| `model/` | what it holds | base, geometry | |'"),
        ],
    ),
    (
        "two missing rows, one folder including the other",
        [(f"{MESH_ROW}\n{EDITING_ROW}\n", "")],
        {},
        False,
        [("view3d/editing has no row", "'| `editing/` | what it holds | scene, mesh | |'")],
    ),
    (
        "a row that names its own folder",
        [(MESH_ROW, "| `mesh/` | Meshes | scene, mesh | |")],
        {},
        False,
        [("row of view3d/mesh", "names mesh itself")],
    ),
    (
        "a cell that names a folder twice",
        [(EDITING_ROW, "| `editing/` | Editing aids | scene, mesh, scene | |")],
        {},
        False,
        [("row of view3d/editing", "names scene twice")],
    ),
    (
        "a space at the end of a folder's name, which is passed over",
        [(MESH_ROW, "| `mesh/ ` | Meshes | scene | |")],
        {},
        False,
        [],
    ),
]


def spoilt(replacements):
    text = MAP
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new)
    return text


def make_tree(root, files):
    for name, text in {**TREE, **files}.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def both(root, text):
    return folder_map.problems_of(root, text), folder_pairs.problems_of(folder_map, root, text)


class FolderMapTest(unittest.TestCase):
    def assertReported(self, message, problems):
        self.assertTrue(
            any(all(part in problem for part in message) for problem in problems),
            f"no line holds all of {message}:\n" + "\n".join(problems),
        )

    def test_the_small_map_holds_its_tree(self):
        with tempfile.TemporaryDirectory() as folder:
            make_tree(pathlib.Path(folder), {})
            self.assertEqual(both(pathlib.Path(folder), MAP), ([], []))

    def test_the_project_holds_its_map(self):
        root = folder_map.ROOT
        self.assertEqual(both(root, (root / folder_map.MAP).read_text()), ([], []))

    def test_each_fault_of_the_map_is_reported_with_its_line(self):
        for name, replacements, files, pairs_fail_too, messages in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                make_tree(pathlib.Path(folder), files)
                map_problems, pair_problems = both(pathlib.Path(folder), spoilt(replacements))
                if not messages:
                    self.assertEqual((map_problems, pair_problems), ([], []))
                for message in messages:
                    self.assertReported(message, map_problems)
                    if pairs_fail_too:
                        self.assertReported(message, pair_problems)


if __name__ == "__main__":
    unittest.main()
