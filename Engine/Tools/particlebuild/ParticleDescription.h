// ParticleDescription: the small text form particlebuild reads. Each
// resource starts with its statement and takes the lines after it:
//
//   sprite <file name>                  a "sprite"
//     texture <texture file name>
//     sheet <columns> <rows>
//     size <x> <y>
//     blend <blend mode value>
//     animation <name> <first frame> <frame count>
//   particle <file name>                a "particle"
//     animation <name> [<min x y z> <max x y z>]
//     sample <offset x y z> <m00 m01 m10 m11> <r g b> <alpha>   (to the last animation)
//
// '#' starts a comment. Threads: any (no engine state).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simulation/ParticleResources.h"

namespace ParticleDescription {

struct Parsed {
  std::vector<std::pair<std::string, std::unique_ptr<ParticleSprite>>> mSprites;
  std::vector<std::pair<std::string, std::unique_ptr<ParticleProperties>>> mProperties;
};

// False with a message naming the line when the text is not well formed.
bool Parse(const std::string& text, Parsed& out, std::string& error);

}  // namespace ParticleDescription
