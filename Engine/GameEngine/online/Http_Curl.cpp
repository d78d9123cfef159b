// The HTTP client over libcurl (Http_Curl.h).
#include "online/Http_Curl.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "gamelogic/EventLogMgr.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceMD5.h"

namespace HttpCurlDetail {

std::mutex gConfigurationLock;
HttpConfiguration gConfiguration;
std::atomic<Http_Curl*> gClient{nullptr};
std::atomic<bool> gShuttingDown{false};
std::atomic<int32_t> gInFlight{0};

String DecimalText(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return String(text);
}

// Collects one answer's headers: a status line starts the answer afresh,
// line ends are removed, the blank line ends the block, a folded line
// continues the previous value and a repeated name joins its values with ", ".
struct HeaderCollector {
  HttpHeaders* mpTarget = nullptr;
  String mStatusLine;
  String mCurrentName;

  void Line(const char* data, size_t n) {
    size_t end = n;
    while (end > 0 && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
    if (end >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
      mStatusLine.assign(data, static_cast<uint32_t>(end));
      mpTarget->clear();
      mCurrentName = String();
      return;
    }
    if (end == 0) return;
    if (std::isspace(static_cast<unsigned char>(data[0]))) {
      if (mCurrentName.empty()) return;
      size_t start = 0;
      while (start < end && std::isspace(static_cast<unsigned char>(data[start]))) ++start;
      String& value = (*mpTarget)[mCurrentName];
      value += " ";
      value += String(data + start, data + end);
      return;
    }
    const char* colon = static_cast<const char*>(std::memchr(data, ':', end));
    if (!colon) return;
    const String name(data, colon);
    const char* value = colon + 1;
    while (value < data + end && (*value == ' ' || *value == '\t')) ++value;
    auto found = mpTarget->find(name);
    if (found == mpTarget->end()) {
      (*mpTarget)[name] = String(value, data + end);
    } else {
      found->second += ", ";
      found->second += String(value, data + end);
    }
    mCurrentName = name;
  }

  static size_t Callback(char* data, size_t size, size_t count, void* user) {
    if (!user) return 0;
    static_cast<HeaderCollector*>(user)->Line(data, size * count);
    return size * count;
  }
};


struct StringSink {
  CURL* mpHandle = nullptr;     // asked for the announced length on the first bytes
  String mBody;
  uint64_t mCount = 0;
  static size_t Callback(char* data, size_t size, size_t count, void* user) {
    if (!user) return 0;
    StringSink& sink = *static_cast<StringSink*>(user);
    // A body past the limit ends the transfer (a write error), whatever
    // length the server announced or failed to announce.
    if (sink.mCount + size * count > static_cast<uint64_t>(Http_Curl::kMaxTextBytes)) return 0;
    // Room for the announced body at once, so it is not copied as it grows.
    curl_off_t announced = -1;
    if (sink.mCount == 0 && sink.mpHandle &&
        curl_easy_getinfo(sink.mpHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0 && announced <= Http_Curl::kMaxTextBytes)
      sink.mBody.reserve(static_cast<uint32_t>(announced));
    sink.mBody.append(data, static_cast<uint32_t>(size * count));
    sink.mCount += size * count;
    return size * count;
  }
};

// A resource of a location written (download) or read (upload) as the bytes
// stream through, with their MD5.
struct FileStream {
  CURL* mpHandle = nullptr;
  Ptr<ResourceConcreteLocation> mpLocation;
  String mName;
  Ptr<DataStream> mpStream;
  bool mbOpenFailed = false;
  bool mbDiscard = false;       // the bytes stored are not of the content asked for
  uint64_t mPosition = 0;
  uint64_t mResumedFrom = 0;
  uint64_t mExpected = 0;       // download: the whole content's size; 0 when unknown
  Md5Digest mMd5;
  String mDigest;

  void Reset() {
    mpStream = nullptr;
    mbOpenFailed = false;
    mPosition = 0;
    mMd5.Restart();
  }
  void Finish() {
    if (!mpStream) return;
    mpStream = nullptr;
    mDigest = mMd5.Finish();
  }

