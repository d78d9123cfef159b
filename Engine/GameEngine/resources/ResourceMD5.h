// MD5 digests of resources, the copy of a resource from one concrete
// location to another, and replacing a resource whole. The user space's cloud transfers and the synchronised
// file system name and check content by its digest.
//
// Threads: any; each call opens its own streams.
#pragma once

#include "core/String.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"

struct evp_md_ctx_st;

// An MD5 digest fed piece by piece (RFC 1321, through OpenSSL).
class Md5Digest {
 public:
  Md5Digest();
  ~Md5Digest();
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;

  void Restart();                               // no bytes yet
  void Update(const void* data, size_t size);   // more bytes
  String Finish();                              // 32 lower-case hex digits; empty on failure

 private:
  evp_md_ctx_st* mpContext;
};

// The MD5 of a resource as 32 lower-case hex digits, read in 1,024-byte
// blocks from offset 0 until a read fails, returns no bytes or the position
// reaches the stream's size; empty when the resource cannot be opened.
String ComputeResourceMD5(const Ptr<ResourceConcreteLocation>& location, const String& name);

// Opens `name` in `source`, creates (or empties) `newName` in `destination`
// and copies the whole stream into it; with `move`, the source is deleted
// once the copy succeeded. True when the copy succeeded.
bool CopyResourceBetweenLocations(Ptr<ResourceConcreteLocation> source, const String& name,
                                  Ptr<ResourceConcreteLocation> destination, const String& newName, bool move);

// Gives a resource of a location a new name, replacing one of that name:
// a rename on disk for folder locations, else a copy and a deletion. True
// when `newName` holds the content.
bool RenameResource(const Ptr<ResourceConcreteLocation>& location, const String& name, const String& newName);
// Writes `text` under `name` by way of the temporary name `name` + ".tmp",
// renamed once written whole, so that a failed write never leaves a damaged
// or empty file in place of the old one.
bool WriteResourceReplacing(const Ptr<ResourceConcreteLocation>& location, const String& name, const String& text);
