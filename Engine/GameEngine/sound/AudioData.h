// AudioData: a sound file named by its file name, with its length. It is the
// target type of Handle<AudioData>, which property sets and arrays of sound
// lists hold; the value is serialised member by member.
//
// Ownership: loaded objects belong to the object cache like every resource;
// plain values belong to their holder.
// Threads: one thread at a time per object.
#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"

class AudioData {
 public:
  AudioData() = default;                           // empty name, length 0
  AudioData(const AudioData& other) = default;     // both members
  AudioData& operator=(const AudioData& other) = default;
  ~AudioData() = default;                          // releases the name text

  String mFilename;                                // the sound file's name
  float mLength = 0.0f;                            // seconds
};

template <> struct MetaTypeName<AudioData> { static constexpr MetaName kName{"AudioData"}; };

// No flags, no extension; members "mFilename" (String) and "mLength" (float).
template <> struct MetaBuilder<AudioData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
