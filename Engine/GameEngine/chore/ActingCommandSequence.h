// ActingCommandSequence::Context: one acting direction cut out of a line of
// dialog ("look at Bob", "act very happy", "pause 1.5", ...), parsed into
// what kind of direction it is, which command, its parameters as named
// strings and whether the text formed a complete direction.
//
// Contexts are plain values: copying copies every member. Parsing runs the
// shared acting-command machine (chore/ActingCommandParser.h) with its own
// cursor, so any thread may parse into its own context while others parse
// into theirs; the word classifier it calls asks the scene and the actor
// maps, which keep their own thread rules.
// Nothing here throws; parsing allocates strings only.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"

class ActingCommandSequence {
 public:
  class Context {
   public:
    enum Kind : int32_t {
      eKind_Act = 0,
      eKind_Look = 1,
      eKind_NotGiven = 3,
    };
    enum Command : int32_t {
      eCommand_Perform = 0,
      eCommand_Stop = 1,
      eCommand_Pause = 2,
      eCommand_Silent = 3,
      eCommand_Alias = 4,
    };

    Context() = default;                                   // no parameters, no actor, kind 3, perform, not valid
    Context(const String& text, const String& actor);      // the same, then Parse

    // Fills this context from one direction spoken by the actor and answers
    // (and keeps) whether the parse ended in an accepting state. The
    // parameters, kind and command are not cleared first: a second parse
    // adds to what the first left.
    bool Parse(const String& text, const String& actor);

    // Typed reads of a parameter; false (out untouched) when it is missing.
    // A value that is not a number reads as 0.
    bool GetIntParam(const String& name, int32_t& out) const;     // base 10, clamped to 32 bits
    bool GetUIntParam(const String& name, uint32_t& out) const;   // base 10, clamped to 32 bits
    bool GetFloatParam(const String& name, float& out) const;
    bool GetStringParam(const String& name, String& out) const;

    // A perform and the stop that stops it, in either order: same actor
    // (ignoring case), the stop's kind not given or equal, and the stop's
    // parameters all held by the perform.
    bool Matches(const Context& other) const;
    // Every parameter of this context is in the other with the same value
    // (exact key, byte-wise value); an empty set is held by any.
    bool ParamsContainedIn(const Context& other) const;

    Map<String, String> mParams;                           // by parameter name ("palclass", "pausetime", ...)
    String mActor;                                         // the acting actor
    int32_t mKind = eKind_NotGiven;
    int32_t mCommand = eCommand_Perform;
    bool mbValid = false;
    // Kept by the users of contexts; parsing never touches them.
    void* mpUserRef = nullptr;                             // a reference the users clear around construction
    int32_t mUserWord1 = 0;
    int32_t mUserWord2 = 0;
    float mPosition = 0.0f;                                // the direction's place in its line, as a fraction
  };
};
