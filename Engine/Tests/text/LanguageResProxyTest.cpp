// The line proxy: resolving its id on every read (aliases, the current game
// language), its answers without a line, and its checksum and text
// operations.
#include <gtest/gtest.h>

#include "LandbTestSupport.h"
#include "meta/MetaCrc.h"
#include "meta/MetaOperation.h"
#include "text/language/LanguageResProxy.h"

namespace {

using landbtest::AddLine;
using ProxyTest = landbtest::LanguageDBTest;

void AddEntry(LanguageRes& res, int32_t language, const char* prefix, const char* text) {
  LanguageResLocal* local = res.mLocalData.AddDefault();
  local->mLocalInfo.SetLanguage(language);
  local->mPrefix = prefix;
  local->mText = text;
}

TEST_F(ProxyTest, ReadsResolveAgainInTheCurrentLanguage) {
  auto db = landbtest::MakeDB(2, {});
  LanguageRes& line = AddLine(*db, 5, "greeting", 9);
  line.mFlags.mFlags = LanguageRes::eFlag_IsVoiced;
  AddEntry(line, 1, "GUARD", "Hello");
  LanguageRes& target = AddLine(*db, 9, "target");
  AddEntry(target, 1, "GUARD", "Good day");
  AddEntry(target, 2, "WACHE", "Guten Tag");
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

}  // namespace
