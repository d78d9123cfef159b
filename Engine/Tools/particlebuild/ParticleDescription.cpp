/*
 * Turns the description text into resource objects, line by line, with one current resource that
 * takes the statements after it. At most one of the sprite and properties pointers is set, and it
 * decides which statements are legal. Sample lines are not stored at once: they gather in a buffer
 * that moves into the last animation when another animation, another resource or the end of the
 * text arrives. Parsing stops at the first bad line, and resources read before it stay in the
 * output.
 */
#include "ParticleDescription.h"

#include <cstdlib>
#include <sstream>

namespace ParticleDescription {

namespace {

// The whole word must be used up: "1.5x" leaves the end pointer on 'x' and is refused. The output
// is written even on failure.
bool Number(const std::string& word, float& out) {
  char* end = nullptr;
  out = std::strtof(word.c_str(), &end);
  return !word.empty() && *end == '\0';
}

// Base 10 only, so "010" is ten and "0x10" is refused at the 'x'. Unlike Number, a refused word
// leaves the output untouched.
bool Integer(const std::string& word, int32_t& out) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < -2147483647L || value > 2147483647L) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool Parse(const std::string& text, Parsed& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int32_t number = 0;
  ParticleSprite* sprite = nullptr;
  ParticleProperties* properties = nullptr;
  std::vector<std::vector<float>> samples;  // of the last properties animation
  // Captures by reference, so it acts on whichever resource is current at the call. It must run
  // before an animation is added, since it fills the last one in the array. Value k of sample i
  // lands at i * 12 + k, so sample 1 starts at data[12]. With no samples waiting, the animation
  // gets neither storage nor the data flag.
  const auto flushSamples = [&]() {
    if (!properties || properties->mAnimations.GetSize() == 0 || samples.empty()) return;
    ParticleProperties::Animation& a = properties->mAnimations[properties->mAnimations.GetSize() - 1];
    a.mpSamples = std::make_shared<ParticlePropertySamples>();
    a.mpSamples->Allocate(static_cast<int32_t>(samples.size()));
    float* data = a.mpSamples->GetSamples();
    for (size_t i = 0; i < samples.size(); ++i)
      for (int32_t k = 0; k < 12; ++k) data[i * 12 + static_cast<size_t>(k)] = samples[i][static_cast<size_t>(k)];
    a.mDataFlags.Set(ParticleProperties::Animation::kDataSamples);
    samples.clear();
  };
  while (std::getline(lines, line)) {
    ++number;
    // Without a '#', find gives npos and the whole line is kept. A '#' inside a name cuts it too.
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const auto bad = [&](const char* usage) {
      error = where + usage;
      return false;
    };
    if (w[0] == "sprite" || w[0] == "particle") {
      if (w.size() != 2) return bad("sprite|particle <file name>");
      // Must come before the pointers are cleared, or the waiting samples would lose their
      // animation.
      flushSamples();
      sprite = nullptr;
      properties = nullptr;
      if (w[0] == "sprite") {
        // The vector may move its entries as it grows, but the resource is held by unique_ptr, so
        // the raw pointer stays valid. A repeated name adds a second entry.
        out.mSprites.emplace_back(w[1], std::make_unique<ParticleSprite>());
        sprite = out.mSprites.back().second.get();
        sprite->mName = String(w[1].c_str());
      } else {
        out.mProperties.emplace_back(w[1], std::make_unique<ParticleProperties>());
        properties = out.mProperties.back().second.get();
        properties->mName = String(w[1].c_str());
      }
      continue;
    }
    if (sprite) {
      if (w[0] == "texture" && w.size() == 2) {
        sprite->mhTexture[0].SetObject(ResourceAddress(Symbol(w[1].c_str())));
      } else if (w[0] == "sheet" && w.size() == 3) {
        if (!Integer(w[1], sprite->mTextureX) || !Integer(w[2], sprite->mTextureY) || sprite->mTextureX < 1 ||
            sprite->mTextureY < 1)
          return bad("sheet <columns> <rows>, both at least 1");
      } else if (w[0] == "size" && w.size() == 3) {
        if (!Number(w[1], sprite->mSpriteSize.x) || !Number(w[2], sprite->mSpriteSize.y)) return bad("size <x> <y>");
      } else if (w[0] == "blend" && w.size() == 2) {
        if (!Integer(w[1], sprite->mBlendMode.mVal) || sprite->mBlendMode.mVal < -1 || sprite->mBlendMode.mVal > 14)
          return bad("blend <-1 .. 14>");
      } else if (w[0] == "animation" && w.size() == 4) {
        ParticleSprite::Animation a;
        a.mName = Symbol(w[1].c_str());
        // A frame count of 0 passes, and the range is not compared with the sheet size.
        if (!Integer(w[2], a.mStartFrame) || !Integer(w[3], a.mFrameCount) || a.mStartFrame < 0 || a.mFrameCount < 0)
          return bad("animation <name> <first frame> <frame count>");
        sprite->mAnimations.Add(a);
      } else {
        return bad("texture, sheet, size, blend or animation");
      }
      continue;
    }
    if (properties) {
      if (w[0] == "animation" && (w.size() == 2 || w.size() == 8)) {
        flushSamples();
        ParticleProperties::Animation a;
        a.mName = Symbol(w[1].c_str());
        if (w.size() == 8) {
          float v[6];
          for (int32_t k = 0; k < 6; ++k)
            if (!Number(w[static_cast<size_t>(k) + 2], v[k])) return bad("animation <name> [<min x y z> <max x y z>]");
          a.mParams.mPositionMin = Vector3(v[0], v[1], v[2]);
          a.mParams.mPositionMax = Vector3(v[3], v[4], v[5]);
        }
        properties->mAnimations.Add(a);
      } else if (w[0] == "sample" && w.size() == 12) {
        if (properties->mAnimations.GetSize() == 0) return bad("a sample needs an animation before it");
        float v[11];
        for (int32_t k = 0; k < 11; ++k)
          if (!Number(w[static_cast<size_t>(k) + 1], v[k])) return bad("sample: 11 numbers");
        // The 0 after the offset pads it to four floats, so the matrix starts at index 4 and the
        // colour at 8, the grouping the texture bake copies by.
        samples.push_back({v[0], v[1], v[2], 0.0f, v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
      } else {
        return bad("animation or sample");
      }
      continue;
    }
    return bad("a description starts with sprite or particle");
  }
  // The last animation has no statement after it to trigger the flush.
  flushSamples();
  if (out.mSprites.empty() && out.mProperties.empty()) {
    error = "nothing described";
    return false;
  }
  return true;
}

}  // namespace ParticleDescription