  // The content already stored, read again for its digest; 0 when unusable.
  uint64_t PrepareResume() {
    mpStream = mpLocation->OpenStream(Symbol(mName), eResourceAccess_Read | eResourceAccess_Write, 0);
    const uint64_t size = mpStream ? mpStream->GetSize() : 0;
    uint64_t done = 0;
    std::vector<uint8_t> block(0x8000);
    while (mpStream && done < size) {
      DataStreamOp op;
      op.mpBuffer = block.data();
      op.mSize = static_cast<uint32_t>(std::min<uint64_t>(block.size(), size - done));
      op.mOffset = done;
      if (!mpStream->Read(op) || op.mProcessed == 0) break;
      mMd5.Update(block.data(), op.mProcessed);
      done += op.mProcessed;
    }
    if (size == 0 || done < size) {
      Reset();
      return 0;
    }
    mPosition = size;
    return size;
  }

  // Download: only a 2xx answer's body reaches the resource. A server that
  // answers a resumed request with the whole content (200) starts it afresh.
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    if (!user) return 0;
    FileStream& sink = *static_cast<FileStream*>(user);
    const size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(sink.mpHandle, CURLINFO_RESPONSE_CODE, &code);
    if (code / 100 != 2) return n;
    if (code == 200 && sink.mResumedFrom > 0 && sink.mPosition == sink.mResumedFrom) {
      sink.Reset();
      sink.mResumedFrom = 0;
    }
    if (!sink.mpStream && !sink.mbOpenFailed) {
      sink.mpStream = sink.mpLocation->CreateResource(sink.mName, eResourceAccess_Write);
      sink.mbOpenFailed = !sink.mpStream;
    }
    if (!sink.mpStream) return 0;
    // More than the content's size is another content: the transfer ends.
    if (sink.mExpected > 0 && sink.mPosition + n > sink.mExpected) {
      sink.mbDiscard = true;
      return 0;
    }
    DataStreamOp op;
    op.mpBuffer = data;
    op.mSize = static_cast<uint32_t>(n);
    op.mOffset = sink.mPosition;
    if (!sink.mpStream->Write(op)) return 0;
    sink.mPosition += op.mProcessed;
    sink.mMd5.Update(data, op.mProcessed);
    return op.mProcessed;
  }

  static size_t Read(char* data, size_t size, size_t count, void* user) {
    if (!user) return 0;
    FileStream& source = *static_cast<FileStream*>(user);
    if (!source.mpStream && !source.mbOpenFailed) {
      source.mpStream = source.mpLocation->OpenStream(Symbol(source.mName), eResourceAccess_Read, 0);
      source.mbOpenFailed = !source.mpStream;
    }
    if (!source.mpStream) return 0;
    DataStreamOp op;
    op.mpBuffer = data;
    op.mSize = static_cast<uint32_t>(size * count);
    op.mOffset = source.mPosition;
    if (!source.mpStream->Read(op)) return CURL_READFUNC_ABORT;
    source.mPosition += op.mProcessed;
    source.mMd5.Update(data, op.mProcessed);
    return op.mProcessed;
  }
};

struct Progress {
  HttpProgressFunction mpFunction = nullptr;
  void* mpUser = nullptr;
  curl_off_t mResumedFrom = 0;  // libcurl counts a resumed download from here
  static int Callback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    if (gShuttingDown.load()) return 1;
    const Progress* progress = static_cast<const Progress*>(user);
    if (!progress || !progress->mpFunction) return 0;
    // An unknown total (0) stays unknown.
    const curl_off_t total = dltotal > 0 ? dltotal + progress->mResumedFrom : 0;
    return progress->mpFunction(progress->mpUser, dlnow + progress->mResumedFrom, total) ? 1 : 0;
  }
};

}  // namespace HttpCurlDetail

String HttpOriginOf(const String& url) {
  String out;
  CURLU* parsed = curl_url();
  if (!parsed) return out;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    out = String(scheme) + "://" + String(host) + ":" + String(port);
    out.ToLower();
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return out;
}

