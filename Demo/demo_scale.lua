-- The demo's crowd: run by the boot script instead of the story when the
-- environment's DEMO_SCALE_CHARACTERS is a count above 0 (the scale
-- command, scripts/scale.sh, sets it). The courtyard opens and that many
-- copies of the guard stand on the floor's walk boxes, each with its style
-- idle, its caption and its footsteps, walking paths between places on the
-- floor for as long as the run lasts. After DEMO_SCALE_WARMUP frames (60)
-- the script prints the frames it measures over (DEMO_SCALE_FRAMES, 120),
-- then ends the run. With DEMO_SCALE_HELD=1, rendering is held back for the
-- whole run, so the frames cost only the simulation. With DEMO_SCALE_SAVES=k
-- (0 unless given), the game is saved k times inside the measured frames,
-- 15 frames apart, as "scale.bundle" in the player's folder; the script
-- prints the frame of each save, whose cost can be set against its
-- neighbours' (the first save makes the bundle, later ones rewrite it).
local demo = require("demo_state.lua")

return function(count)
  local warmup = tonumber(os.getenv("DEMO_SCALE_WARMUP") or "") or 60
  local frames = tonumber(os.getenv("DEMO_SCALE_FRAMES") or "") or 120
  local held = os.getenv("DEMO_SCALE_HELD") == "1"
  local saves = tonumber(os.getenv("DEMO_SCALE_SAVES") or "") or 0
  if held then RenderDelay(1000000) end
  if StyleIdleUsePersistentBehavior then StyleIdleUsePersistentBehavior() end
  ThreadStart(function()
    local opened = GetFrameNumber()
    SceneOpen("courtyard", nil)
    local waited = 0
    while not SceneIsActiveByName("courtyard.scene") and waited < demo.sceneWaitFrames do
      Yield()
      waited = waited + 1
    end
    if not SceneIsActiveByName("courtyard.scene") then
      io.write("Demo scale: the courtyard did not open\n")
      if EngineQuit then EngineQuit() end
      return
    end
    CameraActivate("camera")
    -- The places a guard walks between: the floor's cells outside the
    -- fountain's hole (x -2 to 2, z 3 to 7), a little inside the walls.
    local places = {}
    for x = -6, 6 do
      for z = -3, 10 do
        if not (x >= -3 and x <= 3 and z >= 2 and z <= 8) then table.insert(places, Vector(x + 0.5, 0, z + 0.5)) end
      end
    end
    local made = 0
    for i = 1, count do
      local name = "crowd_" .. i
      local start = places[(i * 7) % #places + 1]
      if AgentCreate(name, "guard.prop", start, Vector(), nil, false, false) then
        made = made + 1
        AgentSetProperty(name, "Text String", "Guard " .. i)
        ThreadStart(function()
          Yield()
          local step = i
          while true do
            step = step + 11
            PathAgentToAndWait(name, places[(step * 13) % #places + 1])
            Yield()
          end
        end)
      end
    end
    -- The agents are set up at the next frame.
    Yield()
    Yield()
    io.write(string.format("Demo scale: %d of %d guards in the courtyard after %d frames (frame %d to %d)\n", made,
      count, GetFrameNumber() - opened, opened, GetFrameNumber()))
    for _ = 1, warmup do Yield() end
    local first = GetFrameNumber() + 1
    for i = 1, frames do
      Yield()
      if SaveGame and saves > 0 and i % 15 == 0 and i / 15 <= saves then
        local frame = GetFrameNumber()
        local saved = SaveGame("scale.bundle")
        io.write(string.format("Demo scale: saved at frame %d (%s)\n", frame, tostring(saved ~= nil)))
      end
    end
    io.write(string.format("Demo scale: measured frames %d to %d%s\n", first, GetFrameNumber(),
      held and " with rendering held back" or ""))
    io.flush()
    if EngineQuit then EngineQuit() end
  end)
end
