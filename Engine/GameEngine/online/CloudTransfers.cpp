// The user space's cloud transfers reach the HTTP client through these
// hooks: a transfer carries the service headers only when its address lies
// on the services' own origin (a verdict may name any address); an upload is a PUT of
// the resource, a download a resumable GET with the content's MD5.
#include "online/CloudTransfers.h"

#include "online/HttpRequest.h"
#include "online/ServiceHeaders.h"
#include "resources/ResourceUserSpace.h"

namespace {

bool Upload(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name, int64_t size,
            String& answer, String& error, bool (*progress)(void*, int64_t, int64_t), void* context) {
  HttpHeaders headers;
  ServiceHeaders::AddForURL(url, headers);
  HttpResponse response;
  // Counted in flight, so that HttpShutdown ends the transfer and waits for
  // it before the client goes.
  HttpRequestBegin();
  const bool ok = HttpPushFile(url, location, name, size, headers, response, progress, context);
  HttpRequestEnd();
  answer = ok ? response.mResult : String();
  error = ok ? String() : (response.mError.empty() ? String("ErrorFile") : response.mError);
  return ok;
}

bool Download(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name, int64_t size,
              String& md5, String& error, bool (*progress)(void*, int64_t, int64_t), void* context) {
  HttpHeaders headers;
  ServiceHeaders::AddForURL(url, headers);
  HttpResponse response;
  HttpRequestBegin();
  const bool ok = HttpFetchFile(url, location, name, size, headers, response, progress, context);
  HttpRequestEnd();
  md5 = ok ? response.mResult : String();
  error = ok ? String() : (response.mError.empty() ? String("ErrorFile") : response.mError);
  return ok;
}

}  // namespace

void InstallCloudTransferHooks() {
  ResourceUserSpace::TransferHooks hooks;
  hooks.mpUpload = &Upload;
  hooks.mpDownload = &Download;
  hooks.mpIsShuttingDown = &HttpIsShuttingDown;
  ResourceUserSpace::SetTransferHooks(hooks);
}

void RemoveCloudTransferHooks() { ResourceUserSpace::SetTransferHooks(ResourceUserSpace::TransferHooks()); }
