// meshbuild: makes meshes from a small text description of boxes, cylinders,
// spheres and planes and writes them as "d3dmesh" files with the engine's own
// serialiser, so that a game's simple geometry needs no outside modelling
// tool.
//
// Usage:
//   meshbuild <description> <output folder>
//   meshbuild --check <d3dmesh file>    loads the file through the engine's
//                                       loader and prints what it holds
//
// The description holds one statement per line ('#' starts a comment):
//   mesh <file name>                    first statement
//   texture <slot> <texture file>       adds a texture to a slot (diffuse,
//                                       lightmap, normalmap, detail, specular,
//                                       emissive or a number 0..13)
//   palette <bone> [<bone> ...]         a bone palette; shapes after it are
//                                       skinned (blend weights and indices)
//                                       and the mesh is marked deformable
//   bone <index>                        the palette bone of the next shapes
//   set [<diffuse texture file>|-] [alpha <mode>] [flags <flag>[,<flag>...]]
//       [<slot> <texture file>] ... [reflectivity <value>]
//                                       starts a triangle set; modes and flags
//                                       by their names, with or without the
//                                       "eBlendMode" / "eFlag" prefix; a slot
//                                       name (as for texture) gives the set
//                                       that slot's texture. A mesh with a
//                                       light-mapped set gets light-map
//                                       coordinates: each face's quad spans
//                                       the whole light map
//   colour <RRGGBBAA>                   vertex colour of the next shapes
//   uv <u repeat> <v repeat>            texture repeats of the next shapes
//   box <cx> <cy> <cz> <sx> <sy> <sz>   an axis-aligned box: centre and size
//   cylinder <cx> <cy> <cz> <radius> <height> <segments>
//                                       upright, base at the centre, capped
//   sphere <cx> <cy> <cz> <radius> <segments>
//                                       centred there; segments around, half
//                                       as many bands from pole to pole
//   plane <cx> <cy> <cz> <sx> <sz>      facing up
// Shapes go into the current triangle set (a first one is made when none is
// open). Exit status 0 on success, 1 with a message on standard error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "handles/HandleTable.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/D3DMesh.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Returns the exit status 1, so a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "meshbuild: %s\n", message.c_str());
  return 1;
}

// One corner as the shapes produce it; MakeStream later splits these into one buffer per
// attribute.
struct Vertex {
  float p[3];
  float n[3];
  float uv[2];
  float uv2[2];  // light-map coordinates
  uint8_t colour[4];
  uint8_t bone;
};

// Collects the mesh while the statements are read. Colour, repeats and bone are current settings,
// copied into each vertex as it is made, so changing them affects later shapes only. Vertices and
// indices are only ever appended, which keeps each triangle set one unbroken range of indices.
struct Builder {
  D3DMesh mesh;
  std::string fileName;
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  uint8_t colour[4] = {255, 255, 255, 255};
  float uRepeat = 1.0f, vRepeat = 1.0f;
  int32_t bone = 0;
  bool skinned = false;
  // -1 means that no set is open.
  int32_t setStart = -1;  // first index of the open set

