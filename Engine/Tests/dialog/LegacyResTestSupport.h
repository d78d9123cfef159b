// Test support for the legacy dialog resource and its elements: a fixture
// with the engine types and the handle table, builders that put elements
// into a resource by hand, and writing and reading whole resources through
// meta streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DlgChildTestKinds.h"
#include "dialog/legacy/DialogResource.h"
#include "gamelogic/Rule.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaSerialize.h"
#include "support/TypeTestSupport.h"

namespace legacyrestest {

class LegacyResFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    GetTypeDescription<DialogResource>();
  }
  void TearDown() override {
    // Item visibility keeps state in the run-time dialog state, a set of the
    // handle table that goes with the fixture.
    SaveLoadManager::Shutdown();
    proptest::PropertySetFixture::TearDown();
  }
};

// A new element of kind T under table id `id` with unique id `uid`, owned by
// the resource.
template <class T>
T* AddElem(DialogResource& res, Map<int32_t, Ptr<T>>& table, int32_t id, uint32_t uid) {
  T* element = new T();
  element->mpResource = &res;
  element->mUID = uid;
  delete table[id].get();
  table[id] = element;
  return element;
}

inline void Append(DArray<int32_t>& list, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) list.Add(id);
}

inline std::vector<int32_t> Ids(const DArray<int32_t>& list) {
  return std::vector<int32_t>(list.mpStorage, list.mpStorage + list.mSize);
}

inline void AddLine(DialogExchange& exchange, int32_t lineID) { exchange.mElems.Add({lineID, DialogExchange::ExchangeElem::eLine}); }
inline void AddNote(DialogExchange& exchange) {
  exchange.mElems.Add({exchange.mNotes.AddNote(), DialogExchange::ExchangeElem::eNote});
}

// A rule with one condition item: not empty.
inline void GiveRule(DialogBase& element) {
  element.GetRule()->mConditions.mItems[String("cond")].mName = "Game Logic";
}

// The resource written whole; *pResult (when given) receives the answer.
inline Ptr<DataStream> WriteResource(DialogResource& res, int32_t* pResult = nullptr) {
  return dlgtest::WriteWith([&](MetaStream& s) {
    const int32_t r = Meta::PerformSerialize(&res, GetTypeDescription<DialogResource>(), nullptr, &s);
    if (pResult) *pResult = r;
  });
}

// Reads a written resource; the answer (-1 when the stream did not open)
// and the stream's flag word.
inline int32_t ReadResource(const Ptr<DataStream>& data, DialogResource& res, uint32_t* pFlags = nullptr) {
  int32_t result = -1;
  dlgtest::ReadWith(data, [&](MetaStream& s) {
    result = Meta::PerformSerialize(&res, GetTypeDescription<DialogResource>(), nullptr, &s);
    if (pFlags) *pFlags = s.GetFlags();
  });
  return result;
}

// The main section of a whole written stream.
inline typetest::Bytes MainOf(const Ptr<DataStream>& data) {
  const typetest::Bytes all = typetest::StreamBytes(data);
  if (all.size() < 20) return {};
  uint32_t mainSize = 0, entries = 0;
  std::memcpy(&mainSize, all.data() + 4, 4);
  std::memcpy(&entries, all.data() + 16, 4);
  const size_t start = 20 + 12 * static_cast<size_t>(entries);
  if (start + mainSize > all.size()) return {};
  return typetest::Bytes(all.begin() + static_cast<std::ptrdiff_t>(start),
                         all.begin() + static_cast<std::ptrdiff_t>(start + mainSize));
}

// One small dialog: dialog 1 (uid 100) "Intro" with branch 1 (uid 200)
// "start", whose item 1 (uid 300) plays exchange 1 (uid 400) of lines 1 and
// 2 (uids 500, 501) with a note between them.
inline void BuildIntro(DialogResource& res) {
  DialogDialog* dialog = AddElem(res, res.mResDialogs, 1, 100);
  dialog->mName = "Intro";
  Append(dialog->mBranches, {1});
  Append(res.mDialogs, {1});
  DialogBranch* branch = AddElem(res, res.mResBranches, 1, 200);
  branch->mName = "start";
  Append(branch->mItems, {1});
  DialogItem* item = AddElem(res, res.mResItems, 1, 300);
  item->mName = "Greeting";
  Append(item->mExchanges, {1});
  DialogExchange* exchange = AddElem(res, res.mResExchanges, 1, 400);
  AddLine(*exchange, 1);
  AddNote(*exchange);
  AddLine(*exchange, 2);
  AddElem(res, res.mResLines, 1, 500)->mLangResProxy.mLangID = 11;
  AddElem(res, res.mResLines, 2, 501)->mLangResProxy.mLangID = 12;
}

}  // namespace legacyrestest
