-- Settings and shared state of the demo's threads, loaded as a module with
-- require (each Lua state loads it once).
local state = {
  -- Seconds of game time the demo runs before it asks the engine to quit.
  runSeconds = 3,
  workers = 4,
  workerFramesEach = 30,
  -- Frames the scene thread waits for its scene to open.
  sceneWaitFrames = 90,
  -- The cursor's circle about the middle of the screen: radius (a fraction
  -- of the screen) and turn rate (radians a second of game time).
  cursorRadius = 0.25,
  cursorTurnRate = 1.0,
  -- Frames the splash stays up before the scene is drawn.
  splashFrames = 20,
  -- Effect binaries made ahead at boot (the quality suffix is added).
  preloadEffects = {"SceneSimple", "SceneSimple_Texture"},
  -- The run-time set of the one-shot gate rule and the game-logic key the
  -- save keeps.
  gateRule = "demo_gate_rule",
  gateKey = "Guard At Gate",
}

function state.reset()
  state.ticks = 0
  state.workerFrames = 0
  state.finished = {}
  state.done = false
  -- A walker the clock moves: where it is and where it heads (Vector3 values).
  state.position = Vector()
  state.heading = Vector(0, 0, 1)
  state.sceneOpened = false
  state.guardPos = nil
  state.glowReport = nil
  state.patrolled = false
  state.choreThread = nil
  state.backgroundChanges = 0
  state.cursorMoves = 0
  state.splashHeld = false
end

return state
