// Application: the main thread's application loop. Each turn runs one engine
// frame unless the engine is paused (while paused the render thread is still
// handed a frame), lets the platform update, delivers finished stream
// requests, keeps the system cursor's visibility in step with the game
// cursor, yields or waits for window messages, pumps them and runs the idle
// handlers. The framework start and end (timer resolution and the window
// framework) live here too.
//
// Ownership: process-wide flags. Threads: main thread only.
#pragma once

#include <cstdint>

class Application {
 public:
  static bool Start();                         // the framework start; false when access is refused
  static void Run();                           // RunTurn until quit (quit is cleared first)
  static void RunTurn();                       // one turn of the loop
  static void PumpMessages();                  // drains the message queue (key repeats dropped)
  static bool ShowSystemCursor(bool show);     // the new state
  static void Shutdown();                      // ends the framework; nothing when already ended
  static void SetQuit(bool quit);
  static bool IsQuit();
  static bool IsStarted();
  static bool IsSystemCursorShown();           // the last visibility given to the system cursor
};
