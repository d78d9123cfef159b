// ToolObjectFiles: what every content tool does with the objects it makes.
// A tool writes its object with the engine's own serialiser, and before it
// writes the file it checks that the bytes read back as the engine will
// read them, so a file the engine would refuse is never written.
//
// ToolServices holds the engine services a tool needs while it runs (the
// type descriptions, the handle table and, for objects that name others
// through handles, the object cache) and takes them down in reverse order.
//
// Threads: a tool's main thread only.
#pragma once

#include <string>

#include "meta/MetaClassDescription.h"

namespace ToolObjectFiles {

// Writes the object to the file (made afresh); false when the file cannot
// be written or the object does not serialise.
bool Write(void* object, MetaClassDescription* type, const std::string& path);
template <class T> bool Write(T& object, const std::string& path) { return Write(&object, GetTypeDescription<T>(), path); }

// Reads the file into the object; false when it cannot be opened or does not
// read, and with `strict` also when the reader counted errors.
bool Read(void* object, MetaClassDescription* type, const std::string& path, bool strict);
template <class T> bool Read(T& object, const std::string& path, bool strict) {
  return Read(&object, GetTypeDescription<T>(), path, strict);
}

// Writes the object to memory under the file name and reads the bytes back
// into `copy`; false (with the reader's errors reported) when either side
// fails or the reader counted errors.
bool ReadBack(void* object, void* copy, MetaClassDescription* type, const std::string& fileName);
template <class T> bool ReadBack(T& object, T& copy, const std::string& fileName) {
  return ReadBack(&object, &copy, GetTypeDescription<T>(), fileName);
}

}  // namespace ToolObjectFiles

class ToolServices {
 public:
  enum Needs { eTypesAndHandles, eWithObjectCache };
  explicit ToolServices(Needs needs);
  ~ToolServices();
  ToolServices(const ToolServices&) = delete;
  ToolServices& operator=(const ToolServices&) = delete;

 private:
  bool mbObjectCache = false;
};

// A recording device for tools that make textures: its surfaces live in
// the processor's memory, so a tool needs no window or graphics driver.
// Made after ToolServices (or the services it holds) and gone before them.
class ToolRecordingDevice {
 public:
  ToolRecordingDevice();
  ~ToolRecordingDevice();
  ToolRecordingDevice(const ToolRecordingDevice&) = delete;
  ToolRecordingDevice& operator=(const ToolRecordingDevice&) = delete;

  bool IsReady() const { return mbReady; }  // false: the device could not be made

 private:
  bool mbReady = false;
  bool mbOwnJobMemory = false;  // made here (none existed), so destroyed here
};