  // Adds four vertices of its own and two triangles that share the diagonal from a to c. The edge
  // from a to b is the lower one in the texture: a gets (0, v), b (u, v), c (u, 0) and d (0, 0).
  // Reordering the corners therefore changes both the texture's direction and the winding.
  void Quad(const float a[3], const float b[3], const float c[3], const float d[3], const float n[3], float u,
            float v) {
    // Indices are 16 bits wide, so this cast may wrap in the middle of a large shape; Statement
    // then refuses the vertex count before the indices are used.
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    const float* corners[4] = {a, b, c, d};
    const float uvs[4][2] = {{0, v}, {u, v}, {u, 0}, {0, 0}};
    const float whole[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
      Vertex vertex{};
      std::memcpy(vertex.p, corners[k], sizeof(vertex.p));
      std::memcpy(vertex.n, n, sizeof(vertex.n));
      vertex.uv[0] = uvs[k][0];
      vertex.uv[1] = uvs[k][1];
      // The light map takes the whole 0..1 square whatever the texture repeats are.
      vertex.uv2[0] = whole[k][0];
      vertex.uv2[1] = whole[k][1];
      std::memcpy(vertex.colour, colour, 4);
      vertex.bone = static_cast<uint8_t>(bone);
      vertices.push_back(vertex);
    }
    // With base 8 this appends 8 9 10 and 8 10 11.
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + k));
  }
  // Adds one triangle with three vertices of its own. The given coordinates serve the texture and
  // the light map alike, and the uv repeats don't apply.
  void Triangle(const float a[3], const float b[3], const float c[3], const float n[3], const float uvs[3][2]) {
    const uint16_t base = static_cast<uint16_t>(vertices.size());
    const float* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      Vertex vertex{};
      std::memcpy(vertex.p, corners[k], sizeof(vertex.p));
      std::memcpy(vertex.n, n, sizeof(vertex.n));
      vertex.uv[0] = uvs[k][0];
      vertex.uv[1] = uvs[k][1];
      vertex.uv2[0] = uvs[k][0];
      vertex.uv2[1] = uvs[k][1];
      std::memcpy(vertex.colour, colour, 4);
      vertex.bone = static_cast<uint8_t>(bone);
      vertices.push_back(vertex);
    }
    for (int k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>(base + k));
  }
  void Box(float cx, float cy, float cz, float sx, float sy, float sz) {
    const float x0 = cx - sx / 2, x1 = cx + sx / 2, y0 = cy - sy / 2, y1 = cy + sy / 2, z0 = cz - sz / 2,
                z1 = cz + sz / 2;
    // Corners 0 to 3 go round the low z side and corners 4 to 7 are the same ones at high z, so
    // p[k + 4] lies straight behind p[k].
    const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    const float nx0[3] = {-1, 0, 0}, nx1[3] = {1, 0, 0}, ny0[3] = {0, -1, 0}, ny1[3] = {0, 1, 0},
                nz0[3] = {0, 0, -1}, nz1[3] = {0, 0, 1};
    // Each side gets its own four vertices, because a corner needs a different normal on each of
    // the three sides that meet there. A box thus adds 24 vertices and 36 indices.
    Quad(p[0], p[1], p[2], p[3], nz0, uRepeat, vRepeat);  // front (-z)
    Quad(p[5], p[4], p[7], p[6], nz1, uRepeat, vRepeat);  // back
    Quad(p[4], p[0], p[3], p[7], nx0, uRepeat, vRepeat);  // left
    Quad(p[1], p[5], p[6], p[2], nx1, uRepeat, vRepeat);  // right
    Quad(p[3], p[2], p[6], p[7], ny1, uRepeat, vRepeat);  // top
    Quad(p[4], p[5], p[1], p[0], ny0, uRepeat, vRepeat);  // bottom
  }
  void Plane(float cx, float cy, float cz, float sx, float sz) {
    const float a[3] = {cx - sx / 2, cy, cz - sz / 2}, b[3] = {cx + sx / 2, cy, cz - sz / 2},
                c[3] = {cx + sx / 2, cy, cz + sz / 2}, d[3] = {cx - sx / 2, cy, cz + sz / 2}, up[3] = {0, 1, 0};
    // Starting at the high z edge makes v run from 0 at low z to vRepeat at high z.
    Quad(d, c, b, a, up, uRepeat, vRepeat);
  }
  // Each segment adds a side quad and a triangle in each cap, which is 10 vertices and 12 indices;
  // 256 segments make 2560 vertices.
  void Cylinder(float cx, float cy, float cz, float r, float h, int segments) {
    const float pi = 3.14159265358979f;
    for (int i = 0; i < segments; ++i) {
      const float t0 = 2 * pi * i / segments, t1 = 2 * pi * (i + 1) / segments;
      const float a[3] = {cx + r * std::cos(t0), cy, cz + r * std::sin(t0)};
      const float b[3] = {cx + r * std::cos(t1), cy, cz + r * std::sin(t1)};
      const float c[3] = {b[0], cy + h, b[2]}, d[3] = {a[0], cy + h, a[2]};
      const float tm = (t0 + t1) / 2;
      // One normal, taken at the middle angle, serves all four corners, so each side is shaded
      // flat.
      const float n[3] = {std::cos(tm), 0, std::sin(tm)};
      Quad(b, a, d, c, n, uRepeat / segments, vRepeat);
      const float top[3] = {cx, cy + h, cz}, bottom[3] = {cx, cy, cz}, up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
      // Maps the cap's circle into the unit square: the centre is (0.5, 0.5), and a rim point at
      // angle 0 is (1, 0.5).
      const float uvs[3][2] = {{0.5f, 0.5f}, {0.5f + 0.5f * std::cos(t1), 0.5f + 0.5f * std::sin(t1)},
                               {0.5f + 0.5f * std::cos(t0), 0.5f + 0.5f * std::sin(t0)}};
      Triangle(top, c, d, up, uvs);
      Triangle(bottom, a, b, down, uvs);
    }
  }

  // Bands from the lower pole up, each quad wound as the cylinder's sides
  // (lower edge first) so the outside faces out; the poles' quads are
  // triangles with two corners in one place.
  void Ball(float cx, float cy, float cz, float r, int segments) {
    const float pi = 3.14159265358979f;
    // Integer division rounds down, so 9 segments give 4 bands. The largest sphere, 128 segments
    // by 64 bands, adds 32768 vertices.
    const int bands = segments / 2;
    // phi is the angle above the equator, from -pi/2 at the lower pole to pi/2 at the upper one,
    // and t goes round the y axis.
    const auto at = [&](float phi, float t, float* out) {
      out[0] = cx + r * std::cos(phi) * std::cos(t);
      out[1] = cy + r * std::sin(phi);
      out[2] = cz + r * std::cos(phi) * std::sin(t);
    };
    for (int i = 0; i < bands; ++i) {
      const float p0 = -pi / 2 + pi * i / bands, p1 = -pi / 2 + pi * (i + 1) / bands, pm = (p0 + p1) / 2;
      for (int j = 0; j < segments; ++j) {
        const float t0 = 2 * pi * j / segments, t1 = 2 * pi * (j + 1) / segments, tm = (t0 + t1) / 2;
        float a[3], b[3], c[3], d[3];
        at(p0, t0, a);
        at(p0, t1, b);
        at(p1, t1, c);
        at(p1, t0, d);
        // The direction of the quad's middle, of unit length by construction; all four corners
        // share it, so the ball is shaded in facets.
        const float n[3] = {std::cos(pm) * std::cos(tm), std::sin(pm), std::cos(pm) * std::sin(tm)};
        Quad(b, a, d, c, n, uRepeat / segments, vRepeat / bands);
      }
    }
  }

  // Closes the open triangle set: its range, vertex span and bounds.
  void CloseSet() {
    // Does nothing without an open set, so both the set statement and Build can call it
    // unconditionally.
    if (setStart < 0) return;
    // The open set is the last one in the list, because a new set is added only after this has
    // closed the one before.
    D3DMesh::TriangleSet& set = mesh.mTriangleSets[mesh.mTriangleSets.GetSize() - 1];
    set.mStartIndex = setStart;
    // A second box in a set of its own starts at index 36 and ends at 72, which gives 36 indices
    // and 12 triangles.
    set.mNumTotalIndices = static_cast<int32_t>(indices.size()) - setStart;
    set.mNumPrimitives = set.mNumTotalIndices / 3;
    // A set closed without shapes keeps these zeros and the default box.
    int32_t lo = 0, hi = 0;
    BoundingBox box;
    for (size_t i = size_t(setStart); i < indices.size(); ++i) {
      const int32_t v = indices[i];
      const Vector3 p(vertices[size_t(v)].p[0], vertices[size_t(v)].p[1], vertices[size_t(v)].p[2]);
      // The first vertex seeds the range and the box; starting from zero would stretch both
      // towards vertex 0 and the origin.
      if (i == size_t(setStart)) {
        lo = hi = v;
        box.SetPoint(p);
      } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        box.mMin = Vector3(std::min(box.mMin.x, p.x), std::min(box.mMin.y, p.y), std::min(box.mMin.z, p.z));
        box.mMax = Vector3(std::max(box.mMax.x, p.x), std::max(box.mMax.y, p.y), std::max(box.mMax.z, p.z));
      }
    }
    set.mMinVertIndex = lo;
    set.mMaxVertIndex = hi;
    set.mBoundingBox = box;
    set.mBoundingSphere = SphereAround(box);
    setStart = -1;
  }
  // Centres the sphere on the box with half the diagonal as radius, so it encloses the box but is
  // not always the tightest fit round the shape. A 2 by 2 by 2 box gives about 1.73. It serves the
  // sets and the whole mesh alike.
  static Sphere SphereAround(const BoundingBox& box) {
    const Vector3 c((box.mMin.x + box.mMax.x) / 2, (box.mMin.y + box.mMax.y) / 2, (box.mMin.z + box.mMax.z) / 2);
    const float dx = box.mMax.x - c.x, dy = box.mMax.y - c.y, dz = box.mMax.z - c.z;
    return Sphere(c, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
};

// Wants exactly count finite numbers: too few, a word that isn't a number, or anything left over
// fails. After a failure out may be partly overwritten, so callers test the result before they
// look at the values.
bool ParseFloats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(in >> out[i]) || !std::isfinite(out[i])) return false;
  }
  std::string rest;
  return !(in >> rest);
}