namespace HttpCurlDetail {

bool IsServiceHeader(const String& name) { return name.length() >= 6 && std::strncmp(name.c_str(), "X-KVX-", 6) == 0; }

curl_slist* HeaderList(const HttpHeaders& headers, bool withServiceHeaders) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    if (!withServiceHeaders && IsServiceHeader(name)) continue;
    const String line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown) list = grown;
  }
  return list;
}

// Options every request shares: verification, schemes, no signals, the
// progress check that lets shutdown end the transfer.
void SetCommonOptions(CURL* handle, HeaderCollector& collector, Progress& progress) {
  const HttpConfiguration configuration = HttpGetConfiguration();
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!configuration.mAuthorityFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, configuration.mAuthorityFile.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, configuration.mbAllowPlainHttp ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HeaderCollector::Callback);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &collector);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress::Callback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progress);
}

bool IsRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// Runs the request, following redirects itself. Answers libcurl's code; the
// final status is left in code.
struct Performed {
  CURLcode mResult = CURLE_OK;
  long mCode = -1;
  double mSeconds = 0.0;
};

// What a redirect may carry: the service headers go only to the first
// origin (scheme, host and port); a request body is sent again only to it,
// so a redirect to another origin that would repeat the body (301, 302, 307,
// 308) is not followed and its answer is the request's. A 303 is followed as
// a GET without the body.
template <class BeforeHop>
Performed PerformFollowing(CURL* handle, const String& url, const HttpHeaders& headers, bool mayRedirect,
                           bool hasBody, BeforeHop&& beforeHop) {
  Performed out;
  const auto start = std::chrono::steady_clock::now();
  // The first origin is only needed once an answer redirects.
  String firstHost;
  String current = url;
  bool sameHost = true;
  for (int32_t hop = 0;; ++hop) {
    curl_slist* list = HeaderList(headers, sameHost);
    curl_easy_setopt(handle, CURLOPT_URL, current.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    beforeHop(hop);
    out.mResult = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    out.mCode = -1;
    if (out.mResult != CURLE_OK) break;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &out.mCode);
    char* next = nullptr;
    if (!mayRedirect || !IsRedirect(out.mCode) || curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
        !next)
      break;
    if (hop >= Http_Curl::kMaxRedirects) {
      out.mResult = CURLE_TOO_MANY_REDIRECTS;
      break;
    }
    if (hop == 0) firstHost = HttpOriginOf(url);
    const String target(next);
    const bool sameOrigin = sameHost && !firstHost.empty() && HttpOriginOf(target) == firstHost;
    if (hasBody && out.mCode != 303 && !sameOrigin) break;
    current = target;
    sameHost = sameOrigin;
    if (out.mCode == 303) {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      hasBody = false;
    }
  }
  out.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

void RecordStart(const String& url, double seconds) {
  EventLogMgr::BeginEvent(__FILE__, __LINE__);
  EventLogMgr::AddEventDatumSymbol("Http URL", Symbol(url), 10, 0);
  (void)seconds;
}

// A file transfer has no overall time-out; it ends when it moves less than
// 5 bytes a second for 10 seconds, or cannot connect within 5.
void SetFileTransferTimeouts(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 5L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 10L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 5L);
}

// Records a finished file transfer as an event of its own and in the
// response: true, with the digest of the bytes moved, for a 2xx answer that
// moved any.
bool FinishFileTransfer(const String& url, const Performed& done, const char* eventKey, const String& name,
                        FileStream& stream, HttpResponse& response) {
  RecordStart(url, done.mSeconds);
  EventLogMgr::AddEventDatumSymbol(eventKey, Symbol(name), 10, 0);
  EventLogMgr::AddEventDatumInt("Http Elapsed Time", static_cast<int64_t>(done.mSeconds), 10, 2);
  bool ok = false;
  response.mError = String();
  if (done.mResult != CURLE_OK) {
    EventLogMgr::AddEventDatumInt("Http Curl Error", done.mResult, 10, 2);
    response.mError = String("Curl Error Code: ") + DecimalText(done.mResult);
  } else {
    response.mResponseCode = static_cast<int32_t>(done.mCode);
    EventLogMgr::AddEventDatumInt("Http Response Code", done.mCode, 10, 2);
    if (done.mCode / 100 == 2 && stream.mPosition > 0) {
      stream.Finish();
      response.mResult = stream.mDigest;
      ok = true;
    } else {
      response.mError = String("Http Status: ") + DecimalText(done.mCode);
    }
  }
  EventLogMgr::EndEvent();
  return ok;
}

