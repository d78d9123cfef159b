// OnlineAccount: the credential store, the launcher import and the upload of
// identifiers and credentials with its token.
#include "online/OnlineAccount.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "online/BoundedJson.h"
#include "online/BulkDocumentRequest.h"
#include "online/HttpRequestJob.h"
#include "online/ServiceHeaders.h"
#include "platform/base/Thread.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"

namespace {

OnlineAccount* gAccount = nullptr;

constexpr const char* kStoreName = "kvcd.prop";
const Symbol kIdentifiersKey("machineidentifiers");
const Symbol kCredentialsKey("credentials");
const Symbol kDataKey("data");
constexpr const char* kLauncherAccount = "kvxaccount";

bool EqualIgnoringCase(const String& a, const char* b) {
  String lower = a;
  lower.ToLower();
  return lower == b;
}

// {"key":"value",...} through the JSON writer, keys in map order.
String PairsText(const Map<String, String>& pairs, bool lowerKeys) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const auto& [key, value] : pairs) {
    String name = key;
    if (lowerKeys) name.ToLower();
    writer.Key(name.c_str(), static_cast<rapidjson::SizeType>(name.length()));
    writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.length()));
  }
  writer.EndObject();
  return String(buffer.GetString());
}

bool HasControlCharacter(const String& text) {
  for (uint32_t i = 0; i < text.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

OnlineAccount::PlatformQueries gPlatform;

String Ask(String (*query)()) { return query ? query() : String(); }

}  // namespace

struct OnlineAccount::UploadRecord {
  CredentialUploadCallback mpCompletion = nullptr;
  void* mpUserData = nullptr;
  BulkDocumentRequest mRequest;
  Set<String> mNames;                           // the credential names when the upload began
};

void OnlineAccount::SetPlatformQueries(const PlatformQueries& queries) { gPlatform = queries; }

void OnlineAccount::Create() {
  if (!gAccount) gAccount = new (std::nothrow) OnlineAccount;
}

void OnlineAccount::Destroy() {
  ServiceHeaders::Clear();
  OnlineAccount* account = gAccount;
  gAccount = nullptr;
  delete account;
}

OnlineAccount* OnlineAccount::Get() { return gAccount; }

OnlineAccount::~OnlineAccount() {
  mpStore = nullptr;
  mhStore = HandleLock<PropertySet>();
}

void OnlineAccount::SecureStoreFile() {
  if (!mStorePath.empty()) chmod(mStorePath.c_str(), S_IRUSR | S_IWUSR);
}

PropertySet* OnlineAccount::GetCredentialStore() {
  if (mpStore || !Thread::IsMainThread()) return mpStore;
  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!user || !cache) return nullptr;
  if (auto* folder = dynamic_cast<ResourceConcreteLocation_Directory*>(user.get())) {
    if (folder->GetDirectory()) mStorePath = folder->GetDirectory()->GetPath() + kStoreName;
  }
  MetaClassDescription* type = GetTypeDescription<PropertySet>();
  const ResourceAddress address = user->GetAddress().CreateChildAddress(Symbol(kStoreName));
  if (user->HasResource(Symbol(kStoreName))) {
    mhStore = HandleLock<PropertySet>(HandleBase::CreateForAddress(address, type));
    HandleObjectInfo* record = mhStore.GetHandleObjectInfo();
    if (!mhStore.IsLoaded() && record) {
      // A store that does not load is kept aside, never overwritten: its
      // credentials may still be recovered from it.
      if (!mStorePath.empty() && std::rename(mStorePath.c_str(), (mStorePath + ".bad").c_str()) == 0)
        chmod((mStorePath + ".bad").c_str(), S_IRUSR | S_IWUSR);
      PrepareOwnerOnlyResource(user, String(kStoreName));
      auto* set = new PropertySet;
      if (set) {
        record->ClearFlags(HandleObjectInfo::eFlag_LoadFailed);
        record->SetObject(set);
        record->SetFlags(HandleObjectInfo::eFlag_Loaded);
        if (!record->GetLocation()) record->SetLocation(user);
        mhStore.SaveObject();
      }
    }
  } else if (PrepareOwnerOnlyResource(user, String(kStoreName)) &&
             user->CreateResource(String(kStoreName), eResourceAccess_Write)) {
    SecureStoreFile();
    if (auto* set = new PropertySet) {
      mhStore = HandleLock<PropertySet>(cache->AddObject(address, set, type));
      HandleObjectInfo* record = mhStore.GetHandleObjectInfo();
      if (record && !record->GetLocation()) record->SetLocation(user);
      mhStore.SaveObject();
    }
  }
  HandleObjectInfo* record = mhStore.GetHandleObjectInfo();
  mpStore = record ? static_cast<PropertySet*>(record->mpObject) : nullptr;
  SecureStoreFile();
  return mpStore;
}

