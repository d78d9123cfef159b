// MD5 digests of resources and copies between locations.
#include "resources/ResourceMD5.h"

#include <openssl/evp.h>

#include <cstdio>

#include "resources/DataStream.h"
#include "resources/ResourceDirectory.h"

// Feeds resource bytes through an OpenSSL digest and builds copying, renaming and whole
// replacement on streams opened from concrete locations. Replacement writes a temporary resource
// and hands it to the rename, which works on disk for folder locations and otherwise falls back to
// the copy with its move option. The digest object must be restarted after it is finished before
// it can take more bytes. Failures are reported through empty strings or false.
Md5Digest::Md5Digest() : mpContext(EVP_MD_CTX_new()) { Restart(); }

Md5Digest::~Md5Digest() { EVP_MD_CTX_free(mpContext); }

void Md5Digest::Restart() {
  // The context is null if OpenSSL could not allocate it; Update then does nothing and Finish
  // returns an empty string.
  if (mpContext) EVP_DigestInit_ex(mpContext, EVP_md5(), nullptr);
}

void Md5Digest::Update(const void* data, size_t size) {
  if (mpContext && size) EVP_DigestUpdate(mpContext, data, size);
}

String Md5Digest::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!mpContext || EVP_DigestFinal_ex(mpContext, digest, &length) != 1) return String();
  char text[2 * EVP_MAX_MD_SIZE + 1] = {};
  // Each pass writes two digits and a terminator, which the next pass overwrites: byte 10 at index
  // 1 puts "0a" at positions 2 and 3.
  for (unsigned int i = 0; i < length; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return String(text);
}

String ComputeResourceMD5(const Ptr<ResourceConcreteLocation>& location, const String& name) {
  if (!location || name.empty()) return String();
  Ptr<DataStream> stream = location->OpenStream(Symbol(name), eResourceAccess_Read, 0);
  if (!stream) return String();
  const uint64_t size = stream->GetSize();
  Md5Digest md5;
  char block[1024];
  uint64_t offset = 0;
  while (offset < size) {
    DataStreamOp op;
    op.mpBuffer = block;
    op.mSize = sizeof block;
    op.mOffset = offset;
    // Stopping on zero bytes keeps the loop from spinning at an offset that no longer advances.
    if (!stream->Read(op) || op.mProcessed == 0) break;
    md5.Update(block, op.mProcessed);
    offset += op.mProcessed;
  }
  return md5.Finish();
}

bool CopyResourceBetweenLocations(Ptr<ResourceConcreteLocation> source, const String& name,
                                  Ptr<ResourceConcreteLocation> destination, const String& newName, bool move) {
  if (!source || !destination) return false;
  Ptr<DataStream> reader = source->OpenStream(Symbol(name), eResourceAccess_Read, 0);
  if (!reader) return false;
  bool copied = false;
  {
    // The writer and the copy operation that also refers to it live only in this block, so both
    // references are gone before the source is deleted.
    Ptr<DataStream> writer = destination->CreateResource(newName, eResourceAccess_Write);
    if (writer) {
      DataStreamCopyOp op;
      op.mpDestination = writer;
      op.mSize = reader->GetSize();
      op.mbLast = true;
      // A copy that reports success but moved fewer bytes than the reader's size counts as failed,
      // so the source is kept.
      copied = reader->CopyToStream(op) && op.mBytesCopied == op.mSize;
    }
  }
  if (copied && move) {
    reader = nullptr;
    source->DeleteResource(Symbol(name));
  }
  return copied;
}

bool RenameResource(const Ptr<ResourceConcreteLocation>& location, const String& name, const String& newName) {
  if (!location || !location->HasResource(Symbol(name)) || !ResourceDirectory::IsSafeResourceName(newName)) return false;
  auto* folder = dynamic_cast<ResourceConcreteLocation_Directory*>(location.get());
  if (folder && folder->GetDirectory()) {
    ResourceDirectory* directory = folder->GetDirectory();
    const String path = directory->GetPath();
    const Symbol target(newName);
    // An existing target contributes its stored name, so the rename aims at that entry's own file
    // name. The directory path is joined with no separator added.
    const String targetPath = path + (location->HasResource(target) ? location->GetResourceNameString(target) : newName);
    const bool renamed = std::rename((path + location->GetResourceNameString(Symbol(name))).c_str(), targetPath.c_str()) == 0;
    directory->Refresh();
    return renamed;
  }
  return CopyResourceBetweenLocations(location, name, location, newName, true);
}

bool WriteResourceReplacing(const Ptr<ResourceConcreteLocation>& location, const String& name, const String& text) {
  if (!location) return false;
  const String temporary = name + ".tmp";
  {
    Ptr<DataStream> stream = location->CreateResource(temporary, eResourceAccess_Write);
    if (!stream) return false;
    DataStreamOp op;
    op.mpBuffer = const_cast<char*>(text.c_str());
    op.mSize = text.size();
    op.mbLast = true;
    // Empty text skips the write, and the newly created temporary is renamed as it is.
    if (text.size() != 0 && (!stream->Write(op) || op.mProcessed != text.size())) {
      // Drops this reference to the stream before its resource is deleted.
      stream = nullptr;
      location->DeleteResource(Symbol(temporary));
      return false;
    }
  }
  if (RenameResource(location, temporary, name)) return true;
  location->DeleteResource(Symbol(temporary));
  return false;
}
