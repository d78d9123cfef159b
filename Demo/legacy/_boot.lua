-- The legacy demo's boot script: run in a fresh Lua state at the first
-- frame. It plays the inn's legacy dialog (inn.dlg, written by dlgbuild when
-- the demo is packed, with its lines in inn.langdb from langbuild):
-- the keeper's welcome (an enter item shown as timed text), two choices the
-- script answers (a room, then the way north, which leaves the branch), and
-- the farewell (the branch's exit item). Every line is printed as its
-- subtitle appears; when the dialog has ended the script says so and asks
-- the engine to quit.

-- The inn's lines (inn.langdb, written by langbuild) are the game's lines.
LanguageSetDatabase("inn.langdb")

-- With DEMO_FLUSH_FRAMES=n in the environment a script thread empties the
-- resource cache every n frames, as a game does between chapters, while
-- the game plays on: what is in use must survive it.
local flushFrames = tonumber(os.getenv("DEMO_FLUSH_FRAMES") or "") or 0
if flushFrames > 0 then
  ThreadStart(function()
    while true do
      for _ = 1, flushFrames do Yield() end
      UnloadAll()
    end
  end)
end

-- With DEMO_REVERT_FRAMES=n in the environment a script thread, every n
-- frames, reverts the next of the game's resources in turn (the dialog, then
-- its lines, read again from their files) and clears the run-time property
-- sets, while the dialog plays on: what is in use must survive both.
local revertFrames = tonumber(os.getenv("DEMO_REVERT_FRAMES") or "") or 0
if revertFrames > 0 then
  ThreadStart(function()
    local resources = {"inn.dlg", "inn.langdb"}
    local turn = 0
    while true do
      for _ = 1, revertFrames do Yield() end
      local name = resources[turn % #resources + 1]
      -- A resource something still uses is kept as it is.
      local outcome = Revert(name) and "read again" or ResourceExists(name) and "kept in use" or "not found"
      io.write(string.format("revert %d: %s %s\n", turn + 1, name, outcome))
      SaveLoadClearRuntimeProperties()
      turn = turn + 1
    end
  end)
end

io.write(string.format("Legacy demo: node dialogs %s, inn.dlg %s\n", DlgIs20SystemEnabled() and "on" or "off",
  DialogExists("inn.dlg", "inn") and "has the dialog inn" or "lacks the dialog inn"))

function LegacyShowLine(id)
  io.write(string.format("line: %s\n", SubtitleGetText(id)))
end
SubtitleSetCreateCallback("LegacyShowLine")

-- The branch lays out its choices: the callback only notes the dialog, and
-- a script thread answers at its next step.
local offered = nil
function LegacyOnChoices(id)
  offered = id
end
DialogUISetNewChoiceCallback("LegacyOnChoices")

-- The answers, by the choices' display texts, in order.
local answers = {"A room, please.", "Which way north?"}
local chooser = ThreadStart(function()
  while #answers > 0 do
    if offered then
      local id = offered
      offered = nil
      local texts = {}
      local pick = nil
      for n = 1, DialogGetNumChoices(id) do
        texts[n] = DialogGetChoiceDispText(id, n)
        if texts[n] == answers[1] then pick = n end
      end
      io.write(string.format("choices: %s; the guest picks %d\n", table.concat(texts, " / "), pick or 0))
      if not pick or not DialogSelectChoice(id, pick) then break end
      table.remove(answers, 1)
    end
    Yield()
  end
end)

ThreadStart(function()
  DialogRunAndWait("inn.dlg", "inn")
  io.write(string.format("legacy dialog ended; %d answers left\n", #answers))
  if ThreadIsRunning(chooser) then ThreadKill(chooser) end
  if EngineQuit then EngineQuit() end
end)