// A name from a member's value list or flag list, with or without its prefix.
bool FindEnumValue(const char* member, const std::string& name, const char* prefix, int32_t* value) {
  // Names come from the engine's own type description, so what is accepted follows the members
  // registered there. An unknown member skips both loops and returns false.
  const MetaMemberDescription* m = GetTypeDescription<D3DMesh::TriangleSet>()->GetMemberDescription(member);
  for (const MetaEnumDescription* e = m ? m->mpEnumDescriptions : nullptr; e; e = e->mpNext) {
    // The comma expression stores the value and then returns true; without a match *value keeps
    // what it had.
    if (name == e->mpEnumName || std::string(prefix) + name == e->mpEnumName) return *value = e->mEnumIntValue, true;
  }
  for (const MetaFlagDescription* f = m ? m->mpFlagDescriptions : nullptr; f; f = f->mpNext) {
    if (name == f->mpFlagName || std::string(prefix) + name == f->mpFlagName) return *value = f->mFlagValue, true;
  }
  return false;
}

// Gives the slot for one of the six names or for a decimal number below kTextureSlotCount, and -1
// for anything else.
int32_t SlotByName(const std::string& name) {
  static const std::map<std::string, int32_t> kSlots = {
      {"diffuse", D3DMesh::eTexture_Diffuse},   {"lightmap", D3DMesh::eTexture_LightMap},
      {"normalmap", D3DMesh::eTexture_NormalMap}, {"detail", D3DMesh::eTexture_Detail},
      {"specular", D3DMesh::eTexture_Specular}, {"emissive", D3DMesh::eTexture_Emissive}};
  const auto found = kSlots.find(name);
  if (found != kSlots.end()) return found->second;
  char* end = nullptr;
  const long n = std::strtol(name.c_str(), &end, 10);
  // The check on end refuses trailing characters such as "3x", and an empty name would otherwise
  // read as 0.
  return !name.empty() && *end == 0 && n >= 0 && n < D3DMesh::kTextureSlotCount ? int32_t(n) : -1;
}

