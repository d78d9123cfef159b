// UID: integer ids that are unique within one collection.
//
// A Generator issues the ids of its collection (dialog lines, palettes, pending
// messages ...): 1, 2, 3 ... and, after 2^31 - 2, 1 again; 2^31 - 1 is never
// handed out. An Owner holds one id; -1 means "no id yet". Both are small
// polymorphic bases that the owning classes derive from; the counter survives
// serialisation through miNextUniqueID, so ids keep growing for the life of the
// collection.
//
// Ownership: plain values embedded in their owning objects.
// Threads: an object is used by one thread at a time; nothing here locks,
// allocates or throws.
#pragma once

#include <cstdint>

class MetaClassDescription;

namespace UID {

class Generator {
 public:
  static constexpr int32_t kFirstID = 1;            // the first id of a fresh collection
  static constexpr int32_t kWrapID = 0x7FFFFFFF;    // never issued: the counter restarts here

  Generator();                                      // next id 1
  virtual ~Generator();
  virtual MetaClassDescription* GetTypeDescription() const;  // description of the object's class
  virtual void* GetMetaObject();                    // the object the description applies to

  void Reset();                                     // next id 1 again
  int32_t GetNextUniqueID(bool advance);            // the next id; consumed when advance is true

  int32_t miNextUniqueID;                           // the id the next request gets
};

class Owner {
 public:
  static constexpr int32_t kNoID = -1;              // an owner without an id

  Owner();                                          // no id
  explicit Owner(Generator& generator);             // takes the generator's next id
  virtual ~Owner();
  virtual MetaClassDescription* GetTypeDescription() const;  // description of the object's class
  virtual void* GetMetaObject();                    // the object the description applies to

  int32_t miUniqueID;                               // the id, or kNoID
};

}  // namespace UID
