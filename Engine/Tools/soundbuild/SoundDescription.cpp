/*
 * Parses the line-based sound description into a Description. Each line is cut at a '#', split
 * into key and value at its first colon, and handed to a statement handler that checks it and
 * appends to the result. Order matters: event statements apply to the latest event, contexts to
 * the latest ambience, and events and lines go into the latest bank. The first bad line ends the
 * parse with its line number in the error. Most names that refer to other objects, such as a
 * line's sound or an asset's bus, are stored unchecked for later steps to resolve.
 */
#include "SoundDescription.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace SoundDescription {

namespace {

// Words separated by blanks; a word in double quotes may hold blanks.
std::vector<std::string> Words(const std::string& text) {
  // A quote is special only where a word starts: a"b c" splits into a"b and c". An unclosed quote
  // runs to the end of the text, and "" gives an empty word, which callers can receive.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (text[i] == '"') {
      const size_t end = text.find('"', i + 1);
      const size_t stop = end == std::string::npos ? text.size() : end;
      words.push_back(text.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else {
      const size_t end = text.find_first_of(" \t", i);
      const size_t stop = end == std::string::npos ? text.size() : end;
      words.push_back(text.substr(i, stop - i));
      i = stop;
    }
  }
  return words;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

bool Number(const std::string& word, double lo, double hi, double& out) {
  // Without this test an empty word would pass as 0, because strtod would stop at once on the
  // terminating zero.
  if (word.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // The whole word has to be a number, so "5ms" fails, as do infinities and NaN. Both limits are
  // inclusive. The result is written only on success, so callers can pass a field that already
  // holds its default.
  if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool YesNo(const std::string& word, bool& out) {
  if (word == "yes") out = true;
  else if (word == "no") out = false;
  else return false;
  return true;
}

// A path as written after "event:", "bus:" and the like: begins with '/',
// no blanks, no empty step.
bool GoodPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // A lone "/" passes here, as the root path. Callers that need a named object refuse it
  // themselves.
  if (path.size() > 1 && path.back() == '/') return false;
  return path.find("//") == std::string::npos;
}

// Holds the state of one parse. The result and error belong to the caller and must outlive the
// parser; the two flags record whether an event or an ambience is open for further statements.
class Parser {
 public:
  Parser(Description& out, std::string& error) : mOut(out), mError(error) {}

  // Returns false so that a handler can report and leave in a single return statement.
  bool Fail(const std::string& why) {
    mError = "line " + std::to_string(mLine) + ": " + why;
    return false;
  }

  bool Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++mLine;
      // The cut comes before words are split, so a '#' ends the line even inside double quotes.
      const size_t hash = raw.find('#');
      const std::string line = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
      if (line.empty()) continue;
      // Only the first colon separates, so "property: note string a:b" keeps "a:b" in its value.
      const size_t colon = line.find(':');
      if (colon == std::string::npos) return Fail("a statement is \"key: value\"");
      const std::string key = Trim(line.substr(0, colon));
      const std::string value = Trim(line.substr(colon + 1));
      if (!Statement(key, value)) return false;
    }
    return true;
  }

 private:
  Bank* CurrentBank() { return mOut.mBanks.empty() ? nullptr : &mOut.mBanks.back(); }
  // The pointer leads into a vector, so it holds only until the next event or bank is appended. It
  // is null once another statement has closed the event, even though the bank still has events.
  Event* CurrentEvent() {
    Bank* bank = CurrentBank();
    return (bank && mInEvent && !bank->mEvents.empty()) ? &bank->mEvents.back() : nullptr;
  }

  bool Statement(const std::string& key, const std::string& value) {
    const std::vector<std::string> w = Words(value);
    // Handled before any state changes, so a sound may stand before the first bank, or between an
    // event's statements without closing the event.
    if (key == "sound") return SoundStatement(w);
    if (key == "ambience") {
      if (w.size() != 1) return Fail("an ambience needs a name");
      for (const Ambience& a : mOut.mAmbiences) {
        if (a.mName == w[0]) return Fail("ambience \"" + w[0] + "\" is described twice");
      }
      mOut.mAmbiences.push_back(Ambience{w[0], {}});
      mInEvent = false;
      mInAmbience = true;
      return true;
    }
    if (key == "context") {
      if (!mInAmbience) return Fail("\"context\" outside an ambience");
      return ContextStatement(mOut.mAmbiences.back(), w);
    }
    // Any key that gets this far closes the ambience, so the context check has to come first.
    mInAmbience = false;
    // The bank name is the whole value rather than a split word, so it may hold blanks without
    // quotes, and quotes would become part of it.
    if (key == "bank") {
      if (value.empty()) return Fail("a bank needs a name");
      for (const Bank& b : mOut.mBanks) {
        if (b.mName == value) return Fail("bank \"" + value + "\" is described twice");
      }
      mOut.mBanks.push_back(Bank{value, {}, {}, {}});
      mInEvent = false;
      return true;
    }
    Bank* bank = CurrentBank();
    if (!bank) return Fail("\"" + key + "\" before the first bank");
    if (key == "event" || key == "snapshot") {
      if (w.size() != 1 || !GoodPath(w[0]) || w[0] == "/") return Fail("a " + key + " needs a path like /name");
      // Paths are unique across all banks, but separately for each kind: event /rain and snapshot
      // /rain can both exist.
      for (const Bank& b : mOut.mBanks) {
        for (const Event& e : b.mEvents) {
          if (e.mPath == w[0] && e.mSnapshot == (key == "snapshot")) return Fail(key + " " + w[0] + " is described twice");
        }
      }
      Event event;
      event.mLine = mLine;
      event.mPath = w[0];
      event.mSnapshot = key == "snapshot";
      // The Intensity parameter is present from the start, so a parameter statement that adds
      // another Intensity to a snapshot is refused as a duplicate.
      if (event.mSnapshot) {
        event.mOneshot = false;
        event.mParameters.push_back(Parameter{"Intensity", 0, 0.0f, 100.0f, 100.0f, false});
      }
      bank->mEvents.push_back(std::move(event));
      mInEvent = true;
      return true;
    }
    if (key == "line") {
      if (w.size() != 2) return Fail("a line is \"line: <name> <sound>\"");
      bank->mLines.push_back(Line{w[0], w[1]});
      mInEvent = false;
      return true;
    }
    Event* event = CurrentEvent();
    // The bus may be "/" for the master bus, and it may be described further down, since it is
    // only looked up when the bus tree is made.
    if (key == "asset") {
      if (w.size() != 2 || !GoodPath(w[1])) return Fail("an asset is \"<name> /<bus>\"");
      mOut.mAssets.push_back(Asset{w[0], w[1]});
      mInEvent = false;
      return true;
    }
    if (key == "bus") {
      if (w.empty() || !GoodPath(w[0]) || w[0] == "/") return Fail("a bus needs a path like /SFX");
      BusSettings settings;
      settings.mPath = w[0];
      // Options come in pairs of name and value. "/SFX volume -6 lowpass 5000" sets -6 dB and
      // turns the low-pass filter on at 5000 Hz. A name without a value, or with one out of range,
      // falls through to the error.
      for (size_t i = 1; i < w.size(); i += 2) {
        double v = 0;
        const bool hasValue = i + 1 < w.size();
        if (w[i] == "volume" && hasValue && Number(w[i + 1], -96, 24, v)) {
          settings.mVolumedB = static_cast<float>(v);
        } else if (w[i] == "reverb" && hasValue && Number(w[i + 1], -96, 24, v)) {
          settings.mReverbdB = static_cast<float>(v);
        } else if (w[i] == "lowpass" && hasValue && Number(w[i + 1], 10, 22000, v)) {
          settings.mLowPass = true;
          settings.mLowPassHz = static_cast<float>(v);
        } else if (w[i] == "highpass" && hasValue && Number(w[i + 1], 0, 22000, v)) {
          settings.mHighPass = true;
          settings.mHighPassHz = static_cast<float>(v);
        } else {
          return Fail("bad bus option \"" + w[i] + "\"");
        }
      }
      if (&mOut.mBanks.front() != bank) return Fail("buses belong to the first (master) bank");
      // The parent of "/SFX/UI" is "/SFX"; the parent of "/SFX" is empty, meaning the master bus,
      // which needs no statement. Requiring parents first keeps mBuses and mBusSettings in an
      // order where a tree can be built in one pass.
      const std::string parent = w[0].substr(0, w[0].rfind('/'));
      bool parentKnown = parent.empty();
      for (const std::string& b : bank->mBuses) {
        if (b == w[0]) return Fail("bus " + w[0] + " is described twice");
        if (b == parent) parentKnown = true;
      }
      if (!parentKnown) return Fail("bus " + w[0] + " comes before its parent " + parent);
      bank->mBuses.push_back(w[0]);
      mOut.mBusSettings.push_back(settings);
      mInEvent = false;
      return true;
    }
    // Only keys that belong to an event or snapshot are left here, so a missing current event is
    // an error.
    if (!event) return Fail("\"" + key + "\" outside an event");
    return EventStatement(*event, key, value, w);
  }

  bool ContextStatement(Ambience& ambience, const std::vector<std::string>& w) {
    if (w.empty() || !GoodPath(w[0]) || w[0] == "/") return Fail("a context names an event path like /name");
    AmbienceEvent event;
    event.mPath = w[0];
    // The step is taken in the body because a chance uses two words and a range three.
    for (size_t i = 1; i < w.size();) {
      double lo = 0, hi = 0;
      if (w[i] == "chance" && i + 1 < w.size() && Number(w[i + 1], 0, 100, lo)) {
        event.mChance = static_cast<float>(lo);
        i += 2;
        continue;
      }
      // A chance with a bad value also arrives here, matches no range and is refused through the
      // null pointer.
      float* range = w[i] == "play" ? event.mPlay : w[i] == "silent" ? event.mSilent
                   : w[i] == "volume" ? event.mVolumedB : w[i] == "fade" ? event.mFade : nullptr;
      const double least = w[i] == "volume" ? -96.0 : 0.0, most = w[i] == "volume" ? 24.0 : 3600.0;
      // The minimum just read becomes the lower limit for the maximum, so "play 2 5" is accepted
      // and "play 5 2" fails. This relies on the tests running from left to right.
      if (range == nullptr || i + 2 >= w.size() || !Number(w[i + 1], least, most, lo) ||
          !Number(w[i + 2], lo, most, hi)) {
        return Fail("bad context option \"" + w[i] + "\" (a range is \"<min> <max>\" with min <= max)");
      }
      range[0] = static_cast<float>(lo);
      range[1] = static_cast<float>(hi);
      i += 3;
    }
    ambience.mEvents.push_back(event);
    return true;
  }

  bool EventStatement(Event& e, const std::string& key, const std::string& value, const std::vector<std::string>& w) {
    double a = 0, b = 0;
    // Fade and parameter come before the snapshot branch because both events and snapshots accept
    // them.
    if (key == "fade") {
      if (w.size() != 1 || !Number(w[0], 0, 3600000, a)) return Fail("fade is a time in ms");
      e.mFadeMs = static_cast<uint32_t>(a);
      return true;
    }
    if (key == "parameter") {
      Parameter p;
      double lo = 0, hi = 0, def = 0;
      // Each number limits the next. With "speed 0 10 5" the maximum must be at least 0 and the
      // default within 0 to 10, so a default of 12 is refused.
      if (w.size() < 4 || !Number(w[1], -1e6, 1e6, lo) || !Number(w[2], lo, 1e6, hi) || !Number(w[3], lo, hi, def)) {
        return Fail("a parameter is \"<name> <min> <max> <default>\" with min <= default <= max");
      }
      p.mName = w[0];
      p.mMinimum = static_cast<float>(lo);
      p.mMaximum = static_cast<float>(hi);
      p.mDefault = static_cast<float>(def);
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "ends") p.mEnds = true;
        else if (w[i] == "type" && i + 1 < w.size() && Number(w[i + 1], 0, 100, a)) p.mType = static_cast<int32_t>(a), ++i;
        else return Fail("unknown parameter option \"" + w[i] + "\"");
      }
      for (const Parameter& q : e.mParameters) {
        if (q.mName == p.mName) return Fail("parameter " + p.mName + " is described twice");
      }
      e.mParameters.push_back(p);
      return true;
    }
    // Every path in this block returns, so the statements below it are for plain events only.
    if (e.mSnapshot) {
      if (key == "level") {
        if (w.size() != 2 || !GoodPath(w[0]) || !Number(w[1], 0, 16, a)) return Fail("a level is \"/<bus> <factor>\"");
        e.mLevels.push_back(Level{w[0], static_cast<float>(a)});
        return true;
      }
      return Fail("unknown snapshot statement \"" + key + "\"");
    }
    if (key == "plays") {
      if (w.size() != 1) return Fail("plays names one sound");
      e.mSound = w[0];
    } else if (key == "length") {
      if (w.size() != 1 || !Number(w[0], 0, 2147483647.0, a)) return Fail("length is a time in ms");
      // The cast drops any fraction: 1500.7 is stored as 1500. A repeated statement of this kind
      // replaces the earlier value.
      e.mLengthMs = static_cast<int64_t>(a);
    } else if (key == "oneshot" || key == "3d" || key == "programmer") {
      bool flag = false;
      if (w.size() != 1 || !YesNo(w[0], flag)) return Fail(key + " is yes or no");
      (key == "oneshot" ? e.mOneshot : key == "3d" ? e.m3D : e.mProgrammer) = flag;
    } else if (key == "output") {
      if (w.size() != 1 || !GoodPath(w[0])) return Fail("an event's output is a bus path like /SFX");
      e.mBus = w[0];
    } else if (key == "cue") {
      if (w.size() != 1 || !Number(w[0], 0, 2147483647.0, a)) return Fail("cue is a time in ms");
      e.mSustainMs = static_cast<int32_t>(a);
    } else if (key == "distance") {
      if (w.size() != 2 || !Number(w[0], 0, 1e6, a) || !Number(w[1], a, 1e6, b)) {
        return Fail("distance is \"<min> <max>\" with min <= max");
      }
      e.mMinDistance = static_cast<float>(a);
      e.mMaxDistance = static_cast<float>(b);
    } else if (key == "property") {
      if (w.size() < 3) return Fail("a property is \"<name> <type> <value>\"");
      std::string rest;
      // The remaining words are joined with single blanks, so unquoted "a   b" becomes "a b".
      // Quotes keep inner blanks as written.
      for (size_t i = 2; i < w.size(); ++i) rest += (i > 2 ? " " : "") + w[i];
      Property p{w[0], w[1], rest};
      double n = 0;
      if (p.mType == "int") {
        // The number is only checked; the property keeps its text. "3.5" is refused, while "3.0"
        // passes as whole.
        if (!Number(p.mValue, -2147483648.0, 2147483647.0, n) || n != std::floor(n)) return Fail("not a whole number");
      } else if (p.mType == "float") {
        if (!Number(p.mValue, -1e30, 1e30, n)) return Fail("not a number");
      } else if (p.mType == "bool") {
        if (p.mValue != "true" && p.mValue != "false") return Fail("a bool is true or false");
      } else if (p.mType != "string") {
        return Fail("a property's type is int, bool, float or string");
      }
      e.mProperties.push_back(p);
    } else {
      return Fail("unknown event statement \"" + key + "\"");
    }
    return true;
  }

  bool SoundStatement(const std::vector<std::string>& w) {
    // Filled locally and appended at the end, so a refused statement adds no sound.
    Sound s;
    s.mLine = mLine;
    if (w.size() < 4) return Fail("a sound is \"<name> <wav|ogg> <shape> ... <seconds>\"");
    s.mName = w[0];
    for (const Sound& o : mOut.mSounds) {
      if (o.mName == s.mName) return Fail("sound " + s.mName + " is described twice");
    }
    if (w[1] == "ogg") s.mVorbis = true;
    else if (w[1] != "wav") return Fail("a sound is wav or ogg");
    // A sound from a file takes neither a length nor options, and leaves before they are read. Its
    // attack and release are set to zero instead of keeping their defaults.
    if (w[2] == "file") {
      if (w.size() != 4) return Fail("a sound from a file is \"<name> <wav|ogg> file <file>\"");
      if (w[3].find('/') != std::string::npos || w[3].find('\\') != std::string::npos || w[3] == "." || w[3] == "..")
        return Fail("a sound's file is a file name in the output folder, without a path");
      s.mShape = Shape::File;
      s.mFile = w[3];
      s.mAttack = s.mRelease = 0.0;
      mOut.mSounds.push_back(s);
      return true;
    }
    // i is the position of the length word, which depends on how many frequencies come first: 3
    // for noise and silence, 4 for a tone, 5 for a sweep. In "beep wav tone 440 0.5" the length is
    // word 4.
    size_t i = 3;
    if (w[2] == "tone") {
      if (!Number(w[3], 1, 20000, s.mFrequency)) return Fail("a tone needs a frequency in Hz");
      s.mShape = Shape::Tone;
      i = 4;
    } else if (w[2] == "sweep") {
      if (w.size() < 6 || !Number(w[3], 1, 20000, s.mFrequency) || !Number(w[4], 1, 20000, s.mFrequency2)) {
        return Fail("a sweep needs two frequencies in Hz");
      }
      s.mShape = Shape::Sweep;
      i = 5;
    } else if (w[2] == "noise") {
      s.mShape = Shape::Noise;
    } else if (w[2] == "silence") {
      s.mShape = Shape::Silence;
    } else {
      return Fail("unknown shape \"" + w[2] + "\"");
    }
    if (i >= w.size() || !Number(w[i], 0.001, 600, s.mSeconds)) return Fail("a sound needs a length in seconds");
    double v = 0;
    // Starts just after the length. An option with a value moves i past that value, so it is not
    // read as the next option.
    for (++i; i < w.size(); ++i) {
      const std::string& opt = w[i];
      const bool hasValue = i + 1 < w.size();
      if (opt == "stereo") {
        s.mStereo = true;
      } else if (opt == "amp" && hasValue && Number(w[i + 1], 0, 1, s.mAmplitude)) {
        ++i;
      } else if (opt == "attack" && hasValue && Number(w[i + 1], 0, 600, s.mAttack)) {
        ++i;
      } else if (opt == "release" && hasValue && Number(w[i + 1], 0, 600, s.mRelease)) {
        ++i;
      } else if (opt == "rate" && hasValue && Number(w[i + 1], 8000, 96000, v)) {
        s.mRate = static_cast<int32_t>(v);
        ++i;
      } else if (opt == "seed" && hasValue && Number(w[i + 1], 0, 4294967295.0, v)) {
        // The options' numbers are checked against the range before the cast, so the conversion to
        // an unsigned 32-bit value cannot overflow.
        s.mSeed = static_cast<uint32_t>(v);
        ++i;
      } else if (opt == "loop" && i + 2 < w.size() && Number(w[i + 1], 0, s.mSeconds, s.mLoopStart) &&
                 Number(w[i + 2], s.mLoopStart, s.mSeconds, s.mLoopEnd) && s.mLoopEnd > s.mLoopStart) {
        i += 2;
      } else {
        return Fail("bad sound option \"" + opt + "\"");
      }
    }
    // A loop start of 0 or more counts as a loop, so "loop 0 1" is caught too. Checked after all
    // options, since the loop is known only then.
    if (s.mLoopStart >= 0 && s.mVorbis) return Fail("loop points are kept in WAV sounds only");
    mOut.mSounds.push_back(s);
    return true;
  }

  Description& mOut;
  std::string& mError;
  // Raised for every line read, blank and comment lines included, so messages match the line
  // numbers of an editor, counting from 1.
  int32_t mLine = 0;
  // Set by an event or snapshot and cleared by a bank, ambience, line, asset or bus.
  bool mInEvent = false;
  bool mInAmbience = false;
};

}  // namespace

bool Parse(const std::string& text, Description& out, std::string& error) {
  out = Description{};
  error.clear();
  Parser parser(out, error);
  if (!parser.Run(text)) {
    // Drops whatever was parsed before the bad line, so the caller gets either a complete
    // description or an empty one.
    out = Description{};
    return false;
  }
  return true;
}

}  // namespace SoundDescription
