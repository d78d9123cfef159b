// The in-game mail service: a mail root that keeps contacts and authored
// e-mails by integer id, the contact, the e-mail being written and the
// received e-mail. Each abstract class has one platform variant (suffix
// Win32) that supplies the operations the base leaves open. This platform
// carries no mail: every operation answers a fixed empty value and nothing
// ever creates a contact or an e-mail. The one service object exists from
// before the program's entry to after its exit; GameEngine::Shutdown calls
// its Shutdown, which does nothing.
//
// Ownership: the mail root owns the objects in both of its maps (Ptr here
// does not count: the root deletes them). Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "core/UID.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"

class KVXContact;
class KVXAuthoredEmail;
class KVXMailboxEmail;

inline void PtrRefCountHook(KVXContact*, int) {}        // owned by the mail root
inline void PtrRefCountHook(KVXAuthoredEmail*, int) {}  // owned by the mail root
inline void PtrRefCountHook(KVXMailboxEmail*, int) {}   // never made on this platform

class KVXMail : public UID::Generator {
 public:
  KVXMail() = default;                                   // ids from 1, no contacts, no e-mails
  KVXMail(const KVXMail&) = delete;
  KVXMail& operator=(const KVXMail&) = delete;
  ~KVXMail() override;                                   // deletes every contact and e-mail

  virtual void Startup() {}                                             // does nothing
  virtual void Shutdown() {}                                            // does nothing
  virtual bool BeginSession() { return false; }                         // no session
  virtual bool EndSession() { return false; }                           // no session
  virtual int32_t GetNumContacts() = 0;                                 // contacts known to the platform
  virtual int32_t GetContactID(int32_t index) = 0;                      // -1: none
  virtual bool RefreshContact(int32_t contactID) = 0;                   // false: nothing to refresh
  virtual int32_t CreateEmail(int32_t addressType, int32_t, int32_t) { return 0; }  // 0: none made
  virtual int32_t CountMailboxEmails(int32_t& out, int32_t mailbox, int32_t addressType, int32_t unread) {
    out = 0;
    return 0;
  }
  virtual Ptr<KVXMailboxEmail> GetMailboxEmail(int32_t mailbox, int32_t emailID) = 0;  // null: none
  virtual bool DeleteMailboxEmail(int32_t mailbox, int32_t emailID) = 0;                // false: nothing deleted
  virtual void Update() = 0;                                            // per-frame work

  Map<int32_t, Ptr<KVXContact>> mContacts;               // by contact id
  Map<int32_t, Ptr<KVXAuthoredEmail>> mAuthoredEmails;   // by e-mail id
  int32_t mReserved = 0;                                 // not used
};

class KVXMailWin32 : public KVXMail {
 public:
  int32_t GetNumContacts() override { return 0; }
  int32_t GetContactID(int32_t) override { return -1; }
  bool RefreshContact(int32_t) override { return false; }
  Ptr<KVXMailboxEmail> GetMailboxEmail(int32_t, int32_t) override { return nullptr; }
  bool DeleteMailboxEmail(int32_t, int32_t) override { return false; }
  void Update() override {}
};

class KVXContact : public UID::Owner {
 public:
  KVXContact();                                          // id -1; the property set and its handle
  KVXContact(const KVXContact&) = delete;
  KVXContact& operator=(const KVXContact&) = delete;
  ~KVXContact() override;                                // the set, then the handle

  virtual String GetName() = 0;                          // the contact's display name

  Handle<PropertySet> mhProps;                           // to mProps
  PropertySet mProps;                                    // the contact's own properties
  int32_t mReserved = 0;                                 // not used
};

class KVXContactWin32 : public KVXContact {
 public:
  String GetName() override { return String(); }
};

class KVXAuthoredEmail : public UID::Owner {
 public:
  explicit KVXAuthoredEmail(int32_t addressType) : mAddressType(addressType) {}

  virtual void SetSubject(const char* subject) = 0;
  virtual void SetText(const char* text) = 0;
  virtual bool AddRecipient(int32_t contactID) = 0;
  virtual bool AddAttachment(Handle<PropertySet> attachment) = 0;   // a resource by handle
  virtual bool AddFileAttachment(const char* fileName) = 0;
  virtual bool CanBeSent() { return true; }
  virtual bool Send() = 0;

  int32_t mAddressType;                                  // given at construction
};

class KVXAuthoredEmailWin32 : public KVXAuthoredEmail {
 public:
  explicit KVXAuthoredEmailWin32(int32_t addressType) : KVXAuthoredEmail(addressType) {}
  void SetSubject(const char*) override {}
  void SetText(const char*) override {}
  bool AddRecipient(int32_t) override { return false; }
  bool AddAttachment(Handle<PropertySet> attachment) override {
    attachment.Clear();
    return false;
  }
  bool AddFileAttachment(const char*) override { return false; }
  bool Send() override { return false; }
};

class KVXMailboxEmail : public UID::Owner {
 public:
  virtual String GetSubject() = 0;
  virtual String GetText() = 0;
  virtual int32_t GetNumAttachments() = 0;
  virtual bool SaveAttachmentAs(int32_t index, const char* fileName) = 0;
};

class KVXMailboxEmailWin32 : public KVXMailboxEmail {
 public:
  String GetSubject() override { return String(); }
  String GetText() override { return String(); }
  int32_t GetNumAttachments() override { return 0; }
  bool SaveAttachmentAs(int32_t, const char*) override { return false; }
};

// The one mail service object.
KVXMail* GetMailService();
