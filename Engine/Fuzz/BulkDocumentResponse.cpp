// Feeds arbitrary bulk answers to the bulk document request: the first byte
// picks the item key's length, the key follows, the rest is the answer. The
// cut into documents and manifest must end in an error text or in documents
// stored under "<Temp>/" with plain names, never a crash, an overrun or a file
// outside that folder. Every received document is read back, then deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/BulkDocumentRequest.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "FuzzSeeds.h"

FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  for (const char* text :
       {"\x02" "K1{\"K1a\":{\"v\":1},\"K1manifest\":{\"doclist\":[{\"doc\":\"a\",\"status\":\"success\"}]}}",
        "\x02" "K1{\"K1b\":[1,2],\"K1manifest\":{\"doclist\":[{\"doc\":\"b\",\"status\":\"failed\"}]}}",
        "\x00{\"manifest\":{\"doclist\":[]}}", "\x01Q{\"Q..\":1}"}) {
    const size_t length = 1 + std::char_traits<char>::length(text + 1);
    seeds.emplace_back(text, text + length);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  static Ptr<ResourceConcreteLocation> sTemp = [] {
    FuzzStartServices();
    char pattern[] = "/tmp/fuzzbulkXXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder ? ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Temp>/"), String(folder) + "/", false)
                  : Ptr<ResourceConcreteLocation>();
  }();
  if (!sTemp) return 0;
  const size_t keyLength = data[0] % 9;
  if (1 + keyLength > size) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const String key(text + 1, text + 1 + keyLength);
  const String answer(text + 1 + keyLength, text + size);
  BulkDocumentRequest request;
  request.AddDocument(String("a"), String("{}"));
  request.AddDocument(String("b"), String("[]"));
  (void)request.ParseResponse(answer, key);
  for (auto& [name, document] : request.GetDocuments()) {
    if (!(document->mFlags & NetworkDocument::eReceived)) continue;
    if (!IsValidDocumentName(name)) std::abort();  // a stored name that could leave the folder
    String content;
    (void)request.ReadDocument(name, content);
    sTemp->DeleteResource(Symbol(String("IN_") + name));
  }
  return 0;
}
