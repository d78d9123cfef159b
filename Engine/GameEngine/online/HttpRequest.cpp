// The HTTP request front ends (HttpRequest.h).
#include "online/HttpRequest.h"

#include "resources/ResourceConcreteLocation.h"

// Settles the headers in the caller's map and passes the call on to the current client. The file
// front ends assign their octet-stream values first and then call HttpAddDefaultHeaders, which
// fills in only absent names, so it never undoes them or a caller's own choice. HttpGetETag stands
// apart and works on the headers a response has collected.
void HttpAddDefaultHeaders(HttpHeaders& headers) {
  if (headers.find(String("Content-Type")) == headers.end()) headers[String("Content-Type")] = String("application/json");
  if (headers.find(String("Accept")) == headers.end()) headers[String("Accept")] = String("application/json");
}

bool HttpFetchString(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                     HttpHeaders& headers, HttpResponse& response) {
  HttpAddDefaultHeaders(headers);
  // The pointer is fetched once, so the test and the call use the same client even if shutdown
  // begins in between. Nothing here counts the request as in flight: the caller brackets it with
  // HttpRequestBegin and HttpRequestEnd if HttpShutdown is to wait for it.
  Http_Curl* client = HttpGetClient();
  return client && client->FetchString(url, method, body, timeoutSeconds, headers, response);
}

bool HttpFetchFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                   int64_t expectedSize, HttpHeaders& headers, HttpResponse& response, HttpProgressFunction progress,
                   void* progressUser) {
  headers[String("Content-Type")] = String("application/octet-stream");
  headers[String("Accept")] = String("application/octet-stream");
  HttpAddDefaultHeaders(headers);
  Http_Curl* client = HttpGetClient();
  return client && client->FetchFile(url, location, name, expectedSize, headers, response, progress, progressUser);
}

bool HttpPushFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name, int64_t size,
                  HttpHeaders& headers, HttpResponse& response, HttpProgressFunction progress, void* progressUser) {
  headers[String("Content-Type")] = String("application/octet-stream");
  HttpAddDefaultHeaders(headers);
  Http_Curl* client = HttpGetClient();
  return client && client->PushFile(url, location, name, size, headers, response, progress, progressUser);
}

void HttpGetETag(String& out, const HttpResponse& response) {
  out = String();
  auto found = response.mHeaders.find(String("ETag"));
  if (found == response.mHeaders.end()) return;
  const String& value = found->second;
  const char* first = value.c_str();
  const char* last = first + value.length();
  auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (first < last && trimmed(*first)) ++first;
  while (last > first && trimmed(last[-1])) --last;
  // "abc" in quotes gives abc, while W/"abc" starts with a W and gives an empty text. The length
  // test keeps a lone quote from serving as both ends.
  if (last - first >= 2 && *first == '"' && last[-1] == '"') out = String(first + 1, last - 1);
}
