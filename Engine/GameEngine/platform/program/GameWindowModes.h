// The game window's message modes: the messages the window's own handling
// leaves go to the current mode. The mode holder (GameWindow_GameMode) owns
// the play mode, which turns keyboard and mouse messages into input-mapper
// events, and the system-message mode, which turns game input off while it is
// current and swallows key releases. The holder starts in the play mode and
// nothing in the engine switches it.
//
// Ownership: the game window owns the holder; the holder owns the modes.
// Threads: main thread only (window messages).
#pragma once

#include <cstdint>
#include <memory>

class GameWindow;
struct WindowMessage;

class CGameWinMessageMap {
 public:
  virtual ~CGameWinMessageMap() = default;
  virtual void Enter() = 0;
  virtual void Exit() = 0;
  virtual void Render(void* renderContext) = 0;   // draws the mode's overlay into the frame
  // True when the mode handled the message; result is the message's answer.
  virtual bool ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) = 0;
};

class GameWindow_PlayMode final : public CGameWinMessageMap {
 public:
  void Enter() override;     // input on, system cursor hidden
  void Exit() override;      // input off, system cursor shown
  void Render(void* renderContext) override;
  bool ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) override;
};

class GameWindow_SystemMessageMode final : public CGameWinMessageMap {
 public:
  void Enter() override;     // input off
  void Exit() override;      // input on
  void Render(void*) override {}
  bool ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) override;
};

class GameWindow_GameMode final : public CGameWinMessageMap {
 public:
  static constexpr int32_t kPlayMode = 1;
  static constexpr int32_t kSystemMessageMode = 2;

  GameWindow_GameMode();                       // play mode current, not yet entered
  void SetMode(int32_t index);                 // exits the current mode, enters the new one
  int32_t GetModeIndex() const { return mCurrent; }

  void Enter() override;
  void Exit() override;
  void Render(void* renderContext) override;
  bool ProcessWindowMessage(GameWindow& window, const WindowMessage& message, int64_t& result) override;

 private:
  CGameWinMessageMap* Current() const;

  int32_t mCurrent = kPlayMode;
  std::unique_ptr<CGameWinMessageMap> mpModes[3];  // index 0 stays empty
};
