// Hand-made walk boxes for the navigation tests: grids of unit cells, each
// split into two triangles, with cells left out as holes.
#pragma once

#include <functional>
#include <vector>

#include "navigation/WalkBoxes.h"

// A grid of nx by nz unit cells on the plane y = 0, origin at (0, 0, 0).
// `open(x, z)` says whether cell (x, z) is walkable. Vertices are shared
// between cells, so neighbouring cells link. Triangles of a cell are
// (a, c, b) and (b, c, d) with a = (x, z), b = (x + 1, z), c = (x, z + 1),
// d = (x + 1, z + 1): both face up (+y).
inline WalkBoxes MakeGridBoxes(int nx, int nz, const std::function<bool(int, int)>& open) {
  WalkBoxes boxes;
  std::vector<int> index((nx + 1) * (nz + 1), -1);
  auto vert = [&](int x, int z) {
    int& i = index[z * (nx + 1) + x];
    if (i < 0) {
      WalkBoxes::Vert v;
      v.mPos = Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z));
      boxes.mVerts.Add(v);
      i = boxes.mVerts.GetSize() - 1;
    }
    return i;
  };
  for (int z = 0; z < nz; ++z) {
    for (int x = 0; x < nx; ++x) {
      if (!open(x, z)) continue;
      const int a = vert(x, z), b = vert(x + 1, z), c = vert(x, z + 1), d = vert(x + 1, z + 1);
      WalkBoxes::Tri t;
      t.mVerts[0] = a;
      t.mVerts[1] = c;
      t.mVerts[2] = b;
      boxes.mTris.Add(t);
      t.mVerts[0] = b;
      t.mVerts[1] = c;
      t.mVerts[2] = d;
      boxes.mTris.Add(t);
    }
  }
  boxes.Rebuild();
  return boxes;
}
