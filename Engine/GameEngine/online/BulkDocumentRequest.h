// BulkDocumentRequest: many small JSON documents in one online-service
// exchange. The request body is one JSON object whose members are the
// documents; the answer is one text carrying every returned document (each
// member name prefixed by the item key of the answer's "X-KVX-itemKey"
// header) and a "manifest" with a status per document. Returned documents are
// not kept in memory: each is stored as "IN_" + name in "<Temp>/", where the
// callers read them back (ReadDocument).
//
// A server's document names become file names, so a received name must pass
// IsValidDocumentName (no path separators, "..", ':' or control characters);
// an answer naming another is refused whole ("Parse Error").
//
// The "IN_" files are written readable by their owner only: an answer of
// the account service carries the player's token.
//
// Ownership: the caller owns the request; the request owns its documents.
// The "IN_" resources of received documents outlive it.
// Threads: one thread at a time (the builder, then the request job's worker).
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "handles/Ptr.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

// One document of an exchange; counted, deleted with its last Ptr.
struct NetworkDocument {
  enum Flags : uint32_t { eReceived = 2, eFailed = 4 };
  uint32_t mFlags = 0;
  ResourceAddressString mAddress;               // "<Temp>/" child "IN_" + name once received
  String mName;
  String mStatus;                               // the manifest status of a failed document

  void AddRef(int32_t delta) {
    if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
  }

 private:
  std::atomic<int32_t> mRefCount{0};
};
inline void PtrRefCountHook(NetworkDocument* document, int delta) { document->AddRef(delta); }

class BulkDocumentRequest {
 public:
  BulkDocumentRequest();                        // body "{", no documents
  ~BulkDocumentRequest();                       // Reset
  BulkDocumentRequest(const BulkDocumentRequest&) = delete;
  BulkDocumentRequest& operator=(const BulkDocumentRequest&) = delete;

  bool AddDocument(const String& name, const String& json);                      // false for an invalid name
  bool AddDocumentFromResource(const String& name, const ResourceAddress& address);  // the resource's whole text
  void CloseBody();                                                             // appends "}"
  String ParseResponse(const String& text, const String& itemKey);              // error text; empty on success
  String ReadDocument(const String& name, String& text);                        // "Missing" when not received
  void DeleteDocumentFile(const String& name);  // a received document's "IN_" file, once read
  void Reset();                                 // forgets every document; body "{" again

  const String& GetBody() const { return mBody; }
  Map<String, Ptr<NetworkDocument>>& GetDocuments() { return mDocuments; }

 private:
  void AppendMember(const String& name, const char* json, size_t length);

  String mBody;
  Map<String, Ptr<NetworkDocument>> mDocuments;  // by name
};

// False for an empty name, one holding ! * / < > ? \ ':' or a control
// character, and one holding "..".
bool IsValidDocumentName(const String& name);
// Makes the named resource of a folder location exist, readable and
// writable by its owner only, so that content written through the location
// later keeps that access; true for other locations. False when it cannot.
bool PrepareOwnerOnlyResource(const Ptr<ResourceConcreteLocation>& location, const String& name);
// The whole content of a resource as text (up to its first zero byte); false
// when it is missing, empty, larger than a text answer may be, or unreadable.
bool ReadResourceText(const Ptr<ResourceConcreteLocation>& location, const String& name, String& text);
