// OnlineAccount: the player's account on the online services. It keeps the
// credential store "kvcd.prop" in "<User>/" (the identifiers of this machine
// and any number of named credentials), imports the launcher's login, uploads
// identifiers and credentials to the "auth" service and keeps the token it
// answers, which every later service request then carries ("X-KVX-token").
//
// The store holds secrets: its file is readable by its owner only (mode
// 0600), no value is ever logged, and a store file that does not load is
// moved aside ("kvcd.prop.bad") before an empty store replaces it. Bodies are
// written by the JSON writer, so no value can break out of its string; a
// token holding a control character is refused (the token is unchanged).
//
// Ownership: one instance (Create, Destroy, Get); it keeps the store locked
// in the object cache while it exists.
// Threads: every operation on the main thread; the upload's answer on an
// "HTTP" pool worker, which reads only the copy of the credential names
// taken when the upload began, and sets the token under the header lock.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

class HttpRequestJob;

// An upload's answer: the credential names, the error text (empty on
// success) and the user data.
using CredentialUploadCallback = void (*)(const Set<String>& names, const String& error, void* userData);

class OnlineAccount {
 public:
  static constexpr int32_t kTimeoutSeconds = 2000;

  // What the account asks of the platform: the machine's identifiers and the
  // launcher's registry values. The program fills them while its platform
  // object exists; a null member answers empty (false for the flags).
  struct PlatformQueries {
    String (*mGetUserID)() = nullptr;
    String (*mGetMachineID)() = nullptr;
    String (*mGetApplicationVersion)() = nullptr;
    String (*mGetCPUString)() = nullptr;
    String (*mGetGPUString)() = nullptr;
    String (*mGetOSString)() = nullptr;
    String (*mGetRegion)() = nullptr;
    String (*mGetNotificationID)() = nullptr;
    String (*mGetSystemLanguageName)() = nullptr;
    bool (*mIsAgeRestricted)() = nullptr;
    void (*mGetDeviceInfo)(String& model, String& name, String& type) = nullptr;
    bool (*mGetRegistryValue)(const String& section, const String& name, String& value) = nullptr;
  };
  static void SetPlatformQueries(const PlatformQueries& queries);

  static void Create();                         // makes the instance once
  static void Destroy();                        // clears the service headers (and token), then the instance
  static OnlineAccount* Get();                  // the instance, or null

  PropertySet* GetCredentialStore();            // opened on first use from the main thread; null without one
  void LoadCredentials();                       // refreshes identifiers, imports or drops the launcher login
  bool WriteCredentials();                      // saves the store
  void GetCredentialList(Set<String>& names);   // adds every credential name
  void GetCredential(const String& name, Map<String, String>& data, String& error);  // "Missing" when absent
  void AddCredential(const String& name, const Map<String, String>& data, bool upload,
                     CredentialUploadCallback completion, void* userData);
  void ClearCredential(const String& name);
  void UploadCredentials(CredentialUploadCallback completion, void* userData);

 private:
  struct UploadRecord;

  OnlineAccount() = default;
  ~OnlineAccount();

  Map<String, PropertySet> CopyCredentials();
  void StoreCredentials(const Map<String, PropertySet>& credentials);
  void SecureStoreFile();                       // owner-only mode on the store's file
  static void OnUploadCredentialsDone(HttpRequestJob* job, void* uploadRecord);

  HandleLock<PropertySet> mhStore;
  PropertySet* mpStore = nullptr;
  String mStorePath;                            // the store's file, for its mode and for setting a bad one aside
};
