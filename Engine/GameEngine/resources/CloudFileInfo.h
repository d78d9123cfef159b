// CloudFileInfo: the cloud synchronisation's record of one file of a cloud
// location, with the three enumerations that describe it. The cloud service
// (online/NetworkCloudSyncFileManager) owns the records, by name, in its
// locations (NetworkCloudSyncFileManager::CloudFileInfo is this type); the
// user space reads and writes some of their fields when it refreshes a file's
// local state and carries out a transfer, so the record lives here, below
// both.
//
// Threads: a record belongs to the main thread; transfer threads see copies.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaTypeName.h"

enum CloudSyncType : int32_t {
  eCloudTypeUserDataSync = 0,    // "userdatasync": files of "<User>/"
  eCloudTypeUserDataStore = 1,   // "userdatastore": files of "<User>/"
  eCloudTypeContentPatch = 2,    // "contentpatch": files of the user space's location
  eCloudTypeContentDLC = 3,      // "contentdlc": files of the user space's location
};

enum CloudFileState : int32_t {
  eCloudStateNew = 0,            // "new"
  eCloudStateChanged = 1,        // "changed"
  eCloudStateDeleted = 2,        // "deleted"
  eCloudStateUnchanged = 3,      // "unchanged"
};

enum CloudFileAction : int32_t {
  eCloudActionUpload = 0,        // "upload": send the local file to mUploadURL
  eCloudActionDownload = 1,      // "download": fetch the file from mDownloadURL
  eCloudActionNone = 2,          // "noaction"
  eCloudActionDelete = 3,        // "delete": delete the local file
  eCloudActionConflict = 4,      // "conflict": blocks the whole location
  eCloudActionDeleted = 5,       // "deleted": nothing to do
  eCloudActionError = 6,         // "error", and any other text: blocks the whole location
};

struct CloudFileInfo {
  String mName;                  // file name inside the location; the key of its map
  String mHash;                  // MD5 of the local content (32 lower-case hex); empty when absent
  String mPrevHash;              // the hash the previous refresh found
  int64_t mSize = 0;             // local size in bytes
  int64_t mPrevFileTime = 0;     // sent as "prevfiletime"; always 0
  int64_t mFileTime = 0;         // sent as "filetime"; always 0
  int32_t mState = eCloudStateNew;          // CloudFileState relative to the previous refresh
  String mServerHash;            // "serverhash" of the last applied response
  int64_t mServerFileTime = 0;   // "serverfiletime"
  int64_t mServerSize = 0;       // "serversize"
  int32_t mAction = eCloudActionNone;       // CloudFileAction of the last applied response
  String mDeleteURL;             // "deleteurl"
  String mUploadURL;             // "uploadurl"
  String mDownloadURL;           // "downloadurl"
  String mHandlerID;             // "handlerid"
};

// Registered under the cloud service's name for it, with the object
// operations only (no member descriptions).
template <> struct MetaTypeName<CloudFileInfo> {
  static constexpr MetaName kName{"NetworkCloudSyncFileManager::CloudFileInfo"};
};
template <> struct MetaBuilder<CloudFileInfo> { static void BuildTypeDescription(MetaClassDescription&) {} };

// Names a server sends that become file names: a plain name inside its
// folder (no '/', '\', ':', control character, "." or ".."), not empty.
bool IsSafeCloudFileName(const String& name);
// A server hash that names a file: exactly 32 hexadecimal digits.
bool IsCloudHash(const String& hash);
