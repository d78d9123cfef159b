// The mail service object and the owners' destructors (KVXMail.h).
#include "online/KVXMail.h"

namespace {

// Built before the program's entry, destroyed at exit.
KVXMailWin32 sMailService;

}  // namespace

KVXMail::~KVXMail() {
  for (auto& entry : mContacts) delete entry.second.get();
  for (auto& entry : mAuthoredEmails) delete entry.second.get();
  mContacts.clear();
  mAuthoredEmails.clear();
}

KVXContact::KVXContact() { mhProps = mProps.GetHandleToSelf(); }

// Members go in reverse order: the property set, then the handle to it.
KVXContact::~KVXContact() = default;

KVXMail* GetMailService() { return &sMailService; }
