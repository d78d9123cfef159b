// ParticleTextures: bakes the property animations of a "particle" resource
// into its three textures, which the particle vertex programs sample on
// devices with vertex textures (the other devices sample the tables on the
// processor while they fill the vertices).
//
// Layout, shared with the particle vertex program (Demo/effects/Particle.vert):
// - slot 0 the position offsets (offset x, y, z and the sample's fourth
//   float), slot 1 the 2x2 orientation matrices (row by row), slot 2 the
//   colours (red, green, blue, alpha); four 32-bit floats a texel, one mip;
// - row r is animation r of mAnimations, so the row coordinate (r + 0.5) / n
//   a particle carries picks its own animation;
// - column k holds the animation at life fraction k / width: its table
//   evaluated at sample position count x k / width. The width is the least
//   common multiple of the tables' sample counts (at most kMaxWidth), so
//   blending two neighbouring columns by the life fraction gives what the
//   processor's blend of two neighbouring samples gives;
// - a texel holds the value less its neutral one (no offset, the identity
//   matrix, full colour and alpha). A row without samples is zero, and so is
//   the black texture a program reads where no map is bound: both leave
//   the particle as it is.
//
// Threads: the thread that owns the device (the textures are made there).
#pragma once

#include <cstdint>
#include <string>

#include "simulation/ParticleResources.h"

namespace ParticleTextures {

constexpr int32_t kMaxWidth = 256;

// The width of the baked rows; 0 when no animation has samples.
int32_t BakeWidth(const ParticleProperties& properties);

// Replaces the resource's three textures by ones baked from its animations
// (none when no animation has samples). False with a message when a
// texture cannot be made; the resource then has no textures.
bool Bake(ParticleProperties& properties, std::string& error);

}  // namespace ParticleTextures
