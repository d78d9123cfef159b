// The service headers before and after login, and the URLs of the request
// kinds from the preferences.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestText.h"
#include "handles/PropertySetTestSupport.h"
#include "online/ServiceHeaders.h"
#include "platform/base/ProgramServices.h"

namespace ServiceHeadersTest {

using onlinetest::Text;

// Gives the tests fixed identity answers and a preferences set of their own, so the expected
// values depend on neither the machine nor an earlier test. The header cache, the identity queries
// and the preferences are reached through static calls and outlive a test, so TearDown resets all
// three before the base fixture goes.
class ServiceHeadersTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    ServiceHeaders::Clear();
    ServiceHeaders::IdentityQueries queries;
    // The platform and project names hold capitals, while the headers are expected as "pc-steam"
    // and "courtyard demo", so the lower-casing is covered too.
    queries.mGetPlatformName = [] { return String("PC-steam"); };
    queries.mGetMachineID = [] { return String("machine-7"); };
    queries.mGetUserID = [] { return String("player"); };
    ServiceHeaders::SetIdentityQueries(queries);
    PropertySet& prefs = MakeNamed("service-test-prefs.prop", &mPrefs);
    mpPrefs = &prefs;
    Put<String>(prefs, "Project Name", String("Courtyard Demo"));
    ProgramServices::SetPreferences(mPrefs, nullptr);
  }
  void TearDown() override {
    ServiceHeaders::Clear();
    ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
    ServiceHeaders::SetIdentityQueries({});
    proptest::PropertySetFixture::TearDown();
  }
  Handle<PropertySet> mPrefs;
  // The object behind mPrefs, kept so that a test can change preferences after SetUp has handed
  // them over.
  PropertySet* mpPrefs = nullptr;
};

// One sequence whose steps build on each other: what the first Add caches is what the second one
// is expected to send.
TEST_F(ServiceHeadersTest, MachineValuesBeforeLoginAndTheTokenAfter) {
  HttpHeaders before;
  // A header the caller has already set must survive Add; the map without one gets "pc-steam"
  // further down.
  before[String("X-KVX-platform")] = String("mine");
  ServiceHeaders::Add(before);
  const struct {
    const char* mName;
    const char* mValue;
  } expected[] = {{"X-KVX-game", "courtyard demo"},
                  {"X-KVX-platform", "mine"},
                  {"X-KVX-applicationVersion", "1.0.0.1"},
                  {"X-KVX-machineId", "machine-7"},
                  {"X-KVX-machineUser", "player"}};
  for (const auto& e : expected) EXPECT_EQ(Text(before[String(e.mName)]), e.mValue) << e.mName;
  EXPECT_EQ(before.count(String("X-KVX-token")), 0u);
  const String requestTime = before[String("X-KVX-requestTime")];
  EXPECT_FALSE(requestTime.empty());

  ServiceHeaders::SetToken(String("tok-1"));
  HttpHeaders after;
  ServiceHeaders::Add(after);
  EXPECT_EQ(Text(after[String("X-KVX-token")]), "tok-1");
  EXPECT_EQ(Text(after[String("X-KVX-platform")]), "pc-steam");
  EXPECT_EQ(Text(after[String("X-KVX-machineId")]), "machine-7") << "cached before the login, still sent";
  EXPECT_EQ(after[String("X-KVX-requestTime")], requestTime) << "kept until cleared";

  // An empty token counts as logged out: the header is left out, not sent empty.
  ServiceHeaders::SetToken(String());
  HttpHeaders loggedOut;
  ServiceHeaders::Add(loggedOut);
  EXPECT_EQ(loggedOut.count(String("X-KVX-token")), 0u);

  // Here the token comes before the first Add after a Clear, so the machine ID is not gathered at
  // all.
  ServiceHeaders::Clear();
  ServiceHeaders::SetToken(String("tok-2"));
  HttpHeaders fresh;
  ServiceHeaders::Add(fresh);
  EXPECT_EQ(fresh.count(String("X-KVX-machineId")), 0u) << "never needed while a token is cached";
}

// A URL is the base, the version, the kind's name and a closing slash. The output stays empty when
// no base is set.
TEST_F(ServiceHeadersTest, UrlsPerKindFromTheConfiguredBase) {
  String url;
  EXPECT_FALSE(BuildServiceURL(eServiceRequest_Auth, url)) << "no base configured: offline";
  EXPECT_TRUE(url.empty());
  Put<String>(*mpPrefs, "Kestrove API URL", String("https://127.0.0.1:4443/api"));
  Map<String, int32_t> versions;
  versions[String("auth")] = 2;
  // The table is keyed by kind name. With just "auth" listed, auth gets /2/ and the others fall
  // back to /1/, as does the unlisted kind 7, which still yields a URL.
  mpPrefs->SetKeyValue<Map<String, int32_t>>(Symbol("Kestrove Resource API Version"), &versions, true);
  const struct {
    int32_t mKind;
    const char* mUrl;
  } cases[] = {{eServiceRequest_Auth, "https://127.0.0.1:4443/api/2/auth/"},
               {eServiceRequest_BulkResource, "https://127.0.0.1:4443/api/1/bulkresource/"},
               {eServiceRequest_Tool, "https://127.0.0.1:4443/api/1/tool/"},
               {eServiceRequest_CloudSync, "https://127.0.0.1:4443/api/1/cloudsync/"},
               {eServiceRequest_SynchFs, "https://127.0.0.1:4443/api/1/synchfs/"},
               {7, "https://127.0.0.1:4443/api/1/unknown/"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(BuildServiceURL(c.mKind, url)) << c.mKind;
    EXPECT_EQ(Text(url), c.mUrl) << c.mKind;
  }
  // Replaces the table with a plain integer under the same key: neither 5 nor the earlier 2 may
  // show up, so auth returns to 1.
  Put<int32_t>(*mpPrefs, "Kestrove Resource API Version", 5);
  ASSERT_TRUE(BuildServiceURL(eServiceRequest_Auth, url));
  EXPECT_EQ(Text(url), "https://127.0.0.1:4443/api/1/auth/") << "a version that is no table is ignored";
}

// The lookup is case-sensitive: "itemkey" is passed over even when it is the sole entry, and does
// not hide "itemKey" once both are there.
TEST(ServiceHeaders, ItemKeysAreFoundByTheirExactName) {
  HttpHeaders headers;
  EXPECT_TRUE(ServiceHeaders::GetItemKey(headers).empty());
  headers[String("X-KVX-itemkey")] = String("k");
  EXPECT_TRUE(ServiceHeaders::GetItemKey(headers).empty());
  headers[String("X-KVX-itemKey")] = String("K7");
  EXPECT_EQ(Text(ServiceHeaders::GetItemKey(headers)), "K7");
}

}  // namespace ServiceHeadersTest
