// StyleDescription (StyleDescription.h): the description reader.
#include "StyleDescription.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "animation/playback/Animation.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"

namespace StyleDescription {
namespace {

using Words = std::vector<std::string>;

Words Split(const std::string& line) {
  Words words;
  std::istringstream in(line.substr(0, line.find('#')));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  return text.size() > s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

bool IsStyle(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const Words words = Split(line);
    if (!words.empty()) return words[0] == "style";
  }
  return false;
}

bool Parse(const std::string& text, StyleGuide& guide, std::string& fileName, std::string& error) {
  std::istringstream in(text);
  ActingPaletteClass* current = nullptr;
  ActingPaletteGroup* group = nullptr;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  for (std::string line; std::getline(in, line);) {
    ++number;
    const Words w = Split(line);
    if (w.empty()) continue;
    if (fileName.empty() && w[0] != "style") return fail("the first statement names the guide: style <file>");
    if (w[0] == "style") {
      if (w.size() != 2 || !fileName.empty()) return fail("style <file>, once");
      if (!EndsWith(w[1], ".style")) return fail("a guide file ends in .style");
      fileName = w[1];
    } else if (w[0] == "class") {
      if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "default")) return fail("class <name> [default]");
      if (guide.FindPaletteClass(String(w[1].c_str()))) return fail("a second class " + w[1]);
      current = guide.CreatePaletteClass(true);
      if (!current) return fail("no memory");
      current->mName = String(w[1].c_str());
      if (w.size() == 3) guide.SetDefaultPaletteClass(current->miUniqueID);
      group = current->GetDefaultGroup();
    } else if (w[0] == "group") {
      if (!current) return fail("a group belongs to a class");
      if (w.size() != 2 && !(w.size() == 4 && w[2] == "weight")) return fail("group <name> [weight <w>]");
      group = current->FindGroupByName(String(w[1].c_str()));
      if (!group) group = current->CreateGroup(String(w[1].c_str()));
      if (!group) return fail("no memory");
      if (w.size() == 4) {
        char* end = nullptr;
        const double weight = std::strtod(w[3].c_str(), &end);
        if (*end != '\0' || !std::isfinite(weight) || weight < 0.0) return fail("a weight is a number, 0 or more");
        group->mWeight = static_cast<float>(weight);
      }
    } else if (w[0] == "idle") {
      if (!group) return fail("an idle belongs to a class");
      if (w.size() != 2) return fail("idle <file>");
      MetaClassDescription* type = EndsWith(w[1], ".anm")     ? GetTypeDescription<Animation>()
                                   : EndsWith(w[1], ".chore") ? GetTypeDescription<Chore>()
                                                              : nullptr;
      if (!type) return fail("an idle is an .anm or .chore file");
      group->mIdle.SetFromAddress(ResourceAddress(Symbol(w[1].c_str())), type);
    } else {
      return fail("unknown statement " + w[0]);
    }
  }
  if (fileName.empty()) return fail("no style statement");
  if (guide.mPaletteClassPtrs.GetSize() == 0) return fail("a guide has at least one class");
  return true;
}

}  // namespace StyleDescription