// The name a download is stored under until it is whole.
String PartialName(const String& name) { return name + ".part"; }

// The opening both file kinds share: the arguments checked, a fresh handle
// (file transfers never reuse one; it is destroyed with the transfer), the
// named resource's stream and the options of a file transfer.
struct FileTransfer {
  Http_Curl& mClient;
  CURL* mpHandle = nullptr;
  FileStream mStream;
  HeaderCollector mCollector;
  Progress mProgress;

  explicit FileTransfer(Http_Curl& client) : mClient(client) {}
  ~FileTransfer() {
    mStream.Finish();
    if (mpHandle) mClient.ReleaseHandle(mpHandle, true);
  }
  FileTransfer(const FileTransfer&) = delete;
  FileTransfer& operator=(const FileTransfer&) = delete;

  // False, with the response's error text, when the arguments are not
  // usable or no handle could be made.
  bool Begin(bool usable, const Ptr<ResourceConcreteLocation>& location, const String& name, HttpResponse& response,
             HttpProgressFunction progress, void* progressUser) {
    if (!usable) {
      response.mError = String("ErrorFile");
      return false;
    }
    mpHandle = static_cast<CURL*>(mClient.AcquireHandle(true));
    if (!mpHandle) {
      response.mError = String("Curl Error Code: ") + DecimalText(CURLE_FAILED_INIT);
      return false;
    }
    mStream.mpHandle = mpHandle;
    mStream.mpLocation = location;
    mStream.mName = name;
    mCollector.mpTarget = &response.mHeaders;
    mProgress = Progress{progress, progressUser};
    SetCommonOptions(mpHandle, mCollector, mProgress);
    SetFileTransferTimeouts(mpHandle);
    return true;
  }
};

}  // namespace HttpCurlDetail

using namespace HttpCurlDetail;

const char* HttpMethodName(int32_t method) {
  static const char* const kNames[] = {"NONE", "GET", "POST", "PUT"};
  return method >= 0 && method <= 3 ? kNames[method] : nullptr;
}

void HttpSetConfiguration(const HttpConfiguration& configuration) {
  std::lock_guard<std::mutex> lock(gConfigurationLock);
  gConfiguration = configuration;
}

HttpConfiguration HttpGetConfiguration() {
  std::lock_guard<std::mutex> lock(gConfigurationLock);
  return gConfiguration;
}

int32_t HttpConnectTimeout(int32_t timeoutSeconds) {
  if (timeoutSeconds <= 0) return 0;
  return timeoutSeconds / 2 > 1 ? timeoutSeconds / 2 : 1;
}

// No TLS lock table or locking callback is set up: the OpenSSL the build
// requires (1.1 or later) locks internally and takes no such callback (its
// CRYPTO_set_locking_callback does nothing), so a table would never be used.
Http_Curl::Http_Curl() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Http_Curl::~Http_Curl() {
  {
    std::lock_guard<std::mutex> lock(mPoolLock);
    for (auto& entry : mPool) curl_easy_cleanup(static_cast<CURL*>(entry.first));
    mPool.clear();
  }
  curl_global_cleanup();
}

void* Http_Curl::AcquireHandle(bool forceNew) {
  std::lock_guard<std::mutex> lock(mPoolLock);
  if (!forceNew) {
    for (auto& entry : mPool) {
      if (entry.second || !entry.first) continue;
      entry.second = true;
      curl_easy_reset(static_cast<CURL*>(entry.first));
      return entry.first;
    }
  }
  CURL* handle = curl_easy_init();
  if (handle) mPool[handle] = true;
  return handle;
}

