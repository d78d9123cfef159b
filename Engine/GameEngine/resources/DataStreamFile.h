// DataStreamFile_Posix: the stream over an operating-system file. Folders open
// their files through it; archives and container files found in folders are
// read through windows of it.
//
// Reads and writes carry their own offsets (positional I/O), so no file
// position is shared and several threads may read one stream, or windows of
// one file, at once. A window is cut by duplicating the descriptor, so each
// window owns its descriptor, costs one system call per request and may
// outlive the stream it was cut from.
//
// Replacing a file (disposition 0, "create always") never empties the old
// file in place: the stream writes a new file under a temporary name in the
// same folder, and when the last stream over it (the stream and its windows)
// closes, the new file is flushed to disk and renamed over the target. A
// failed write discards the new file instead, so the target is either the old
// file or the complete new one, never a half-written mix. The folder is
// flushed after the rename, so the new name survives a power cut too.
//
// Ownership: the stream owns its descriptor. Reference counted like every
// stream. Threads: Read, Write and GetInfo may run on several threads at once;
// the stream takes no lock.
#pragma once

#include "resources/DataStream.h"

class DataStreamFile_Posix : public DataStream {
 public:
  enum : uint32_t {
    eAccess_Read = 1,   // bit 0
    eAccess_Write = 2,  // bit 1
  };
  enum : uint32_t {
    eDisposition_CreateAlways = 0,  // a new empty file, replacing any existing one
    eDisposition_OpenAlways = 1,    // open, or create when missing
    eDisposition_OpenExisting = 2,  // open; fail when missing
  };

  STREAM_POOL_ALLOCATION("DataStreamFile_Win")

  // Opens `path` (UTF-8; '\' and '/' both separate folders) with the access
  // bits and a disposition above; null on failure, for no access bit, or for
  // an unknown disposition. The stream's address is the path's "file" address.
  static Ptr<DataStream> Open(const String& path, uint32_t access, uint32_t disposition);
  // A new empty read-write file in the temporary folder, gone when its last
  // descriptor closes; null on failure.
  static Ptr<DataStream> CreateTemp(const ResourceAddress& address);
  static String ToSystemPath(const String& path);  // the path the system is given
  // Removes the new files of replacements whose writer died before putting
  // them in place (a killed save), from `folder` only; answers how many.
  static int32_t RemoveStaleReplacements(const String& folder);

  ~DataStreamFile_Posix() override;
  bool Read(DataStreamOp& op) override;                                  // pread, cut to the window
  bool Write(DataStreamOp& op) override;                                 // pwrite, cut to the window
  void GetInfo(DataStreamInfo& info) override;                           // file size clipped, class 0
  Ptr<DataStream> GetSubStream(const SubStreamParams& params) override;  // a window on a duplicate descriptor
  bool Truncate(uint64_t newSize) override;                              // from the file's start, window ignored

  // Gives up a pending replacement: the new file is removed when the stream
  // closes and the old file stays.
  void AbandonWrite() override;

  int GetDescriptor() const { return mFile; }
  const DataStreamWindow& GetWindowRange() const { return mWindow; }

 private:
  struct ReplaceRecord;  // the pending replacement shared by a stream and its windows

  DataStreamFile_Posix(const ResourceAddress& address, int file, const DataStreamWindow& window,
                       ReplaceRecord* replace)
      : DataStream(address), mFile(file), mWindow(window), mpReplace(replace) {}

  int mFile;                 // -1: none
  DataStreamWindow mWindow;  // offset 0, size 0 for a whole file
  ReplaceRecord* mpReplace;  // non-null while a replacement is pending
};

using DataStreamFile_Win = DataStreamFile_Posix;  // the name the rest of the engine uses
