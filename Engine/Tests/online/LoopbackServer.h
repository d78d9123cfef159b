// The online tests' server: HTTP or HTTPS on 127.0.0.1 at a port the system
// picks, inside the test program. Its certificates are made at run time: an
// authority and a leaf for IP 127.0.0.1 and DNS localhost signed by it, and
// an untrusted self-signed leaf. Every request is recorded; routes are set
// per test. It binds the loopback address only and stops with the fixture.
#pragma once

#include <httplib.h>  // built with TLS support (its package defines CPPHTTPLIB_OPENSSL_SUPPORT)

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// Holds copies, so a test can look at a request long after httplib has finished with its own
// object.
struct Request {
  std::string mMethod;
  std::string mPath;
  std::string mBody;
  httplib::Headers mHeaders;
  std::string Header(const char* name) const {
    auto found = mHeaders.find(name);
    return found == mHeaders.end() ? std::string("<none>") : found->second;
  }
};

// PEM files of a key and a certificate, made by code.
class Certificates {
 public:
  // The file names are appended directly, so folder must end with a separator. The authority is
  // made first because the leaf is signed with its key; the leaf and the self-signed certificate
  // are freed once their files are written.
  explicit Certificates(const std::string& folder) {
    mAuthorityKey = EVP_EC_gen("P-256");
    mAuthority = Make(mAuthorityKey, "Loopback Test Authority", nullptr, nullptr, true, nullptr);
    mLeafKey = EVP_EC_gen("P-256");
    X509* leaf = Make(mLeafKey, "127.0.0.1", mAuthority, mAuthorityKey, false, "IP:127.0.0.1,DNS:localhost");
    EVP_PKEY* selfKey = EVP_EC_gen("P-256");
    // It carries the same names as the trusted leaf, so a client that refuses it does so for the
    // missing authority and not for a wrong host name.
    X509* self = Make(selfKey, "127.0.0.1", nullptr, nullptr, false, "IP:127.0.0.1,DNS:localhost");
    mAuthorityFile = folder + "authority.pem";
    mLeafFile = folder + "leaf.pem";
    mLeafKeyFile = folder + "leaf.key";
    mSelfFile = folder + "self.pem";
    mSelfKeyFile = folder + "self.key";
    WriteCertificate(mAuthorityFile, mAuthority);
    WriteCertificate(mLeafFile, leaf);
    WriteKey(mLeafKeyFile, mLeafKey);
    WriteCertificate(mSelfFile, self);
    WriteKey(mSelfKeyFile, selfKey);
    X509_free(leaf);
    X509_free(self);
    EVP_PKEY_free(selfKey);
  }
  ~Certificates() {
    X509_free(mAuthority);
    EVP_PKEY_free(mAuthorityKey);
    EVP_PKEY_free(mLeafKey);
  }

  std::string mAuthorityFile, mLeafFile, mLeafKeyFile, mSelfFile, mSelfKeyFile;

 private:
  // Without an issuer the certificate names itself as issuer and is signed with its own key. The
  // caller owns the result and still owns key, as X509_set_pubkey takes its own reference.
  static X509* Make(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority,
                    const char* altNames) {
    // Shared by all instances, so serial numbers do not repeat within the program although every
    // authority has the same name.
    static long sSerial = 1;
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the version that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), sSerial++);
    // Valid from one hour ago, which tolerates small clock differences, until one day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Has to follow the CN entry: name points into cert, and a self-signed certificate must copy
    // the finished subject as its issuer.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // X509_add_ext stores a copy, so ext is freed here in either case; freeing null does
      // nothing.
      if (ext) X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    };
    add(NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    if (authority) add(NID_key_usage, "critical,keyCertSign,cRLSign");
    if (altNames) add(NID_subject_alt_name, altNames);
    // Signing comes last because the signature covers the fields and extensions set above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
  }
  static void WriteCertificate(const std::string& path, X509* cert) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    PEM_write_X509(file, cert);
    std::fclose(file);
  }
  static void WriteKey(const std::string& path, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    // No cipher is given, so the key is written unencrypted and loading it needs no passphrase.
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
  }

  EVP_PKEY* mAuthorityKey = nullptr;
  EVP_PKEY* mLeafKey = nullptr;
  X509* mAuthority = nullptr;
};

// Add the routes, then call Start, then ask for a Url: the port is 0 until Start has bound one.
// Requests that match no route are not recorded.
class Server {
 public:
  // Plain HTTP without a certificate, HTTPS with one.
  Server(const std::string& certFile = std::string(), const std::string& keyFile = std::string()) {
    if (certFile.empty()) {
      mpServer = std::make_unique<httplib::Server>();
      mScheme = "http";
    } else {
      mpServer = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
      mScheme = "https";
    }
    // httplib closes a connection after this many requests, so the high count lets a client keep
    // one connection through a test.
    mpServer->set_keep_alive_max_count(1000);
    mpServer->set_read_timeout(5, 0);
    mpServer->set_write_timeout(5, 0);
  }
  ~Server() { Stop(); }

  // Routes that record each request before answering it.
  void Get(const char* pattern, httplib::Server::Handler handler) { mpServer->Get(pattern, Recording(handler)); }
  void Post(const char* pattern, httplib::Server::Handler handler) { mpServer->Post(pattern, Recording(handler)); }
  void Put(const char* pattern, httplib::Server::Handler handler) { mpServer->Put(pattern, Recording(handler)); }
  bool Start() {
    // Binding happens on the caller's thread, so the port is known before the listening thread
    // starts and Url works as soon as Start returns.
    mPort = mpServer->bind_to_any_port("127.0.0.1");
    if (mPort <= 0) return false;
    mThread = std::thread([this] { mpServer->listen_after_bind(); });
    // Waits up to 5000 sleeps of 1 ms for the listening loop, since httplib's stop has an effect
    // only on a running server.
    for (int i = 0; i < 5000 && !mpServer->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  void Stop() {
    // The check makes Stop repeatable and harmless when Start never ran or could not bind; the
    // destructor relies on that.
    if (mThread.joinable()) {
      mpServer->stop();
      mThread.join();
    }
  }
  std::string Url(const std::string& path, const char* host = "127.0.0.1") const {
    return mScheme + "://" + host + ":" + std::to_string(mPort) + path;
  }
  // Returns a copy made under the lock, because httplib's worker threads may append while the test
  // reads.
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests;
  }
  size_t RequestCount() {
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests.size();
  }

 private:
  httplib::Server::Handler Recording(httplib::Server::Handler handler) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock is released before the handler runs, so a handler may call Requests itself.
        // Recording comes before the answer, so a client that has its answer finds its request in
        // the list.
        std::lock_guard<std::mutex> lock(mLock);
        mRequests.push_back(Request{req.method, req.path, req.body, req.headers});
      }
      handler(req, res);
    };
  }

  std::unique_ptr<httplib::Server> mpServer;
  std::string mScheme;
  int mPort = 0;
  std::thread mThread;
  std::mutex mLock;
  std::vector<Request> mRequests;
};

}  // namespace loopback