void Http_Curl::ReleaseHandle(void* handle, bool discard) {
  std::lock_guard<std::mutex> lock(mPoolLock);
  auto found = mPool.find(handle);
  if (found == mPool.end()) return;
  found->second = false;
  if (discard) {
    curl_easy_cleanup(static_cast<CURL*>(handle));
    mPool.erase(found);
  }
}

int32_t Http_Curl::GetPoolSize() {
  std::lock_guard<std::mutex> lock(mPoolLock);
  return static_cast<int32_t>(mPool.size());
}

bool Http_Curl::FetchString(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                            const HttpHeaders& headers, HttpResponse& response) {
  StringSink sink;
  CURL* handle = static_cast<CURL*>(AcquireHandle(false));
  if (!handle) {
    response.mError = String("FetchString Curl Error Code: ") + DecimalText(CURLE_FAILED_INIT);
    return false;
  }
  HeaderCollector collector;
  collector.mpTarget = &response.mHeaders;
  Progress progress;
  SetCommonOptions(handle, collector, progress);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(HttpConnectTimeout(timeoutSeconds)));
  // Larger reads mean fewer callbacks for the bodies the services send.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxTextBytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &StringSink::Callback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  if (!body.empty()) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.length()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  }
  if (method == eHttpMethod_Post) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
  } else if (method == eHttpMethod_Put) {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
  } else if (body.empty()) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  const bool hasBody = !body.empty() || method == eHttpMethod_Post || method == eHttpMethod_Put;
  const Performed done = PerformFollowing(handle, url, headers, true, hasBody, [&](int32_t) {
    sink = StringSink();
    sink.mpHandle = handle;
  });
  RecordStart(url, done.mSeconds);
  EventLogMgr::AddEventDatumInt("Http Method", method, 10, 2);
  EventLogMgr::AddEventDatumInt("Http Elapsed Time", static_cast<int64_t>(done.mSeconds), 10, 2);
  bool ok = false;
  response.mError = String();
  if (done.mResult != CURLE_OK) {
    EventLogMgr::AddEventDatumInt("Http Curl Error", done.mResult, 10, 2);
    response.mError = String("FetchString Curl Error Code: ") + DecimalText(done.mResult);
  } else {
    response.mResponseCode = static_cast<int32_t>(done.mCode);
    EventLogMgr::AddEventDatumInt("Http Response Code", done.mCode, 10, 2);
    if (sink.mCount == 0) {
      response.mError = String("FetchString Empty Result");
    } else if (done.mCode == 0 || done.mCode / 100 == 2) {
      response.mResult = std::move(sink.mBody);
      ok = true;
    } else {
      response.mError = String("Http Status: ") + DecimalText(done.mCode) + "; " + sink.mBody;
    }
  }
  EventLogMgr::EndEvent();
  ReleaseHandle(handle, !ok);
  return ok;
}

