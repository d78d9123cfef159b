// The mail objects and the scripts' mail interface answer their fixed empty
// values: this platform carries no mail.
#include <gtest/gtest.h>

#include <string>

#include "online/KVXMail.h"
#include "script/LuaResultsSupport.h"
#include "script/ScriptTestSupport.h"

namespace LuaMailTest {

// Checks the mail objects twice: directly in C++, then through the script functions. The first
// test calls the service and builds an authored email, a contact and a received email by hand. The
// second evaluates a table of Lua expressions on the fixture's state L and compares the results as
// text, so a change to an answer means a change to its table row.
TEST(KVXMail, TheServiceExistsAndCarriesNoMail) {
  KVXMail* mail = GetMailService();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail, GetMailService());
  // Shutdown comes before the other checks, so the values below are those of a service that has
  // been shut down and is still reachable through the same pointer.
  mail->Shutdown();
  EXPECT_EQ(mail->miNextUniqueID, 1);
  EXPECT_FALSE(mail->BeginSession());
  EXPECT_EQ(mail->GetNumContacts(), 0);
  EXPECT_EQ(mail->GetContactID(0), -1);
  EXPECT_EQ(mail->CreateEmail(0, 0, 0), 0);
  // Starting from 7 proves that the call writes its out parameter: a count left alone would still
  // read 7 below.
  int32_t count = 7;
  EXPECT_EQ(mail->CountMailboxEmails(count, 0, 0, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mail->GetMailboxEmail(0, 1), nullptr);
  EXPECT_TRUE(mail->mContacts.empty() && mail->mAuthoredEmails.empty());

  KVXAuthoredEmailWin32 email(2);
  EXPECT_EQ(email.miUniqueID, -1);
  EXPECT_TRUE(email.CanBeSent()) << "the base answers true";
  EXPECT_FALSE(email.Send());
  KVXContactWin32 contact;
  EXPECT_EQ(contact.miUniqueID, -1);
  EXPECT_TRUE(contact.GetName().empty());
  KVXMailboxEmailWin32 received;
  EXPECT_EQ(received.GetNumAttachments(), 0);
  EXPECT_FALSE(received.SaveAttachmentAs(0, "x.txt"));
}

class LuaMailTest : public scripttest::ScriptFixture {};

// The expected text shows numbers with two decimals, strings in single quotes, several results
// joined by a comma and no result as empty text. MailInit(1, 'two') hands its arguments back and
// so reads 1.00,'two'.
TEST_F(LuaMailTest, FunctionsAnswerTheirFixedValues) {
  const struct {
    const char* mCall;
    const char* mExpected;
  } cases[] = {
      {"MailInit(1, 'two')", "1.00,'two'"},
      {"MailInit()", ""},
      {"MailBeginSession()", "false"},
      {"MailEndSession()", "false"},
      {"type(MailGetAllContactIDs())", "'table'"},
      {"next(MailGetAllContactIDs())", "nil"},
      {"MailGetContactName(3)", "''"},
      {"MailGetContactProps(3)", "nil"},
      {"MailGetContactAddressType(3)", "nil"},
      {"MailCreateEmail('CONSOLE_APP')", "0.00"},
      {"MailCreateEmail('public_email')", "0.00"},
      {"MailCreateEmail('fax')", "nil"},
      {"MailCreateEmail()", "nil"},
      {"MailSetEmailSubject(0, 'hi')", "false"},
      {"MailSetEmailText(0, 'hi')", "false"},
      {"MailAddEmailRecipient(0, 1)", "false"},
      {"MailAddEmailFileAttachment(0, 'a.txt')", "false"},
      {"MailAddEmailFileAttachment(0, nil)", "false"},
      {"MailCanBeSent(0)", "false"},
      {"MailSendAllEmails()", "0.00"},
      {"MailCheckMailboxEmail('inbox')", ""},
      {"MailGetNumMailboxEmails('INBOX')", "0.00"},
      {"MailGetNumMailboxEmails('junk', 'console_app', true)", "0.00"},
      {"type(MailGetMailboxEmailIDs('INBOX'))", "'table'"},
      {"type(MailGetMailboxEmailIDs('Outbox', 'public_email'))", "'table'"},
      {"MailGetMailboxEmailIDs('junk')", "nil"},
      {"MailGetMailboxEmailSubject('inbox', 1)", "''"},
      {"MailGetMailboxEmailText('inbox', 1)", "''"},
      {"MailGetMailboxEmailNumAttachments('inbox', 1)", "0.00"},
      {"MailSaveMailboxEmailAttachmentAs('inbox', 1, 0, 'a.txt')", "false"},
      {"MailDeleteMailboxEmail('inbox', 1)", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(luatest::Results(L, c.mCall), c.mExpected) << c.mCall;
  // select('#', ...) counts the values it is given, nil included, so a function returning a single
  // nil would give 1.00 here.
  EXPECT_EQ(luatest::Results(L, "select('#', MailCheckMailboxEmail('inbox'))"), "0.00") << "no value, not nil";
}

}  // namespace LuaMailTest
