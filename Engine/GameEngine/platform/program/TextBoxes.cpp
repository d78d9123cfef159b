// The password and text boxes: the request slot, the open box and each
// kind's result. Without a dialog to show (no display, no dialog program) a
// request is dropped and the box keeps the status of its last showing
// (cancelled before the first). The system cursor is shown while a box
// opens. The typed password is wiped from memory once the script has
// fetched it.
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "TextPrompt/TextPrompt.h"
#include "platform/program/Application.h"
#include "platform/program/GameEngine.h"

namespace {

using TextPromptShim::PromptKind;
using TextPromptShim::PromptStatus;

enum BoxStatus : int32_t { kBoxOpen = 0, kBoxOk = 1, kBoxCancelled = 2 };
enum RequestKind : int32_t { kNoRequest = 0, kPasswordRequest = 1, kTextRequest = 2 };

struct BoxState {
  int32_t mStatus = kBoxCancelled;  // before the first box: finished, nothing to fetch
  std::vector<String> mResults;
};

struct TextBoxData {
  int32_t mRequest = kNoRequest;
  TextPromptShim::PromptRequest mRequestTexts;
  std::unique_ptr<TextPromptShim::PromptBackend> mpBackend;
  bool mbBackendChosen = false;
  int32_t mOpenKind = kNoRequest;
  BoxState mPassword;
  BoxState mText;
};

TextBoxData& Data() {
  static TextBoxData data;
  return data;
}

BoxState& StateOf(TextBoxData& d, int32_t kind) { return kind == kPasswordRequest ? d.mPassword : d.mText; }

void Wipe(String& text) {
  if (!text.empty()) explicit_bzero(&text[0], text.size());
  text = String();
}

void Wipe(std::vector<std::string>& fields) {
  for (std::string& field : fields) explicit_bzero(field.data(), field.size());
  fields.clear();
}

int32_t Result(int32_t kind, String* const* out, int32_t count) {
  TextBoxData& d = Data();
  if (d.mRequest == kind) return kBoxOpen;
  BoxState& box = StateOf(d, kind);
  if (box.mStatus != kBoxOk) return box.mStatus;
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(box.mResults.size()); ++i)
    if (out[i]) *out[i] = box.mResults[i];
  if (kind == kPasswordRequest && count > 1 && out[1] != nullptr)
    for (size_t i = 1; i < box.mResults.size(); ++i) Wipe(box.mResults[i]);  // fetched: the password goes
  return kBoxOk;
}

}  // namespace

// Replaces the desktop dialog with the caller's (null: no dialog at all), so
// that tests can play the player's part without a display; any request or
// open box is forgotten.
void SetTextPromptBackendForTests(std::unique_ptr<TextPromptShim::PromptBackend> backend) {
  TextBoxData& d = Data();
  d.mpBackend = std::move(backend);
  d.mbBackendChosen = true;
  d.mOpenKind = kNoRequest;
  d.mRequest = kNoRequest;
  d.mPassword = BoxState();
  d.mText = BoxState();
}

void GameEngine::RequestPasswordBox(const String& initialEmail, const String& prompt, bool confirm) {
  TextBoxData& d = Data();
  d.mRequest = kPasswordRequest;
  d.mRequestTexts = {PromptKind::kPassword, initialEmail.c_str(), prompt.c_str(), confirm};
}

void GameEngine::RequestTextBox(const String& initialText, const String& prompt) {
  TextBoxData& d = Data();
  d.mRequest = kTextRequest;
  d.mRequestTexts = {PromptKind::kText, initialText.c_str(), prompt.c_str(), false};
}

int32_t GameEngine::GetPasswordBoxResult(String* email, String* password, String* confirmation) {
  String* out[3] = {email, password, confirmation};
  return Result(kPasswordRequest, out, 3);
}

int32_t GameEngine::GetTextBoxResult(String* text) {
  String* out[1] = {text};
  return Result(kTextRequest, out, 1);
}

void GameEngine::UpdateTextBoxes() {
  TextBoxData& d = Data();
  if (d.mOpenKind != kNoRequest) {
    std::vector<std::string> fields;
    const PromptStatus status = d.mpBackend->Poll(fields);
    if (status != PromptStatus::kOpen) {
      BoxState& box = StateOf(d, d.mOpenKind);
      if (status == PromptStatus::kOk) {
        for (String& old : box.mResults) Wipe(old);
        box.mResults.clear();
        for (const std::string& field : fields) box.mResults.emplace_back(field.c_str());
        box.mResults.resize(d.mOpenKind == kPasswordRequest ? 3 : 1);
      }
      box.mStatus = status == PromptStatus::kOk ? kBoxOk : kBoxCancelled;  // cancel keeps the last OK's texts
      d.mOpenKind = kNoRequest;
    }
    Wipe(fields);
  }
  // A request waits while a box is open: the prompt shows one box at a time.
  if (d.mRequest == kNoRequest || d.mOpenKind != kNoRequest) return;
  if (!d.mbBackendChosen) {
    d.mpBackend = TextPromptShim::CreatePromptBackend();
    d.mbBackendChosen = true;
  }
  const int32_t kind = d.mRequest;
  d.mRequest = kNoRequest;
  BoxState& box = StateOf(d, kind);
  // Nothing to show it with: the request is dropped and the box keeps the
  // status (and texts) of its last showing.
  if (!d.mpBackend || !d.mpBackend->Open(d.mRequestTexts)) return;
  Application::ShowSystemCursor(true);
  box.mStatus = kBoxOpen;
  d.mOpenKind = kind;
}