bool OnlineAccount::WriteCredentials() {
  if (!mhStore.GetHandleObjectInfo()) return false;
  const bool saved = mhStore.SaveObject();
  SecureStoreFile();
  return saved;
}

Map<String, PropertySet> OnlineAccount::CopyCredentials() {
  Map<String, PropertySet> credentials;
  if (mpStore) {
    if (auto* stored = mpStore->GetKeyValuePtr<Map<String, PropertySet>>(kCredentialsKey, true)) credentials = *stored;
  }
  return credentials;
}

void OnlineAccount::StoreCredentials(const Map<String, PropertySet>& credentials) {
  mpStore->SetKeyValue<Map<String, PropertySet>>(kCredentialsKey, &credentials, true);
  WriteCredentials();
}

void OnlineAccount::LoadCredentials() {
  if (!GetCredentialStore()) return;
  Map<String, String> identifiers;
  if (auto* stored = mpStore->GetKeyValuePtr<Map<String, String>>(kIdentifiersKey, true)) identifiers = *stored;
  String model, deviceName, deviceType;
  if (gPlatform.mGetDeviceInfo) gPlatform.mGetDeviceInfo(model, deviceName, deviceType);
  identifiers[String("machine_user")] = Ask(gPlatform.mGetUserID);
  identifiers[String("machine_id")] = Ask(gPlatform.mGetMachineID);
  identifiers[String("app_version")] = Ask(gPlatform.mGetApplicationVersion);
  identifiers[String("platform")] = String("PC");
  identifiers[String("age_restricted")] =
      String(gPlatform.mIsAgeRestricted && gPlatform.mIsAgeRestricted() ? "true" : "false");
  identifiers[String("cpu_info")] = Ask(gPlatform.mGetCPUString);
  identifiers[String("gpu_info")] = Ask(gPlatform.mGetGPUString);
  identifiers[String("os_info")] = Ask(gPlatform.mGetOSString);
  identifiers[String("region")] = Ask(gPlatform.mGetRegion);
  identifiers[String("notification_id")] = Ask(gPlatform.mGetNotificationID);
  identifiers[String("system_language")] = Ask(gPlatform.mGetSystemLanguageName);
  identifiers[String("system_model")] = model;
  identifiers[String("system_name")] = deviceName;
  identifiers[String("system_type")] = deviceType;
  identifiers[String("non_shipping")] = String("false");
  mpStore->SetKeyValue<Map<String, String>>(kIdentifiersKey, &identifiers, true);

  Map<String, PropertySet> credentials = CopyCredentials();
  auto account = credentials.find(String(kLauncherAccount));
  if (account == credentials.end()) {
    String login, password;
    auto* registry = gPlatform.mGetRegistryValue;
    if (registry && registry(String("Launcher"), String("login"), login) &&
        registry(String("Launcher"), String("pwd"), password) && !login.empty() && !password.empty()) {
      PropertySet& credential = credentials[String(kLauncherAccount)];
      Map<String, String> data;
      data[String("username")] = login;
      data[String("password")] = password;  // passed on exactly as the launcher stored it
      data[String("encrypted")] = String("true");
      credential.SetKeyValue<Map<String, String>>(kDataKey, &data, true);
    }
  } else if (auto* data = account->second.GetKeyValuePtr<Map<String, String>>(kDataKey, true)) {
    auto type = data->find(String("type"));
    auto status = data->find(String("status"));
    if ((type != data->end() && EqualIgnoringCase(type->second, "new")) ||
        (status != data->end() && EqualIgnoringCase(status->second, "error")))
      credentials.erase(account);
  }
  StoreCredentials(credentials);
}

void OnlineAccount::GetCredentialList(Set<String>& names) {
  if (!GetCredentialStore()) return;
  for (const auto& [name, credential] : CopyCredentials()) names.insert(name);
}

void OnlineAccount::GetCredential(const String& name, Map<String, String>& data, String& error) {
  if (!GetCredentialStore()) return;
  Map<String, PropertySet> credentials = CopyCredentials();
  auto found = credentials.find(name);
  if (found == credentials.end()) {
    error = String("Missing");
    return;
  }
  if (auto* stored = found->second.GetKeyValuePtr<Map<String, String>>(kDataKey, true)) {
    for (const auto& [key, value] : *stored) data[key] = value;
  }
}

