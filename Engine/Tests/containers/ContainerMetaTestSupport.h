// Shared by the container reflection tests: a fixture that starts from the
// engine's start-up type registration, a probe
// element type whose operations fail on demand, and helpers that call a
// container's operations the way engine code does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "meta/MetaSerialize.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

class ContainerMetaTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }  // as the engine starts
};

// An int32 element whose operations answer as its value says: serialising a
// stored 99 answers 0 (after reading it); folding it answers 2; every
// post-serialise call is logged.
struct Probe {
  int32_t v = 0;
  bool operator<(const Probe& other) const { return v < other.v; }
  static inline std::vector<int32_t> sPostSerialized;
};

template <> struct MetaTypeName<Probe> { static constexpr MetaName kName{"Probe"}; };
template <> struct MetaBuilder<Probe> {
  static int32_t Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
    Probe& p = *static_cast<Probe*>(pObj);
    static_cast<MetaStream*>(pUserData)->SerializeInt32(&p.v);
    return p.v == 99 ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
  }
  static int32_t PostSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
    Probe::sPostSerialized.push_back(static_cast<Probe*>(pObj)->v);
    return static_cast<Probe*>(pObj)->v == 99 ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
  }
  static int32_t AddToCRC32(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOpResult_NotHandled;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOperations[3];
    MetaOperationList operations(d, sOperations);
    operations.Add(eMetaOp_Serialize, &Serialize);
    operations.Add(eMetaOp_PostSerialize, &PostSerialize);
    operations.Add(eMetaOp_AddToCRC32, &AddToCRC32);
  }
};

// Applies the container type's own operation of id (or the id's default).
template <class C>
int32_t Apply(C& container, int32_t id, void* pUserData) {
  return Meta::PerformOperation(&container, GetTypeDescription<C>(), nullptr, id, pUserData);
}

template <class C>
int32_t Write(C& container, RecordingMetaStream& stream) {
  return Apply(container, eMetaOp_Serialize, &stream);
}

template <class C>
int32_t Read(C& container, RecordingMetaStream& stream) {
  return Apply(container, eMetaOp_Serialize, &stream);
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}