bool Http_Curl::FetchFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                          int64_t expectedSize, const HttpHeaders& headers, HttpResponse& response,
                          HttpProgressFunction progressFunction, void* progressUser) {
  FileTransfer transfer(*this);
  if (!transfer.Begin(location && !name.empty(), location, name, response, progressFunction, progressUser))
    return false;
  FileStream& sink = transfer.mStream;
  const uint64_t expected = expectedSize > 0 ? static_cast<uint64_t>(expectedSize) : 0;
  // The bytes arrive under a name of their own beside the target; the target
  // only ever holds a whole download.
  const String partial = PartialName(name);
  if (expected > 0 && location->HasResource(Symbol(name))) {
    sink.mName = name;
    const uint64_t stored = sink.PrepareResume();
    if (stored == expected) {
      sink.Finish();
      response.mResult = sink.mDigest;
      response.mError = String();
      return true;
    }
    sink.Reset();
    // Fewer bytes than expected under the target's own name are continued
    // from where they end, in a copy: the target stays until a whole
    // download replaces it.
    if (stored > 0 && stored < expected && !location->HasResource(Symbol(partial)))
      CopyResourceBetweenLocations(location, name, location, partial, false);
  }
  sink.mName = partial;
  sink.mExpected = expected;
  uint64_t resume = 0;
  if (expected > 0 && location->HasResource(Symbol(partial))) {
    resume = sink.PrepareResume();
    if (resume > expected) {
      sink.Reset();
      resume = 0;
    }
  }
  bool ok = false;
  if (expected > 0 && resume == expected) {
    // A previous transfer got every byte but did not move them into place.
    sink.Finish();
    response.mResult = sink.mDigest;
    response.mError = String();
    ok = true;
  } else {
    // Whatever the resume check kept open is written from its end on.
    sink.mResumedFrom = resume;
    transfer.mProgress.mResumedFrom = static_cast<curl_off_t>(resume);
    CURL* handle = transfer.mpHandle;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FileStream::Write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resume));
    const Performed done = PerformFollowing(handle, url, headers, true, false, [](int32_t) {});
    ok = FinishFileTransfer(url, done, "Http File Request", name, sink, response);
    sink.Finish();
    // A whole answer of another length than expected is not the content
    // asked for; the partial bytes of it are no use to a later resume.
    if (ok && expected > 0 && sink.mPosition != expected) {
      ok = false;
      response.mResult = String();
      response.mError = String("Curl Error Code: ") + DecimalText(CURLE_PARTIAL_FILE);
      sink.mbDiscard = true;
    }
    // Range no longer satisfiable: the stored part is not of this content.
    if (done.mResult == CURLE_OK && done.mCode == 416) sink.mbDiscard = true;
  }
  if (ok && !RenameResource(location, partial, name)) {
    ok = false;
    response.mResult = String();
    response.mError = String("ErrorFile");
  }
  // Without an expected size nothing resumes, so an unfinished part goes.
  if (!ok && (expected == 0 || sink.mbDiscard) && location->HasResource(Symbol(partial)))
    location->DeleteResource(Symbol(partial));
  return ok;
}

bool Http_Curl::PushFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                         int64_t size, const HttpHeaders& headers, HttpResponse& response,
                         HttpProgressFunction progressFunction, void* progressUser) {
  FileTransfer transfer(*this);
  if (!transfer.Begin(location && !name.empty() && size != 0 && location->HasResource(Symbol(name)), location, name,
                      response, progressFunction, progressUser))
    return false;
  CURL* handle = transfer.mpHandle;
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, &FileStream::Read);
  curl_easy_setopt(handle, CURLOPT_READDATA, &transfer.mStream);
  // The answer's body is not the caller's business; without a sink libcurl
  // would print it on the standard output.
  StringSink answer;
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &StringSink::Callback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  // The body cannot be sent twice, so an upload follows no redirect.
  const Performed done = PerformFollowing(handle, url, headers, false, true, [](int32_t) {});
  return FinishFileTransfer(url, done, "Http File Push", name, transfer.mStream, response);
}

void HttpInitialize() {
  if (!gClient.load()) {
    gInFlight.store(0);
    gClient.store(new Http_Curl);
  }
  gShuttingDown.store(false);
}

bool HttpShutdown(double maxWaitSeconds) {
  Http_Curl* client = gClient.load();
  if (!client) return true;
  gShuttingDown.store(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWaitSeconds);
  while (gInFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool ended = gInFlight.load() <= 0;
  // Requests still running keep the client; it is left to the process's end.
  if (ended) {
    gClient.store(nullptr);
    delete client;
  }
  return ended;
}

void HttpRequestBegin() { gInFlight.fetch_add(1); }
void HttpRequestEnd() { gInFlight.fetch_sub(1); }
int32_t HttpGetRequestsInFlight() { return gInFlight.load(); }
bool HttpIsShuttingDown() { return gShuttingDown.load(); }
Http_Curl* HttpGetClient() { return gShuttingDown.load() ? nullptr : gClient.load(); }