void OnlineAccount::AddCredential(const String& name, const Map<String, String>& data, bool upload,
                                  CredentialUploadCallback completion, void* userData) {
  if (!GetCredentialStore()) return;
  Map<String, PropertySet> credentials = CopyCredentials();
  PropertySet& credential = credentials[name];
  if (!data.empty()) {
    Map<String, String> merged;
    if (auto* stored = credential.GetKeyValuePtr<Map<String, String>>(kDataKey, true)) merged = *stored;
    for (const auto& [key, value] : data) merged[key] = value;
    credential.SetKeyValue<Map<String, String>>(kDataKey, &merged, true);
  }
  StoreCredentials(credentials);
  if (upload) UploadCredentials(completion, userData);
}

void OnlineAccount::ClearCredential(const String& name) {
  if (!GetCredentialStore()) return;
  Map<String, PropertySet> credentials = CopyCredentials();
  if (credentials.erase(name) == 0) return;
  StoreCredentials(credentials);
}

void OnlineAccount::UploadCredentials(CredentialUploadCallback completion, void* userData) {
  if (!GetCredentialStore()) return;
  auto* upload = new (std::nothrow) UploadRecord;
  if (!upload) return;
  upload->mpCompletion = completion;
  upload->mpUserData = userData;
  Map<String, String> identifiers;
  if (auto* stored = mpStore->GetKeyValuePtr<Map<String, String>>(kIdentifiersKey, true)) identifiers = *stored;
  upload->mRequest.AddDocument(String("machineidentifiers"), PairsText(identifiers, true));
  for (const auto& [name, credential] : CopyCredentials()) {
    upload->mNames.insert(name);
    Map<String, String> data;
    if (auto* stored = const_cast<PropertySet&>(credential).GetKeyValuePtr<Map<String, String>>(kDataKey, true))
      data = *stored;
    upload->mRequest.AddDocument(name, PairsText(data, false));
  }
  upload->mRequest.CloseBody();
  String url;
  HttpHeaders headers;
  if (!BuildServiceURL(eServiceRequest_Auth, url)) {
    // Offline: no request; the completion hears so at once.
    if (completion) completion(Set<String>(), String("Offline"), userData);
    delete upload;
    return;
  }
  ServiceHeaders::Add(headers);
  auto* job = new (std::nothrow) HttpRequestJob(url, String(), &OnUploadCredentialsDone, upload, eHttpMethod_Post,
                                                upload->mRequest.GetBody(), kTimeoutSeconds, &headers);
  if (!job) {
    delete upload;
    return;
  }
  HttpRequestJob::Queue(job);
}

void OnlineAccount::OnUploadCredentialsDone(HttpRequestJob* job, void* uploadRecord) {
  auto* upload = static_cast<UploadRecord*>(uploadRecord);
  if (!job->mResponse.mError.empty()) {
    if (upload->mpCompletion) upload->mpCompletion(Set<String>(), job->mResponse.mError, upload->mpUserData);
    delete upload;
    return;
  }
  String error = upload->mRequest.ParseResponse(job->mResponse.mResult, ServiceHeaders::GetItemKey(job->mResponse.mHeaders));
  if (error.empty()) {
    String text;
    auto token = upload->mRequest.GetDocuments().find(String("token"));
    if (token != upload->mRequest.GetDocuments().end() && (token->second->mFlags & NetworkDocument::eReceived)) {
      upload->mRequest.ReadDocument(String("token"), text);
      // The token is a secret: its copy on disk goes once it is read.
      upload->mRequest.DeleteDocumentFile(String("token"));
      rapidjson::Document document;
      const JsonParseResult parsed = ParseBoundedJson(document, text.c_str(), text.length());
      String value = text;
      if (parsed == JsonParseResult::eParsed && document.IsObject()) {
        const rapidjson::Value& answer = document;   // const iterators compare unambiguously
        const auto account = answer.FindMember("account");
        if (account != answer.MemberEnd() && account->value.IsString())
          value = String(account->value.GetString(), account->value.GetString() + account->value.GetStringLength());
      }
      // Too deep a document is refused, not taken as a token; and a token
      // becomes a header value: one that could end its line is refused.
      if (parsed == JsonParseResult::eTooDeep || HasControlCharacter(value)) {
        error = String("Parse Error");
      } else {
        ServiceHeaders::SetToken(value);
      }
    }
  }
  if (upload->mpCompletion) upload->mpCompletion(upload->mNames, error, upload->mpUserData);
  delete upload;
}
