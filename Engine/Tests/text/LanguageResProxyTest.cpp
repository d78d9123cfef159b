// The line proxy: resolving its id on every read (aliases, the current game
// language), its answers without a line, its checksum and text operations,
// and a dialog's speakers read through its lines' proxies.
#include <gtest/gtest.h>

#include "LandbTestSupport.h"
#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "meta/MetaCrc.h"
#include "meta/MetaOperation.h"
#include "scene/ActorAgentMapper.h"
#include "text/language/LanguageResProxy.h"

namespace {

using landbtest::AddLine;
using ProxyTest = landbtest::LanguageDBTest;

void AddProxyEntry(LanguageRes& res, int32_t language, const char* prefix, const char* text) {
  LanguageResLocal* local = res.mLocalData.AddDefault();
  local->mLocalInfo.SetLanguage(language);
  local->mPrefix = prefix;
  local->mText = text;
}

TEST_F(ProxyTest, ReadsResolveAgainInTheCurrentLanguage) {
  auto db = landbtest::MakeDB(2, {});
  LanguageRes& line = AddLine(*db, 5, "greeting", 9);
  line.mFlags.mFlags = LanguageRes::eFlag_IsVoiced;
  AddProxyEntry(line, 1, "GUARD", "Hello");
  LanguageRes& target = AddLine(*db, 9, "target");
  AddProxyEntry(target, 1, "GUARD", "Good day");
  AddProxyEntry(target, 2, "WACHE", "Guten Tag");
  target.mFlags.mFlags = LanguageRes::eFlag_HideSubtitles;
  Put<String>(Preferences(), "Game Language", String("english"));

  const LanguageResProxy proxy(5);
  EXPECT_TRUE(proxy.Exists());
  EXPECT_EQ(proxy.GetText(false), String("Hello"));
  EXPECT_EQ(proxy.GetText(true), String("Good day")) << "the alias target's text";
  EXPECT_EQ(proxy.GetFlags(false), LanguageRes::eFlag_IsVoiced);
  EXPECT_EQ(proxy.GetFlags(true), LanguageRes::eFlag_HideSubtitles);
  EXPECT_EQ(proxy.GetResName(), Symbol("greeting"));
  uint32_t alias = 0;
  EXPECT_TRUE(proxy.GetIDAlias(alias));
  EXPECT_EQ(alias, 9u);
  EXPECT_FALSE(proxy.GetIDAlias(alias, &target));
  EXPECT_EQ(alias, 0u);

  Put<String>(Preferences(), "Game Language", String("german"));
  String prefix, text;
  ASSERT_TRUE(proxy.GetPrefixAndText(true, prefix, text));
  EXPECT_EQ(prefix, String("WACHE")) << "the new language without any other call";
  EXPECT_EQ(text, String("Guten Tag"));
  String viaOperation;
  LanguageResProxy copy = proxy;
  ASSERT_EQ(Meta::PerformOperation(&copy, GetTypeDescription<LanguageResProxy>(), nullptr, eMetaOp_ToString,
                                   &viaOperation),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(viaOperation, String("Guten Tag")) << "aliases followed";
  EXPECT_EQ(Meta::PerformOperation(&copy, GetTypeDescription<LanguageResProxy>(), nullptr, eMetaOp_ToString,
                                   nullptr),
            eMetaOpResult_Failed);

  copy.Clear();
  EXPECT_EQ(copy.mID, 0u);
  for (const LanguageResProxy& none : {copy, LanguageResProxy(77)}) {
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(none.Resolve(true), nullptr);
    EXPECT_EQ(none.GetText(true), String());
    EXPECT_EQ(none.GetPrefix(true), String());
    EXPECT_EQ(none.GetFlags(true), 0u);
    EXPECT_EQ(none.GetResName(), Symbol());
    prefix = "kept";
    EXPECT_FALSE(none.GetPrefixAndText(true, prefix, text));
    EXPECT_EQ(prefix, String("kept"));
  }
  EXPECT_EQ(Meta::PerformOperation(&copy, GetTypeDescription<LanguageResProxy>(), nullptr, eMetaOp_ToString,
                                   &viaOperation),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(viaOperation, String()) << "no line: empty text";
}

TEST_F(ProxyTest, TheChecksumFoldsTheIdAndAnswersDone) {
  LanguageResProxy a(5), b(5), c(6);
  auto crc = [](LanguageResProxy& p) {
    CRC32Info info;
    EXPECT_EQ(Meta::PerformOperation(&p, GetTypeDescription<LanguageResProxy>(), nullptr, eMetaOp_AddToCRC32, &info),
              eMetaOpResult_Succeeded);
    return info.mCrc;
  };
  EXPECT_EQ(crc(a), crc(b));
  EXPECT_NE(crc(a), crc(c));
}

TEST_F(ProxyTest, ADialogsSpeakersAreItsExchangeLinesMappedToAgents) {
  Put<String>(Preferences(), "Actor to Agent Map", String("actors.aam"));
  ActorAgentMapper* mapper = Cached<ActorAgentMapper>("actors.aam");
  for (const char* actor : {"GUARD", "PIRATE"}) {
    const String agent = String(actor) + "_agent";
    mapper->mActorAgentMap.SetKeyValue<String>(Symbol(actor), &agent, true);
  }
  auto db = landbtest::MakeDB(3, {});
  AddProxyEntry(AddLine(*db, 1), 0, "GUARD", "Halt");
  AddProxyEntry(AddLine(*db, 2), 0, "STRANGER", "Who?");  // no agent
  AddProxyEntry(AddLine(*db, 3), 0, "", "...");           // no speaker
  AddProxyEntry(AddLine(*db, 4), 0, "PIRATE", "Arr");

  Dlg dlg;
  auto* exchange = new DlgNodeExchange;
  for (uint32_t id : {1u, 2u, 3u, 77u}) exchange->GetLines()->mLines[static_cast<int32_t>(id)].mLangResProxy.mID = id;
  dlg.AddNode(exchange);
  dlg.AddNode(new DlgNodeExchange);  // no lines: an empty collection is made
  auto* second = new DlgNodeExchange;
  second->GetLines()->mLines[1].mLangResProxy.mID = 4;
  dlg.AddNode(second);
  Set<String> names;
  dlg.CollectActorAgentNames(names);
  EXPECT_EQ(std::vector<String>(names.begin(), names.end()),
            (std::vector<String>{String("GUARD_agent"), String("PIRATE_agent")}));
}

}  // namespace
