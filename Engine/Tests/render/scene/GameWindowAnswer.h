// Render objects draw only while a game window exists. Tests that record
// frames without making a window give the answer themselves for their
// lifetime; when a window already answers (a test made one), it is left
// alone.
#pragma once

#include "platform/base/ProgramServices.h"

namespace rendertest {

class GameWindowAnswer {
 public:
  GameWindowAnswer() {
    if (ProgramServices::HasGameWindow()) return;
    ProgramServices::WindowQueries queries;
    queries.mHasWindow = [] { return true; };
    ProgramServices::SetWindowQueries(queries);
    mbInstalled = true;
  }
  ~GameWindowAnswer() {
    if (mbInstalled) ProgramServices::SetWindowQueries(ProgramServices::WindowQueries());
  }
  GameWindowAnswer(const GameWindowAnswer&) = delete;
  GameWindowAnswer& operator=(const GameWindowAnswer&) = delete;

 private:
  bool mbInstalled = false;
};

}  // namespace rendertest
