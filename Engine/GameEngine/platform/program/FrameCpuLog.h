// FrameCpuLog: with ENGINE_FRAME_CPU_FILE set to a path, the engine writes
// one line per engine frame to that file, for measuring how the frame's cost
// grows with what a scene holds (scripts/scale.sh reads it):
//
//   <frame> <drawn 0|1> <main ns> <render ns> <pools ns> <rest ns> <wall ns>
//
// Each figure is the frame's own share: the main thread's, the render
// thread's and the default pools' workers' processor time from their own
// clocks; the rest (the sound thread, the driver's own threads) as the
// process's processor time less those three; and the wall time since the
// previous frame's end. Reading the workers' clocks costs the main thread
// about a microsecond a worker. A last line
// "peak <bytes>" gives the process's peak resident memory at shutdown.
// Nothing is measured or written without the variable.
//
// Threads: main thread only.
#pragma once

#include <cstdint>

class FrameCpuLog {
 public:
  static bool Configure();                                // reads the environment; true when logging (kept across restarts)
  static bool IsActive();
  static void EndFrame(int32_t frameNumber, bool drawn);  // one line, the frame just finished
  static void Close();                                    // the peak line, then the file is closed (also at exit)
};
