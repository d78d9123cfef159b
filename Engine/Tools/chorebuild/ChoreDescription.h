// ChoreDescription: makes a chore from a small text description, for the
// chorebuild tool and for tests that need chore fixtures.
//
// One statement per line ('#' starts a comment); values have no blanks, and a
// name with blanks is written in double quotes ("Lantern Glow"):
//   chore <file name>                          the chore file, e.g. patrol.chore
//   length <seconds>                           the chore's length (default: fitted to its tracks)
//   flags <n>                                  the chore's flags
//   renderdelay <frames>
//   agent <name> [flags <n>]                   a chore agent; later statements add to it
//   attach <agent> [node <bone>] [pos x,y,z] [quat x,y,z,w] [keepworld true|false] [leave true|false]
//   track <name> <anm|chore|look|ik|agent|ikattach|lang> [priority <n>] [length <s>] [flags <n>] [nopose] [disabled]
//                                              a track of the agent above ("agent": the agent's own,
//                                              carrying only curves and keys; "lang": a localised line
//                                              by its resource name, e.g. guard_101.lang; "ikattach": an attach-IK
//                                              object held inside the chore, 1 second long)
//   block <start> <end> [loop] [scale <s>]     a time block of the track above
//   group <name> <weight>                      a resource-group weight of the track above
//   remap <from> <to>                          a "Chore- Agent Name Remap" entry of the track above
//   curve <name> <time>=<value> ...            a control curve ("time", "contribution", "additive")
//   property <key> <float|bool|Vector3|Color|String> <time>=<value> ...   an agent property key (kind 5)
//   mover <time>=<Transform> ...               the agent's placement ("absoluteNode", kind 4)
//   relative <time>=<Transform> ...            the distance a walk cycle covers ("relativeNode", kind 4)
//   phoneme <time>=<name>,<in>,<hold>,<out>,<contribution> ...
//                                              lip-sync keys of the agent's "Phoneme" key (kind 5)
//   bone <name> <time>=<Transform> ...         one bone's transform (kind 3)
//   look <target agent> <host node> [private]  the look-at keys of the track above: its target, the
//                                              joint that turns, through a private node or not, and
//                                              one default constraint
//   ikchain <end bone> <length> [<attach agent> <attach node>] [match]
//                                              the IK keys of the track above: the chain's end bone and
//                                              length, what an attach-IK track follows ("default": the
//                                              agent itself, its root), whether the rotation is matched
// Vector3 "x,y,z", Color "r,g,b,a", Transform "x,y,z,w|x,y,z" (rotation, then translation).
// A bad line is refused with its number.
#pragma once

#include <string>
#include <vector>

class Chore;

namespace ChoreDescription {

// Fills an empty chore from the description text; false with "line N: why"
// in error. fileName receives the chore's file name; lookFiles, when given,
// the file names of the look-at tracks in description order.
bool Parse(const std::string& text, Chore& chore, std::string& fileName, std::string& error,
           std::vector<std::string>* lookFiles = nullptr);

}  // namespace ChoreDescription
