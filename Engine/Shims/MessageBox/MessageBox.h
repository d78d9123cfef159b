// MessageBox: tells the player something the program cannot go on without
// (missing graphics, a fatal error, a refused account).
//
// On this platform the caption and text go to standard error, and every box
// is also kept in a record that tests read. When a display exists a real box
// shows them too, and the call returns when the player closes it.
// Threads: any thread; the record is locked.
#pragma once

#include <string>
#include <vector>

struct MessageBoxRecord {
  std::string mText;
  std::string mCaption;
};

void MessageBoxShow(const char* text, const char* caption);   // null texts count as empty
std::vector<MessageBoxRecord> MessageBoxGetRecord();          // every box shown so far, oldest first
void MessageBoxClearRecord();