// Returns the texture's index within its slot's list, adding it when it is new. Each slot counts
// on its own, so index 0 in two slots means two separate entries.
int32_t AddTexture(D3DMesh& mesh, int32_t slot, const std::string& file) {
  DCArray<D3DMesh::Texture>& list = mesh.mTextures[slot];
  const Symbol name(file.c_str());
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    // Sets that name the same file in the same slot share one entry.
    if (list[i].mNameSymbol == name) return i;
  }
  D3DMesh::Texture* texture = list.AddDefault();
  texture->mName = Handle<R7Texture>(ResourceAddress(file.c_str()));
  texture->mNameSymbol = name;
  texture->mFlags.Set(slot == D3DMesh::eTexture_LightMap ? D3DMesh::Texture::eFlagHasLightmap
                                                         : D3DMesh::Texture::eFlagHasNonLightmap);
  return list.GetSize() - 1;
}

// One statement; false with the reason in error.
bool Statement(Builder& b, const std::string& keyword, std::istringstream& in, std::string& error) {
  // Six is the most numbers a shape takes, as for box and cylinder.
  float f[6];
  if (keyword == "texture") {
    std::string slotName, file, rest;
    if (!(in >> slotName >> file) || (in >> rest)) return error = "texture <slot> <texture file>", false;
    // In these returns the comma expression fills in error first and then yields false.
    const int32_t slot = SlotByName(slotName);
    if (slot < 0) return error = "unknown texture slot \"" + slotName + "\"", false;
    AddTexture(b.mesh, slot, file);
  } else if (keyword == "palette") {
    DCArray<D3DMesh::PaletteEntry>* palette = b.mesh.mBonePalettes.AddDefault();
    std::string bone;
    while (in >> bone) palette->AddDefault()->mBoneName = Symbol(bone.c_str());
    // The palette has been added by now, but a false return ends the whole build, so nothing needs
    // undoing.
    if (palette->GetSize() == 0 || palette->GetSize() > D3DMesh::kMaxPaletteBones)
      return error = "a palette names 1 to 64 bones", false;
    // Holds for the rest of the description and makes Build write blend data for every vertex,
    // including those made before the palette.
    b.skinned = true;
  } else if (keyword == "bone") {
    // The number is read as a float, so the floor comparison is what refuses 1.5.
    if (!ParseFloats(in, f, 1) || f[0] < 0 || f[0] != std::floor(f[0])) return error = "bone <index>", false;
    const int32_t palettes = b.mesh.mBonePalettes.GetSize();
    // The index counts from 0 within the latest palette: with three bones, 0 to 2 are valid.
    if (palettes == 0 || f[0] >= b.mesh.mBonePalettes[palettes - 1].GetSize())
      return error = "bone index past the palette", false;
    b.bone = int32_t(f[0]);
  } else if (keyword == "set") {
    // Must come before AddDefault, because CloseSet writes into the last set of the list.
    b.CloseSet();
    D3DMesh::TriangleSet* set = b.mesh.mTriangleSets.AddDefault();
    b.setStart = static_cast<int32_t>(b.indices.size());
    // The set takes the latest palette at the moment it opens.
    if (b.skinned) set->mBonePaletteIndex = b.mesh.mBonePalettes.GetSize() - 1;
    std::string word;
    // With no word, or with "-", the diffuse index stays at its default.
    if (in >> word && word != "-") {
      // Without this check, a forgotten texture would make the option's name the texture file.
      if (word == "alpha" || word == "flags") return error = "set <diffuse texture file>|- [alpha <mode>] [flags <flags>]", false;
      // Adding a texture changes mTextures and not mTriangleSets, so the set pointer stays valid
      // through the options below.
      set->mTxIndex[D3DMesh::eTexture_Diffuse] = AddTexture(b.mesh, D3DMesh::eTexture_Diffuse, word);
    }
    // The remaining words come in pairs of an option and its value, in any order; a later pair for
    // the same slot replaces the earlier index.
    while (in >> word) {
      std::string value;
      if (!(in >> value)) return error = "\"" + word + "\" wants a value", false;
      if (word == "alpha") {
        if (!FindEnumValue("mAlphaMode", value, "eBlendMode", &set->mAlphaMode))
          return error = "unknown alpha mode \"" + value + "\"", false;
      } else if (word == "flags") {
        std::istringstream names(value);
        std::string name;
        // Flags are split at commas within one word, so the list can't hold blanks.
        while (std::getline(names, name, ',')) {
          int32_t bit = 0;
          if (!FindEnumValue("mFlags", name, "eFlag", &bit)) return error = "unknown flag \"" + name + "\"", false;
          set->mFlags.Set(uint32_t(bit));
        }
      } else if (word == "reflectivity") {
        char* end = nullptr;
        set->mfReflectivity = std::strtof(value.c_str(), &end);
        // Refuses trailing characters such as "0.5x" as well as inf and nan.
        if (*end != 0 || !std::isfinite(set->mfReflectivity)) return error = "reflectivity <value>", false;
      } else if (SlotByName(word) >= 0) {
        const int32_t slot = SlotByName(word);
        set->mTxIndex[slot] = AddTexture(b.mesh, slot, value);
      } else {
        return error = "unknown set option \"" + word + "\"", false;
      }
    }
  } else if (keyword == "colour") {
    std::string hex, rest;
    // Requires exactly eight hex digits, so the alpha can't be left out and strtoul can't meet a
    // sign or a prefix.
    if (!(in >> hex) || (in >> rest) || hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return error = "colour <RRGGBBAA>", false;
    const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
    // Takes the bytes from the top down: FF8000C0 gives 255, 128, 0 and 192 for red, green, blue
    // and alpha.
    for (int k = 0; k < 4; ++k) b.colour[k] = uint8_t(value >> (24 - 8 * k));
  } else if (keyword == "uv") {
    if (!ParseFloats(in, f, 2)) return error = "uv <u repeat> <v repeat>", false;
    b.uRepeat = f[0];
    b.vRepeat = f[1];
  } else if (keyword == "box" || keyword == "plane" || keyword == "cylinder" || keyword == "sphere") {
    if (b.setStart < 0) {
      // The set is opened with an empty stream, because in still holds the shape's numbers. The
      // call can't recurse further, as the set branch doesn't call Statement.
      std::istringstream none;
      if (!Statement(b, "set", none, error)) return false;
    }
    if (keyword == "box") {
      // The values in f are looked at only once ParseFloats has succeeded.
      if (!ParseFloats(in, f, 6) || f[3] <= 0 || f[4] <= 0 || f[5] <= 0)
        return error = "box <cx> <cy> <cz> <sx> <sy> <sz> (sizes above 0)", false;
      b.Box(f[0], f[1], f[2], f[3], f[4], f[5]);
    } else if (keyword == "plane") {
      if (!ParseFloats(in, f, 5) || f[3] <= 0 || f[4] <= 0) return error = "plane <cx> <cy> <cz> <sx> <sz>", false;
      b.Plane(f[0], f[1], f[2], f[3], f[4]);
    } else if (keyword == "sphere") {
      // At least 4 segments leave two bands. A fraction passes the range test and is cut off
      // below, so 8.7 makes 8 segments.
      if (!ParseFloats(in, f, 5) || f[3] <= 0 || f[4] < 4 || f[4] > 128)
        return error = "sphere <cx> <cy> <cz> <radius> <segments 4..128>", false;
      b.Ball(f[0], f[1], f[2], f[3], int(f[4]));
    } else {
      if (!ParseFloats(in, f, 6) || f[3] <= 0 || f[4] <= 0 || f[5] < 3 || f[5] > 256)
        return error = "cylinder <cx> <cy> <cz> <radius> <height> <segments 3..256>", false;
      b.Cylinder(f[0], f[1], f[2], f[3], f[4], int(f[5]));
    }
    // Checked after the shape is added. With 65535 vertices the highest index is 65534, which
    // still fits 16 bits; beyond that, indices may have wrapped and the build stops.
    if (b.vertices.size() > 65535) return error = "more than 65535 vertices", false;
  } else {
    return error = "unknown statement \"" + keyword + "\"", false;
  }
  return true;
}

// Copies one attribute out of the vertices into a buffer of its own, where read returns component
// k of a vertex. The stride is count elements of T, so three floats make 12 bytes. It returns null
// when the copy can't be made, which Build finds out later through GetStream.
template <class T>
R7VertexBuffer* MakeStream(const std::vector<Vertex>& vertices, int32_t slot, uint32_t count, int32_t type,
                           T (*read)(const Vertex&, uint32_t)) {
  std::vector<T> data;
  for (const Vertex& v : vertices) {
    for (uint32_t k = 0; k < count; ++k) data.push_back(read(v, k));
  }
  auto* buffer = new R7VertexBuffer;
  if (!buffer->CreateCpuCopy(int32_t(vertices.size()), int32_t(sizeof(T) * count), data.data())) {
    R7RenderResource::Destroy(buffer);
    return nullptr;
  }
  buffer->SetComponent(slot, 0, count, type);
  return buffer;
}

int WriteMesh(D3DMesh& mesh, const std::string& outPath) {
  // CreateAlways replaces a file that is already there.
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (Meta::SerializeObject(&mesh, GetTypeDescription<D3DMesh>(), nullptr, &writer) != 1)
    return Fail("the mesh " + outPath + " does not write");
  // The result of Close counts too: a file that could not be finished is reported as not written.
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

// Reads the whole description, then completes the bounds, streams and flags, validates the mesh
// and writes it. A bad statement or a failed validation returns before the output file is opened,
// so an earlier output stays as it was.
int Build(const std::string& path, const std::string& folder) {
  std::ifstream file(path);
  if (!file) return Fail("cannot read " + path);
  Builder b;
  std::string line, error;
  // Blank and comment lines are counted too, so the number in a message matches the file.
  for (int number = 1; std::getline(file, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string keyword;
    if (!(in >> keyword)) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (keyword == "mesh") {
      std::string rest;
      // A non-empty fileName means that mesh was already given; testing it first refuses a second
      // one before the name is overwritten.
      if (!b.fileName.empty() || !(in >> b.fileName) || (in >> rest)) return Fail(where + "one mesh <file name> first");
      continue;
    }
    if (b.fileName.empty()) return Fail(where + "the description starts with mesh <file name>");
    if (!Statement(b, keyword, in, error)) return Fail(where + error);
  }
  if (b.fileName.empty()) return Fail(path + ": no mesh statement");
  // The last set has no later set statement to close it.
  b.CloseSet();
  // The bounds below start from vertices[0], so an empty mesh must not get past here.
  if (b.vertices.empty()) return Fail(path + ": the mesh has no shapes");

  D3DMesh& mesh = b.mesh;
  const size_t slash = b.fileName.find_last_of('/');
  // The mesh's name drops the folders while the output path keeps them: "props/crate.d3dmesh" is
  // named "crate.d3dmesh" but written under props.
  mesh.mName = String((slash == std::string::npos ? b.fileName : b.fileName.substr(slash + 1)).c_str());
  BoundingBox box;
  box.SetPoint(Vector3(b.vertices[0].p[0], b.vertices[0].p[1], b.vertices[0].p[2]));
  for (const Vertex& v : b.vertices) {
    box.mMin = Vector3(std::min(box.mMin.x, v.p[0]), std::min(box.mMin.y, v.p[1]), std::min(box.mMin.z, v.p[2]));
    box.mMax = Vector3(std::max(box.mMax.x, v.p[0]), std::max(box.mMax.y, v.p[1]), std::max(box.mMax.z, v.p[2]));
  }
  mesh.mBoundingBox = box;
  mesh.mBoundingSphere = Builder::SphereAround(box);

  const auto& vs = b.vertices;
  // Naming the element type explicitly lets the lambda convert to MakeStream's function pointer;
  // it must not capture anything.
  mesh.SetStream(D3DMesh::eStream_Position, MakeStream<float>(vs, 0, 3, eVTypeFloat, [](const Vertex& v, uint32_t k) { return v.p[k]; }));
  mesh.SetStream(D3DMesh::eStream_Normal, MakeStream<float>(vs, 2, 3, eVTypeFloat, [](const Vertex& v, uint32_t k) { return v.n[k]; }));
  mesh.SetStream(D3DMesh::eStream_UV1, MakeStream<float>(vs, 1, 2, eVTypeFloat, [](const Vertex& v, uint32_t k) { return v.uv[k]; }));
  mesh.SetStream(D3DMesh::eStream_Color, MakeStream<uint8_t>(vs, 5, 4, eVTypeU8N, [](const Vertex& v, uint32_t k) { return v.colour[k]; }));
  bool lightMapped = false;
  // All sets share the vertex streams, so a single light-mapped set gives every vertex light-map
  // coordinates.
  for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets) lightMapped |= set.mTxIndex[D3DMesh::eTexture_LightMap] >= 0;
  if (lightMapped)
    mesh.SetStream(D3DMesh::eStream_UV2, MakeStream<float>(vs, 9, 2, eVTypeFloat, [](const Vertex& v, uint32_t k) { return v.uv2[k]; }));
  bool zeroAlpha = false;
  // Only an alpha of exactly 0 counts; one such vertex is enough to flag the mesh.
  for (const Vertex& v : vs) zeroAlpha |= v.colour[3] == 0;
  if (zeroAlpha) mesh.mFlags.Set(D3DMesh::eHasZeroVertexAlpha);
  if (b.skinned) {
    // A mesh with a bone palette is drawn skinned by its agent's skeleton.
    mesh.mFlags.Set(D3DMesh::eDeformable);
    // Each vertex follows one bone entirely: the first weight is 1 and the others 0, matched by
    // the bone in the first index below.
    mesh.SetStream(D3DMesh::eStream_BlendWeight, MakeStream<float>(vs, 3, 3, eVTypeFloat, [](const Vertex&, uint32_t k) { return k == 0 ? 1.0f : 0.0f; }));
    mesh.SetStream(D3DMesh::eStream_BlendIndex, MakeStream<uint8_t>(vs, 4, 4, eVTypeU8, [](const Vertex& v, uint32_t k) { return k == 0 ? v.bone : uint8_t(0); }));
  }
  auto* indices = new R7IndexBuffer;
  // Attached before it is filled, so the early returns below don't leave a buffer that belongs to
  // no mesh.
  mesh.SetIndexBuffer(indices);
  for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s) {
    // Repeats the conditions under which the streams were made above; a new stream has to be added
    // in both places for its failure to be noticed.
    const bool wanted = s == D3DMesh::eStream_Position || s == D3DMesh::eStream_Normal || s == D3DMesh::eStream_UV1 ||
                        s == D3DMesh::eStream_Color || (lightMapped && s == D3DMesh::eStream_UV2) ||
                        (b.skinned && (s == D3DMesh::eStream_BlendWeight || s == D3DMesh::eStream_BlendIndex));
    if (wanted && !mesh.GetStream(s)) return Fail("no memory for the vertex streams");
  }
  if (!indices->CreateCpuCopy(int32_t(b.indices.size()), R7IndexBuffer::kFormat16, b.indices.data()))
    return Fail("no memory for the indices");
  // What the loader would refuse is not written.
  if (!mesh.ValidateBuffers() || mesh.ValidateTriangleSets() != 0) return Fail(path + ": the mesh does not hold together");
  return WriteMesh(mesh, folder + "/" + b.fileName);
}

// Loads a mesh file and prints its contents, returning the exit status. Load errors that don't
// stop the serialiser are printed as the warnings count and still give status 0.
int Check(const std::string& path) {
  Ptr<DataStream> source = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                                     DataStreamFile_Posix::eDisposition_OpenExisting);
  MetaStream reader;
  if (!source || !reader.Open(source, MetaStream::eMode_Read, 0)) return Fail("cannot read " + path);
  D3DMesh mesh;
  const int32_t result = Meta::SerializeObject(&mesh, GetTypeDescription<D3DMesh>(), nullptr, &reader);
  // Read before the stream is closed.
  const int32_t errors = reader.GetErrorCount();
  reader.Close();
  if (result != 1) return Fail(path + " does not load");
  int32_t textures = 0;
  // Adds up the lists of all slots, so a file used in two slots counts twice.
  for (const DCArray<D3DMesh::Texture>& list : mesh.mTextures) textures += list.GetSize();
  std::printf("mesh %s version %d flags 0x%x vertices %d indices %d sets %d textures %d palettes %d warnings %d\n",
              mesh.mName.c_str(), mesh.mVersion, mesh.mFlags.mFlags, mesh.GetVertexCount(),
              mesh.GetIndexBuffer() ? mesh.GetIndexBuffer()->mNumIndicies : 0, mesh.mTriangleSets.GetSize(), textures,
              mesh.mBonePalettes.GetSize(), errors);
  std::printf("bounds %g %g %g .. %g %g %g\n", mesh.mBoundingBox.mMin.x, mesh.mBoundingBox.mMin.y,
              mesh.mBoundingBox.mMin.z, mesh.mBoundingBox.mMax.x, mesh.mBoundingBox.mMax.y, mesh.mBoundingBox.mMax.z);
  for (int32_t i = 0; i < mesh.mTriangleSets.GetSize(); ++i) {
    const D3DMesh::TriangleSet& set = mesh.mTriangleSets[i];
    const int32_t tx = set.mTxIndex[0];
    std::printf("set %d start %d triangles %d vertices %d..%d alpha %d flags 0x%x diffuse %d lightmap %d "
                "normalmap %d reflectivity %g%s\n",
                i, set.mStartIndex, set.mNumPrimitives, set.mMinVertIndex, set.mMaxVertIndex, set.mAlphaMode,
                set.mFlags.mFlags, tx, set.mTxIndex[D3DMesh::eTexture_LightMap],
                set.mTxIndex[D3DMesh::eTexture_NormalMap], set.mfReflectivity, set.IsDrawable() ? "" : " undrawn");
  }
  if (mesh.GetStream(D3DMesh::eStream_UV2)) std::printf("light-map coordinates\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Needs the file argument as well: "--check" on its own gets the usage text.
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: meshbuild <description> <output folder>\n       meshbuild --check <d3dmesh file>\n");
    return 1;
  }
  // The engine's tables must be up before a mesh is made or loaded, and they are taken down in
  // reverse order below.
  Thread::InitializeThreadData();
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  R7RenderResource::InitRegistry();
  JobMemory* memory = JobMemory::Create();
  // The mesh lives inside Check or Build, so it is destroyed before the registries it uses shut
  // down.
  const int result = check ? Check(argv[2]) : Build(argv[1], argv[2]);
  if (memory) JobMemory::Destroy();
  R7RenderResource::ShutdownRegistry();
  HandleTable::DestroyHandleTable();
  return result;
}
