// StyleDescription: makes a style guide from a small text description, for
// the chorebuild tool and for tests that need guide fixtures.
//
// One statement per line ('#' starts a comment); values have no blanks:
//   style <file name>                 the guide file, e.g. guard.style (the first statement)
//   class <name> [default]            a palette class; later statements add to it. The first
//                                     class is the default unless another says "default"
//   group <name> [weight <w>]         a group of the class above ("Default" is the class's own)
//   idle <file>                       the idle of the group above, or of the class's default
//                                     group before any group: an "anm" or "chore" file
// A bad line is refused with its number.
#pragma once

#include <string>

class StyleGuide;

namespace StyleDescription {

// Whether the text is a style description (its first statement is "style").
bool IsStyle(const std::string& text);

// Fills an empty guide from the description text; false with "line N: why"
// in error. fileName receives the guide's file name.
bool Parse(const std::string& text, StyleGuide& guide, std::string& fileName, std::string& error);

}  // namespace StyleDescription
