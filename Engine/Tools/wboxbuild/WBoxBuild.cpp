// wboxbuild: writes a walk-box file ("wbox") with the engine's own serialiser
// from a small text description, so that a game's walk boxes are made by the
// engine's code rather than stored as opaque bytes.
//
// Usage: wboxbuild <description> <output file>
// The description holds one statement per line ('#' starts a comment):
//   vert <x> <y> <z>                   a vertex; vertices are numbered from 0
//   tri <a> <b> <c> [material]         a triangle over three vertices
//   quad <a> <b> <c> <d> [material]    two triangles (a, b, c) and (d, c, b),
//                                      each the other's quad partner
//   disabled <triangle>                the triangle starts switched off
// Triangles are numbered from 0 in the order they are made (a quad makes
// two). The material is the footstep material's number (1 "Default" when
// absent, up to 18). List each triangle's corners so that (b - a) x (c - a)
// points up (+y); the tool does not reorder them.
// Bad lines are refused by number. Exit status 0 on success, 1 with a message
// on standard error otherwise.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "navigation/WalkBoxes.h"
#include "ToolObjectFiles.h"
#include "types/EngineTypeRegistration.h"

namespace {

bool Fail(int line, const std::string& message) {
  std::fprintf(stderr, "wboxbuild: line %d: %s\n", line, message.c_str());
  return false;
}

bool ReadIndex(std::istringstream& in, int32_t limit, int32_t* out) {
  long long value = 0;
  if (!(in >> value) || value < 0 || value >= limit) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The optional material at the end of a line: 1 when absent.
bool ReadMaterial(std::istringstream& in, int32_t* out) {
  std::string word;
  *out = 1;
  if (!(in >> word)) return true;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (!end || *end != '\0' || value < 1 || value > 18) return false;
  *out = static_cast<int32_t>(value);
  std::string extra;
  return !(in >> extra);
}

bool Build(std::istream& text, WalkBoxes& boxes) {
  std::string raw;
  int line = 0;
  while (std::getline(text, raw)) {
    ++line;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word)) continue;
    std::string extra;
    if (word == "vert") {
      float x, y, z;
      if (!(in >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (in >> extra))
        return Fail(line, "vert needs three finite numbers");
      WalkBoxes::Vert vert;
      vert.mPos = Vector3(x, y, z);
      boxes.mVerts.Add(vert);
    } else if (word == "tri" || word == "quad") {
      const int corners = word == "tri" ? 3 : 4;
      int32_t v[4] = {0, 0, 0, 0};
      for (int i = 0; i < corners; ++i) {
        if (!ReadIndex(in, boxes.mVerts.GetSize(), &v[i]))
          return Fail(line, word + " needs " + std::to_string(corners) + " indices of vertices made above");
      }
      int32_t material = 1;
      if (!ReadMaterial(in, &material)) return Fail(line, "the material is a number from 1 to 18");
      WalkBoxes::Tri tri;
      tri.mFootstepMaterial = SoundFootsteps::EnumMaterial(material);
      tri.mVerts = {{v[0], v[1], v[2]}};
      if (corners == 3) {
        boxes.mTris.Add(tri);
        continue;
      }
      const int32_t first = boxes.mTris.GetSize();
      tri.mQuadBuddy = first + 1;
      boxes.mTris.Add(tri);
      tri.mVerts = {{v[3], v[2], v[1]}};
      tri.mQuadBuddy = first;
      boxes.mTris.Add(tri);
    } else if (word == "disabled") {
      int32_t t = 0;
      if (!ReadIndex(in, boxes.mTris.GetSize(), &t) || (in >> extra))
        return Fail(line, "disabled needs the index of a triangle made above");
      boxes.mTris[t].mFlags.Set(WalkBoxes::eTriFlag_Disabled);
    } else {
      return Fail(line, "unknown statement '" + word + "'");
    }
  }
  if (boxes.mTris.GetSize() == 0) return Fail(line, "no triangles");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wboxbuild <description> <output file>\n");
    return 1;
  }
  std::ifstream text(argv[1]);
  if (!text) {
    std::fprintf(stderr, "wboxbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  RegisterEngineTypes();
  WalkBoxes boxes;
  if (!Build(text, boxes)) return 1;
  boxes.Rebuild();
  const std::string out = argv[2];
  const size_t slash = out.find_last_of('/');
  boxes.mName = out.substr(slash == std::string::npos ? 0 : slash + 1).c_str();
  WalkBoxes copy;
  if (!ToolObjectFiles::ReadBack(boxes, copy, boxes.mName.c_str()) || !ToolObjectFiles::Write(boxes, out)) {
    std::fprintf(stderr, "wboxbuild: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
