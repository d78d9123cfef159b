// TextPrompt: a small dialog over the game that asks the player for text: an
// e-mail address and a password (with an optional confirmation), or one line
// of text. The game keeps running while it is open; the caller polls it.
//
// CreatePromptBackend gives the desktop's dialog (the "zenity" program,
// started with an argument vector, never through a shell) when a display
// exists and the program is installed; null otherwise.
// Threads: the main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace TextPromptShim {

enum class PromptKind { kPassword, kText };
enum class PromptStatus { kOpen, kOk, kCancelled };

struct PromptRequest {
  PromptKind mKind = PromptKind::kText;
  std::string mInitial;        // the e-mail address or the text to start with
  std::string mPrompt;         // the explanatory line
  bool mbConfirm = false;      // password: ask for the password twice
};

class PromptBackend {
 public:
  virtual ~PromptBackend() = default;
  virtual bool Open(const PromptRequest& request) = 0;          // false: no dialog could be shown
  // kOk fills fields (password: e-mail, password, confirmation; text: the text).
  virtual PromptStatus Poll(std::vector<std::string>& fields) = 0;
};

std::unique_ptr<PromptBackend> CreatePromptBackend();

}  // namespace TextPromptShim
