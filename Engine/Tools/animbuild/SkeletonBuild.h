// The skeleton and transition-map side of animbuild: each resource is made
// from a small text description and written with the engine's serialiser,
// or read back through the engine's loader and listed.
//
// A skeleton description (".skldesc") holds one statement per line ('#'
// starts a comment):
//   skeleton <file name>                        e.g. walker.skl
//   joint <name> <parent or -> <x,y,z> [group <name> <weight>] ...
// Joints come parents first; the position is the rest offset from the
// parent, the joint's rest rotation is the identity.
//
// A transition-map description (".tmapdesc"):
//   transitionmap <file name>                   e.g. walker.tmap
//   group <resource group>                      an entry with the default curve
//   key <contribution> <remapped> [<tangent mode>]   replaces the curve's keys
#pragma once

#include <string>
#include <vector>

namespace SkeletonBuild {

bool IsSkeletonDescription(const std::string& path);        // ".skldesc"
bool IsTransitionMapDescription(const std::string& path);   // ".tmapdesc"
bool IsSkeletonOrMap(const std::string& path);              // ".skl" or ".tmap" (or a description of one)

int Build(const std::string& description, const std::string& folder);  // 0, or 1 with a message
// Lists a skeleton's joints, or samples a map's curves at each time.
int Dump(const std::string& path, const std::vector<float>& times);

}  // namespace SkeletonBuild
