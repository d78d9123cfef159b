-- The demo game's boot script: run in a fresh Lua state at the first frame.
-- It shows script threads at work: a clock that sleeps between ticks, workers
-- that yield every frame and take turns through sleep and wake, and a
-- director that waits for them all, then ends the run.

local demo = require("demo_state.lua")
demo.reset()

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
-- frames, reverts the next of the game's resources in turn (reads it again
-- from its file, as a game does after a patch) and clears the run-time
-- property sets, while the game plays on: what is in use must survive both,
-- and the story must still reach its end.
local revertFrames = tonumber(os.getenv("DEMO_REVERT_FRAMES") or "") or 0
if revertFrames > 0 then
  ThreadStart(function()
    local prefs = GetPreferences()
    local language = prefs and PropertyExists(prefs, "Game Language") and PropertyGet(prefs, "Game Language")
      or "english"
    local resources = {"guard_line.chore", "guard.dlog", "guard_" .. language .. ".landb", "courtyard.wbox",
      "guard.style", "guard_mouth.ptable", "guard_patrol.anm", "guard.prop", "guard_patrol.chore",
      "guard_calm.chore", "fountain_glow.prop", "guard_walk.chore", "guard_talk.chore", "courtyard_fx.prop",
      "guard_reach.chore", "guard_alert.chore", "guard_tense.chore"}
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

-- The crowd that measures how the engine scales (demo_scale.lua) runs
-- instead of the story when the environment asks for it.
local scaleCount = tonumber(os.getenv("DEMO_SCALE_CHARACTERS") or "") or 0
if scaleCount > 0 then
  require("demo_scale.lua")(scaleCount)
  return
end

-- A game loaded from the save the demo makes near its end (see "Save and
-- load" below) runs this script again with the global "loaded" true: the
-- courtyard opens again, the guard made again takes the pose the save kept
-- for it (back at the gate), and the restored pose, the one-shot gate rule's
-- switch and the game-logic key are printed before the run ends.
-- Opens the courtyard (written by scenebuild when the demo is packed) and
-- waits for the scene step to activate it; true once it is active.
local function openCourtyard()
  SceneOpen("courtyard", nil)
  local frames = 0
  while not SceneIsActiveByName("courtyard.scene") and frames < demo.sceneWaitFrames do
    Yield()
    frames = frames + 1
  end
  return SceneIsActiveByName("courtyard.scene")
end

if loaded then
  ThreadStart(function()
    openCourtyard()
    local guard = AgentCreate("guard", "guard.prop", Vector(), Vector(), nil, false, false)
    -- The pose is given when the guard's set-up runs, at the next frame.
    Yield()
    Yield()
    local pos = guard and AgentGetPos("guard") or Vector()
    local rule = SaveLoadGetRuntimeProperties(demo.gateRule)
    local logic = GameLogicGet()
    io.write(string.format("Demo load: the guard is back at (%.2f, %.2f, %.2f); the gate rule is %s; %s %s\n",
      pos.x, pos.y, pos.z, rule and PropertyGet(rule, "Inactive") and "off" or "on", demo.gateKey,
      tostring(logic and PropertyGet(logic, demo.gateKey))))
    -- The restored courtyard stays up a second, then the run ends.
    Sleep(1)
    io.write(string.format("Demo done after a load, %.2f s of game time (%d frames)\n", GetTotalTime(),
      GetFrameNumber()))
    if EngineQuit then EngineQuit() end
  end)
  return
end

-- The splash: the picture is locked to 16:9 and the splash drawn over the
-- whole game viewport while the effects the demo draws with are made ahead of
-- their first use. The lock resets the device at the end of this frame, which
-- clears the window, so the splash is drawn again every frame it is held;
-- each held frame then presents it.
RenderForce_16_by_9_AspectRatio(true)
RenderDelay(demo.splashFrames)
demo.splashHeld = not RenderIsRendering()
ThreadStart(function()
  while not RenderIsRendering() do
    RenderFullscreenTexture("splash.d3dtx")
    Yield()
  end
end)
local quality = RenderGetCurQualityLevel() >= 7 and "_QHi" or "_QLo"
for _, effect in ipairs(demo.preloadEffects) do
  -- Variances: 0 opaque, 128 with alpha kept for blending.
  RenderPreloadShader(effect .. quality .. ".r7fxb", "0", "128")
end
io.write(string.format("Demo splash: held %d frames, aspect %.4f, %d effects made ahead\n", demo.splashFrames,
  RenderGetAspectRatio(), #demo.preloadEffects))

-- A few engine-wide functions: the frame timer, a random draw and a symbol.
io.write(string.format("Demo boot: frame %d, game time %.2f s, die roll %d, symbol of 'demo' %s\n",
  GetFrameNumber(), GetTotalTime(), RandomInt(1, 6), tostring(StringToSymbol("demo"))))

-- The session log of this run ("session_<boot time>.estore" in the player's
-- folder): one event of the demo's own with its time, then its first page
-- written out as a page file.
CreateEventLogEvent("Time", 1, true)
local sessionLog = EventLogGetActiveSessionLogName()
if sessionLog then ForceEventLogFlushPage(sessionLog) end
io.write(string.format("Demo session log: %s\n", sessionLog and (sessionLog .. ".estore and its first page") or "none"))

-- Online: the maker's services are reached only through the preference
-- "Kestrove API URL"; without it each call below answers at once that it
-- is offline. The session log's pages go up as the network resource "elog_"
-- + its name, and the player's saves ("*.bundle" in the player's folder) sync
-- with the cloud location "demo_saves", where the service says which to send.
function DemoCloudSavesSynced(ok, err)
  io.write(string.format("Demo online: cloud saves synced %s%s\n", tostring(ok),
    (err and err ~= "") and (" (" .. err .. ")") or ""))
  -- Out at once: a watcher of the output need not wait for the program's end.
  io.flush()
end
local logSent = sessionLog and UploadEventLogResource(sessionLog, sessionLog) or false
local savesSyncing = NetworkAPICloudSyncUserData("demo_saves", {"*.bundle"}, "DemoCloudSavesSynced")
io.write(string.format("Demo online: session log upload %s, cloud saves %s\n", logSent and "sent" or "offline",
  savesSyncing and "syncing" or "offline"))

-- The guard's dialog (guard.dlog, written by dlgbuild when the demo is
-- packed): loaded through the object cache as the node-dialog system reads
-- it. Its chains, node kinds and line ids are printed by "dlgbuild --dump";
-- it is run below. It keeps its lines per language and reads them from
-- guard_<language>.landb for the preference "Game Language", which starts
-- as english.
local languagePrefs = GetPreferences()
if languagePrefs and not PropertyExists(languagePrefs, "Game Language") then
  PropertyCreate(languagePrefs, "Game Language", "String")
  PropertySet(languagePrefs, "Game Language", "english")
end
io.write(string.format("Demo dialog: guard.dlog %s\n", Load("guard.dlog") and "loaded" or "not loaded"))

-- The guard's dialog at play: once the guard's first line is over, a thread
-- runs guard.dlog and waits for it. Its first exchange plays through
-- guard_line.chore (the engine reports the voice; the subtitle callback of
-- the guard's line prints the subtitle; a sampler keeps the widest the jaw
-- opens, printed when the answers come), then its two answers are offered
-- and printed. The player picks one with the keys 1 and 2 through the demo's
-- input mapper; when no key has come a second after the offer, the script
-- picks the second itself, so an unattended run still ends. The picked
-- answer's reply plays and the run ends. Every node's execution count, kept
-- in the dialog state "all_dlg_state.prop", is printed as the node ends.
function DemoDialogChoices(run)
  if demo.dialogJaw then
    io.write(string.format("dialog greeting: the jaw opened to %.1f degrees\n", demo.dialogJaw))
    demo.dialogJaw = nil
  end
  demo.dialogRun = run
  demo.dialogChoices = DlgGetChoices(run)
  for i, choice in ipairs(demo.dialogChoices) do
    io.write(string.format("dialog choice %d: \"%s\"\n", i, tostring(choice["First Line"])))
  end
end
function DemoDialogNodeEnd(name, id, run, count)
  io.write(string.format("dialog node %s ended, executed %d times\n", id, count))
end
local function pickAnswer(which, by)
  if demo.dialogPicked or not demo.dialogChoices or not demo.dialogChoices[which] then return end
  demo.dialogPicked = true
  io.write(string.format("dialog pick: choice %d by %s\n", which, by))
  DlgSelectChoice(demo.dialogRun, demo.dialogChoices[which]["Choice ID"])
end
function DemoPickFirstAnswer() pickAnswer(1, "the player") end
function DemoPickSecondAnswer() pickAnswer(2, "the player") end
local dialogKeys = Create("demo_keys.imap") and "demo_keys.imap"
if dialogKeys then
  InputMapperAddEvent(dialogKeys, 49, 0, "DemoPickFirstAnswer")   -- the key 1
  InputMapperAddEvent(dialogKeys, 50, 0, "DemoPickSecondAnswer")  -- the key 2
end
demo.dialogThread = ThreadStart(function()
  Yield()
  while demo.lineThread and ThreadIsRunning(demo.lineThread) do Yield() end
  DlgAddCallbackChoicesAvailable("DemoDialogChoices")
  DlgSetCallbackNodeEnd("DemoDialogNodeEnd", "all")
  if dialogKeys then InputMapperActivate(dialogKeys) end
  demo.dialogJaw = 0
  local sampler = ThreadStart(function()
    while demo.dialogJaw do
      local jaw = AgentGetRot("guard", "jaw")
      if jaw and jaw.x > demo.dialogJaw then demo.dialogJaw = jaw.x end
      Yield()
    end
  end)
  local picker = ThreadStart(function()
    while not demo.dialogChoices do Yield() end
    Sleep(1)
    pickAnswer(2, "the script")
  end)
  DlgRunAndWait("guard", "begin")
  if ThreadIsRunning(picker) then ThreadKill(picker) end
  if ThreadIsRunning(sampler) then ThreadKill(sampler) end
  if dialogKeys then InputMapperDeactivate(dialogKeys) end
  io.write("dialog ended\n")
end)

-- A clock: wakes every half second of game time and steps the walker half
-- a unit, turning it a quarter turn about the vertical every second tick.
local clock = ThreadStart(function()
  while true do
    Sleep(0.5)
    demo.ticks = demo.ticks + 1
    VectorAddInPlace(demo.position, VectorScale(demo.heading, 0.5))
    if demo.ticks % 2 == 0 then demo.heading = MathRotateAroundAxis(demo.heading, Vector(0, 1, 0), 90) end
  end
end)

-- Workers: each yields once per frame for a while; the baton worker sleeps
-- until the one before it wakes it.
local workers = {}
for i = 1, demo.workers do
  workers[i] = ThreadStart(function()
    if i > 1 then
      ThreadSleep(GetCurrentThread())
      Yield()
    end
    for frame = 1, demo.workerFramesEach do
      demo.workerFrames = demo.workerFrames + 1
      Yield()
    end
    demo.finished[i] = true
    if workers[i + 1] then ThreadWake(workers[i + 1]) end
  end)
end

-- The scene: opens the courtyard (written by scenebuild when the demo is
-- packed), waits for the scene step to activate it, then creates a guard
-- from its property file (its mesh and the fountain's selection box), turns
-- it, moves it one step forward and seats the cat on it, which the courtyard
-- keeps hidden until then.
local scene = ThreadStart(function()
  if not SceneOpen or not openCourtyard() then return end
  demo.sceneOpened = true
  -- Kept by saves (not transient): a load gives it back its pose.
  local guard = AgentCreate("guard", "guard.prop", Vector(), Vector(), nil, false, false)
  if not guard then return end
  AgentIncYRot(guard, 90)
  AgentSetPos(guard, AgentGetForwardVec(guard))
  AgentAttach("cat", guard)
  AgentHide("cat", false)
  demo.guardPos = tostring(AgentGetForwardVec(guard))
  demo.catParent = AgentGetName(AgentGetParent("cat"))
  io.write("courtyard: " .. #SceneGetAgents("courtyard") .. " agents, the cat rides the " .. demo.catParent .. "\n")
  -- Sound: the courtyard's fountain (its emitter), music and wind (its
  -- ambience) play through the sound system from their agents, on the buses
  -- the player's volumes set (the master and music buses follow "Volume
  -- Master" and "Volume Music"; 1 when the player set none).
  local prefs = GetPreferences()
  local function volume(name)
    return prefs and PropertyExists(prefs, name) and PropertyGet(prefs, name) or 1
  end
  io.write(string.format("sound buses: master %.2f, music %.2f, voice %.2f, sound %.2f, ambient %.2f; "
    .. "the courtyard's sounds start from frame %d\n", volume("Volume Master"), volume("Volume Music"),
    volume("Volume Voice"), volume("Volume Sound"), volume("Volume Ambient"), GetFrameNumber()))
  -- Cameras: the camera agent got its camera from the camera module; made
  -- the courtyard's active camera, it places the fountain mid-screen. The
  -- guard, made from guard.prop, has the fountain's selection box and
  -- stands nearer the camera, so it is what the centre picks.
  CameraActivate("camera")
  local camera = SceneGetCamera("courtyard")
  local fountain = CameraGetScreenPosFromWorldPos("camera", AgentGetWorldPos("fountain"))
  local picked = AgentAtLogicalScreenPos(Vector(0.5, 0.5))
  io.write(string.format("courtyard camera: %s, field of view %g, fountain at screen (%.2f, %.2f), depth %g, picked: %s\n",
    camera and AgentGetName(camera) or "none", CameraGetFOV("camera"), fountain.x, fountain.y, fountain.z,
    picked and AgentGetName(picked) or "nothing"))

  -- Animation: the fountain's glow loops on the two keys the courtyard gives
  -- it while the guard walks its patrol (its placement goes through its
  -- mover) and this thread waits for the walk to end; then the glow fades
  -- out. Another thread prints the keys and the guard's place meanwhile.
  local glow = PlayAnimationLooping("fountain", "fountain_glow.anm")
  demo.glowReport = ThreadStart(function()
    while true do
      io.write(string.format("glow: intensity %.2f, offset %s; guard at %s\n",
        AgentGetProperty("fountain", "glow_intensity") or 0, tostring(AgentGetProperty("fountain", "glow_offset")),
        tostring(AgentGetPos(guard))))
      Sleep(0.5)
    end
  end)
  PlayAnimationAndWait(guard, "guard_patrol.anm")
  demo.patrolled = true
  if glow then ControllerFadeOut(glow, 0.5) end
end)

-- Captions: the lamp and the fountain carry the text module's captions; the
-- guard, made from guard.prop, carries one too and is given its own words.
-- The lamp's caption is revealed a little more each frame over half a
-- second of game time by raising its "Text Percent To Display".
ThreadStart(function()
  while not demo.sceneOpened and ThreadIsRunning(scene) do Yield() end
  while demo.sceneOpened and not AgentExists("guard") and ThreadIsRunning(scene) do Yield() end
  if not demo.sceneOpened or not AgentExists("guard") then return end
  AgentSetProperty("guard", "Text String", "The guard")
  local start, shown = GetTotalTime(), 0
  while shown < 1 do
    Yield()
    shown = math.min((GetTotalTime() - start) / 0.5, 1)
    AgentSetProperty("lamp", "Text Percent To Display", shown)
  end
  io.write(string.format("Demo captions: the lamp's \"%s\" shown to %.2f, the guard's \"%s\" on\n",
    tostring(AgentGetProperty("lamp", "Text String")), AgentGetProperty("lamp", "Text Percent To Display"),
    tostring(AgentGetProperty("guard", "Text String"))))
end)

-- The title: the courtyard's "title" agent shows rich text ("text2") over
-- the fountain, a line in two sizes with a picture in front. Once the scene
-- is open its text, pages and extents (in the text's layout units) are
-- printed.
ThreadStart(function()
  while not demo.sceneOpened and ThreadIsRunning(scene) do Yield() end
  if not demo.sceneOpened or not AgentExists("title") then return end
  local low, high = TextGetExtents("title")
  io.write(string.format("Demo title: \"%s\" on %d page(s), %.0f by %.0f units\n", tostring(TextGet("title")),
    TextGetNumPages("title") or 0, high.x - low.x, high.y - low.y))
end)

-- The guard's first line: once the guard stands in the courtyard it says
-- guard_101.lang through guard_line.chore, in the game language. The
-- subtitle's create callback prints the line's text and shows it on the
-- courtyard's "subtitles" agent (rich text, "text2"): the speaker's name in
-- amber, then the line, whose letters the line's controller, bound to the
-- agent, reveals as it plays. The destroy callback empties it again. A
-- sampler keeps the widest the guard's jaw opens on the line's phonemes,
-- printed at the end; the engine reports the voice it would play. The
-- dialog's lines come through the same callbacks.
local function escapeMarkup(text)
  return (string.gsub(text, "[\\%^<]", "\\%0"))
end
function DemoShowSubtitle(id)
  local text = SubtitleGetText(id)
  io.write(string.format("guard line: subtitle \"%s\"\n", text))
  -- The frame it shows in: capture mode's sound holds the voice from there,
  -- for as long as the line lasts (GetVoiceLength is the older voice
  -- query, which knows no voice).
  io.write(string.format("guard line: shown in frame %d\n", GetFrameNumber()))
  io.write(string.format("guard line: the voice lasts %.2f s, GetVoiceLength %.2f\n", SubtitleGetLength(id) or 0,
    GetVoiceLength and GetVoiceLength(id) or -1))
  if not AgentExists("subtitles") then return end
  TextSet("subtitles", string.format("^color:#ffc040^%s:^color:^ %s", escapeMarkup(SubtitleGetPrefix(id)),
    escapeMarkup(text)))
  SubtitleBindDisplayAgent(id, "subtitles")
  demo.subtitleShown = id
  -- Key changes reach the text object with the frame's deferred key
  -- callbacks: its pages are counted a frame later.
  ThreadStart(function()
    Yield()
    io.write(string.format("subtitles: \"%s\" on %d page(s), revealed by the line\n", tostring(TextGet("subtitles")),
      TextGetNumPages("subtitles") or 0))
  end)
end
function DemoHideSubtitle(id)
  if id ~= demo.subtitleShown then return end
  demo.subtitleShown = nil
  TextSet("subtitles", "")
end
demo.lineThread = ThreadStart(function()
  while not demo.sceneOpened and ThreadIsRunning(scene) do Yield() end
  while demo.sceneOpened and not AgentExists("guard") and ThreadIsRunning(scene) do Yield() end
  if not AgentExists("guard") or not SubtitleSetCreateCallback or not ChorePlayAndWait then return end
  SubtitleSetCreateCallback("DemoShowSubtitle")
  SubtitleSetDestroyCallback("DemoHideSubtitle")
  local widest = 0
  local sampler = ThreadStart(function()
    while true do
      local jaw = AgentGetRot("guard", "jaw")
      if jaw and jaw.x > widest then widest = jaw.x end
      Yield()
    end
  end)
  ChorePlayAndWait("guard_line.chore")
  ThreadKill(sampler)
  io.write(string.format("guard line: the jaw opened to %.1f degrees\n", widest))
end)

-- Textures that follow their keys: once the courtyard is open the
-- fountain's water scrolls along U by its key "water.d3dtx - Move U" (a
-- quarter of the texture a second), and the screen's texture shows the side
-- camera.
local waterKey = "water.d3dtx - Move U"
demo.water = ThreadStart(function()
  while not SceneIsActiveByName or not SceneIsActiveByName("courtyard.scene") do Yield() end
  local steps = 0
  while true do
    -- The key exists once the fountain's mesh is set up for drawing.
    if AgentGetProperty("fountain", waterKey) then
      AgentSetProperty("fountain", waterKey, (GetTotalTime() * 0.25) % 1)
      steps = steps + 1
      if steps == 10 then
        io.write(string.format("fountain water: Move U %.3f after %d steps; the screen shows %s at %d pixels\n",
          AgentGetProperty("fountain", waterKey), steps,
          AgentGetProperty("screen", "screen.d3dtx - Render Camera") and "a camera" or "nothing",
          AgentGetProperty("screen", "screen.d3dtx - Render Size") or 0))
      end
    end
    Yield()
  end
end)

-- Texture animation: the water also sways along V, driven by the texture
-- track of fountain_water.anm, which the fountain's mesh mixes and applies
-- once a frame (the animation needs the mesh's textures, made with its key).
demo.waterSway = ThreadStart(function()
  while not SceneIsActiveByName or not SceneIsActiveByName("courtyard.scene") do Yield() end
  while not AgentGetProperty("fountain", waterKey) do Yield() end
  demo.waterSwayController = PlayAnimationLooping("fountain", "fountain_water.anm")
end)

-- The walker: a skeleton agent of the courtyard. Its walk loops while a wave
-- plays above it on the right arm; every half second a line gives the world
-- positions of its left foot and right hand (the joints of its skeleton).
ThreadStart(function()
  local frames = 0
  while not (SceneIsActiveByName and SceneIsActiveByName("courtyard.scene")) and frames < demo.sceneWaitFrames do
    Yield()
    frames = frames + 1
  end
  if not AgentHasNode or not AgentHasNode("walker", "l_foot") then return end
  local walk = PlayAnimationLooping("walker", "walker_walk.anm")
  local wave = PlayAnimationLooping("walker", "walker_wave.anm")
  if walk then ControllerSetPriority(walk, 1) end
  if wave then ControllerSetPriority(wave, 5) end
  while not demo.done do
    local foot = AgentGetWorldPos("walker", "l_foot")
    local hand = AgentGetWorldPos("walker", "r_hand")
    if foot and hand then
      io.write(string.format("walker: left foot (%.2f, %.2f, %.2f), right hand (%.2f, %.2f, %.2f)\n",
        foot.x, foot.y, foot.z, hand.x, hand.y, hand.z))
    end
    Sleep(0.5)
  end
end)

-- The guard's patrol chore: once its first walk is done the guard plays
-- guard_patrol.chore and this thread waits for it to end. Meanwhile a
-- sampler prints the lantern's glow, the guard's place and how far its head
-- has turned towards the cat, at half a second, one and a half and two and
-- a half seconds into the chore.
demo.choreThread = ThreadStart(function()
  while not demo.patrolled and ThreadIsRunning(scene) do Yield() end
  if not demo.patrolled or not ChorePlayAndWait or not AgentExists("guard") then return end
  local sampler = ThreadStart(function()
    Sleep(0.5)
    for sample = 1, 3 do
      local pos = AgentGetPos("guard") or Vector()
      local look = AgentGetRot("guard", "head")
      io.write(string.format("patrol chore: lantern glow %.2f, guard at (%.2f, %.2f, %.2f), head yaw %.1f\n",
        AgentGetProperty("guard", "Lantern Glow") or 0, pos.x, pos.y, pos.z, look and look.y or 0))
      if sample < 3 then Sleep(1) end
    end
  end)
  ChorePlayAndWait("guard_patrol.chore")
  if ThreadIsRunning(sampler) then ThreadKill(sampler) end
  io.write("patrol ended\n")
end)

-- The guard's style idles: guard.prop gives the guard the Style module with
-- style idles on and the Calm mood of guard.style in the first slot, whose
-- idle chore moves its "Breath". A slot follows its keys only once it is
-- persistent, which is asked for before the guard is made. The samples:
-- "Breath" from the calm idle, then from the patrol chore playing above it,
-- then from the idle again once the patrol has ended, and last from the
-- Tense group of the Alert mood once the slot names "Alert (Tense)".
if StyleIdleUsePersistentBehavior then StyleIdleUsePersistentBehavior() end
demo.idleThread = ThreadStart(function()
  while not demo.patrolled and ThreadIsRunning(scene) do Yield() end
  if not demo.patrolled or not AgentExists("guard") then return end
  local function sample(when)
    io.write(string.format("guard idle: %s, Breath %.2f\n", when, AgentGetProperty("guard", "Breath") or -1))
  end
  sample("calm")
  Sleep(1)
  sample("patrol")
  while ThreadIsRunning(demo.choreThread) do Yield() end
  Sleep(0.75)
  sample("calm again")
  AgentSetProperty("guard", "Style Idle", "Alert (Tense)")
  Sleep(1.5)
  sample("alert (tense)")
end)

-- The guard's walk: once its patrol chore is over the guard walks one circle
-- of radius 1 in four seconds, facing where it goes. Its walk animator
-- fades the walk cycle (guard_walk.chore) in and plays it at the pace its
-- "relativeNode" sets; its feet come down with footsteps (the engine shows
-- the sounds it would play). Meanwhile it says a line (guard_talk.chore)
-- whose phoneme keys open its jaw. Every half second a line gives the walk
-- cycle's contribution and time; the jaw's angle is given while each of
-- the line's three phonemes is fully in; half a second after the guard stops, the walk
-- cycle has faded out.
demo.walkThread = ThreadStart(function()
  while ThreadIsRunning(demo.choreThread) do Yield() end
  if not demo.patrolled or not AgentExists("guard") or not AgentGetWalkAnimatorForwardController then return end
  local start = AgentGetPos("guard")
  local centre = Vector(start.x - 1, start.y, start.z)
  local lap, began, reported = 4, GetTotalTime(), 0
  local line = ChorePlay and ChorePlay("guard_talk.chore")
  local jawSamples = {0.55, 1.45, 2.45}
  while true do
    Yield()
    local t = GetTotalTime() - began
    local angle = math.min(t, lap) / lap * 2 * math.pi
    local goal = Vector(centre.x + math.cos(angle), centre.y, centre.z + math.sin(angle))
    AgentFacePos("guard", goal)
    AgentSetPos("guard", goal)
    local said = line and ControllerGetTime(line) or t
    if jawSamples[1] and said >= jawSamples[1] then
      local jaw = AgentGetRot("guard", "jaw")
      io.write(string.format("guard jaw: %.1f degrees at %.2f s into the line\n", jaw and jaw.x or 0, said))
      table.remove(jawSamples, 1)
    end
    if t >= lap then break end
    if t >= (reported + 1) * 0.5 then
      reported = reported + 1
      local forward = AgentGetWalkAnimatorForwardController("guard")
      io.write(string.format("guard walk: forward contribution %.2f, time %.2f\n",
        forward and ControllerGetContribution(forward) or 0, forward and ControllerGetTime(forward) or 0))
    end
  end
  Sleep(0.5)
  local forward = AgentGetWalkAnimatorForwardController("guard")
  local pos = AgentGetPos("guard")
  io.write(string.format("guard walk: stopped at (%.2f, %.2f, %.2f), forward contribution %.2f\n", pos.x, pos.y,
    pos.z, forward and ControllerGetContribution(forward) or 0))
end)

-- The guard's reach: once the patrol chore and the walk are over the guard
-- walks over to the lamp and plays guard_reach.chore, which keeps it there
-- while an attach-IK track brings its right hand to the lamp's lantern. A
-- second and a half in, the distance from the hand to the lantern is printed.
demo.reachThread = ThreadStart(function()
  while ThreadIsRunning(scene) or ThreadIsRunning(demo.choreThread) or ThreadIsRunning(demo.walkThread) do
    Yield()
  end
  if not demo.patrolled or not ChorePlayAndWait or not AgentExists("guard") then return end
  -- The guard walks from where its circle ended to the place beside the lamp
  -- where the chore stands it, and turns to face +z as the chore has it.
  local from, to, span = AgentGetPos("guard"), Vector(-2.6, 0, 3.9), 2.5
  local began = GetTotalTime()
  while true do
    Yield()
    local k = math.min((GetTotalTime() - began) / span, 1)
    AgentFacePos("guard", k < 1 and to or Vector(to.x, to.y, to.z + 1))
    AgentSetPos("guard", Vector(from.x + (to.x - from.x) * k, from.y, from.z + (to.z - from.z) * k))
    if k >= 1 then break end
  end
  local there = AgentGetPos("guard")
  io.write(string.format("guard at the lamp: (%.2f, %.2f, %.2f)\n", there.x, there.y, there.z))
  local sampler = ThreadStart(function()
    Sleep(1.5)
    local hand = AgentGetWorldPos("guard", "r_hand")
    local lantern = AgentGetWorldPos("lantern")
    if hand and lantern then
      io.write(string.format("reach chore: hand to lamp %.3f\n", VectorLength(VectorSubtract(hand, lantern))))
    end
  end)
  ChorePlayAndWait("guard_reach.chore")
  if ThreadIsRunning(sampler) then ThreadKill(sampler) end
  io.write("reach ended\n")
end)

-- The guard's way out: once the dialog and the reach are over, the guard
-- walks to the gate in the back wall with PathAgentToAndWait. The path is
-- searched over the courtyard's walk boxes (courtyard.wbox) round the
-- fountain; the path mover moves the guard along it and its walk animator
-- paces the walk cycle from how fast it goes. A second thread prints the
-- path's length and its waypoints (where the path turns) once the walk has
-- begun. While the guard walks, the picture is the navigation camera's: it
-- stands to the left of the courtyard, turns to keep the guard in view and
-- settles once the guard has arrived.
demo.gateThread = ThreadStart(function()
  while ThreadIsRunning(demo.reachThread) or ThreadIsRunning(demo.dialogThread) do Yield() end
  if not AgentExists("guard") or not PathAgentToAndWait then return end
  local following = AgentExists("nav_camera")
  if following then
    AgentSetProperty("nav_camera", "NavCam - Target Agent", "guard")
    CameraActivate("nav_camera")
  end
  ThreadStart(function()
    while not PathAgentIsPathing("guard") do Yield() end
    local length = PathAgentGetPathDistanceRemaining("guard")
    local points, previous, heading = {}, PathAgentSamplePath("guard", 0), nil
    table.insert(points, previous)
    for d = 0.05, length, 0.05 do
      local p = PathAgentSamplePath("guard", d)
      local step = VectorNormalize(VectorSubtract(p, previous))
      if heading and VectorLength(VectorSubtract(step, heading)) > 0.01
          and VectorLength(VectorSubtract(previous, points[#points])) > 0.2 then
        table.insert(points, previous)
      end
      heading, previous = step, p
    end
    table.insert(points, PathAgentSamplePath("guard", length))
    local text = {}
    for _, p in ipairs(points) do table.insert(text, string.format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z)) end
    io.write(string.format("guard path: %.2f units, waypoints %s\n", length, table.concat(text, " ")))
  end)
  PathAgentToAndWait("guard", Vector(1.5, 0, 11))
  local pos = AgentGetPos("guard")
  io.write(string.format("guard arrived at (%.2f, %.2f, %.2f)\n", pos.x, pos.y, pos.z))
  if following then
    local frames = 0
    repeat
      Yield()
      frames = frames + 1
    until CameraGetSettled("nav_camera") or frames > 90
    io.write(string.format("navigation camera: %s\n",
      CameraGetSettled("nav_camera") and "settled on the guard" or "still moving"))
  end
  demo.pebbleThread = ThreadStart(demo.tossPebble)
end)

-- The pebble: at the gate the guard tosses it into the fountain. A throw by
-- time (PhysicsMoveAgentToByTime, with gravity) carries it from the guard's
-- hand along an arc to the middle of the basin; when that move is done,
-- PhysicsMoveAgent lets it fall on from there onto the floor, where it
-- bounces, each bounce lower, until it lies still (the "stopped" rule). The
-- done callback prints where each move ended.
function OnPebbleDone(name)
  local at = AgentGetPos(name)
  if demo.pebbleFlying then
    demo.pebbleFlying = false
    io.write(string.format("%s over the basin at (%.2f, %.2f, %.2f)\n", name, at.x, at.y, at.z))
    PhysicsMoveAgent(name, Vector(0, -2, 0), Vector(0, -9.8, 0), true, "stopped", 0, true, 0.1)
  else
    io.write(string.format("%s stopped at (%.2f, %.2f, %.2f)\n", name, at.x, at.y, at.z))
    demo.pebbleResting = true
  end
end
function demo.tossPebble()
  if not PhysicsMoveAgent or not AgentExists("pebble") or not AgentExists("guard") then return end
  local hand = AgentGetPos("guard")
  AgentSetPos("pebble", Vector(hand.x, 1.2, hand.z - 0.3))
  PhysicsSetDoneMovingCallback("OnPebbleDone")
  demo.pebbleFlying = true
  PhysicsMoveAgentToByTime("pebble", Vector(0, 0.8, 5), 1.2, true, true)
  local frames = 0
  while not demo.pebbleResting and frames < 300 do
    Yield()
    frames = frames + 1
  end
end

-- Save and load: once the guard has reached the gate and the pebble has
-- stopped, the one-shot gate rule has fired (its switch "Inactive" is kept in
-- its run-time set) and the game-logic set notes the guard's arrival. The
-- game is saved as "demo.bundle" in the player's folder, with the save
-- indicator up for at least a second and a half; the guard is then teleported
-- away for a moment and the save is loaded, which starts this script again
-- with "loaded" true (see the top).
demo.saveThread = ThreadStart(function()
  while ThreadIsRunning(demo.gateThread) or (demo.pebbleThread and ThreadIsRunning(demo.pebbleThread)) do Yield() end
  if not SaveGame or not AgentExists("guard") then return end
  local rule = SaveLoadGetRuntimeProperties(demo.gateRule)
  if rule then PropertyCreate(rule, "Inactive", "bool", true) end
  local logic = GameLogicGet()
  if logic then PropertyCreate(logic, demo.gateKey, "bool", true) end
  SetupSaveIndicatorDisplay("br", 0.08, 1.5, 10)
  local pos = AgentGetPos("guard")
  local saved = SaveGame("demo.bundle")
  while IsSaving() do Yield() end
  io.write(string.format("Demo save: %s with the guard at (%.2f, %.2f, %.2f)\n", tostring(saved), pos.x, pos.y,
    pos.z))
  if not saved then return end
  -- The indicator stays up for its minimum time.
  Sleep(1.5)
  AgentSetPos("guard", Vector(-4, 0, -4))
  io.write("Demo teleport: the guard is sent to (-4.00, 0.00, -4.00)\n")
  Sleep(0.5)
  LoadGame("demo.bundle")
  -- The load tears this state down at the next frame.
  while true do Yield() end
end)

-- With the player's setting "Demo Save Every Frame" on, the game is also
-- saved as "every_frame.bundle" at every frame of the run (the setting tries
-- the saves against a program killed at any moment).
local everyFramePrefs = GetPreferences()
if everyFramePrefs and PropertyExists(everyFramePrefs, "Demo Save Every Frame")
    and PropertyGet(everyFramePrefs, "Demo Save Every Frame") then
  ThreadStart(function()
    local saves = 0
    while true do
      if SaveGame("every_frame.bundle") then saves = saves + 1 end
      if saves == 1 then io.write("Demo saves every frame\n") end
      Yield()
    end
  end)
end

-- The background: the render device clears the game viewport to the
-- preference "Background Color"; it changes every second of game time. The
-- screen's render texture clears to its own "Render Clear Color", which
-- follows it, so the side camera's sky looks the same on the screen as in
-- the inset.
local backgrounds = {
  {r = 0.2, g = 0.4, b = 0.6, a = 1},
  {r = 0.8, g = 0.5, b = 0.1, a = 1},
  {r = 0.1, g = 0.6, b = 0.3, a = 1},
}
local background = ThreadStart(function()
  local prefs = GetPreferences()
  if prefs and not PropertyExists(prefs, "Background Color") then
    PropertyCreate(prefs, "Background Color", "Color")
  end
  while true do
    local color = backgrounds[demo.backgroundChanges % #backgrounds + 1]
    if prefs then PropertySet(prefs, "Background Color", color) end
    -- The screen's picture is cleared to its own colour: the same sky.
    if AgentExists("screen") then AgentSetProperty("screen", "screen.d3dtx - Render Clear Color", color) end
    demo.backgroundChanges = demo.backgroundChanges + 1
    Sleep(1)
  end
end)

-- The cursor: cursor 0 takes the demo's arrow texture, a warm tint and a
-- larger size, and circles the middle of the screen, one step a frame.
local cursor = ThreadStart(function()
  if not CursorSetTexture then return end
  CursorSetTexture("cursor.d3dtx")
  CursorSetColor(1, 0.9, 0.2, 1)
  CursorSetSize(24)
  CursorHide(false)
  io.write(string.format("Demo cursor: the arrow of cursor.d3dtx, 24 pixels, circling at radius %.2f\n",
    demo.cursorRadius))
  while true do
    local angle = GetTotalTime() * demo.cursorTurnRate
    CursorSetPos(Vector(0.5 + demo.cursorRadius * math.cos(angle), 0.5 + demo.cursorRadius * math.sin(angle), 0))
    demo.cursorMoves = demo.cursorMoves + 1
    Yield()
  end
end)

-- The director: waits until every worker is done and the run time has
-- passed, stops the clock and asks the engine to quit.
ThreadStart(function()
  local waited = 0
  while waited < demo.runSeconds or ThreadIsRunning(unpack(workers)) or ThreadIsRunning(scene)
      or ThreadIsRunning(demo.choreThread) or ThreadIsRunning(demo.idleThread)
      or ThreadIsRunning(demo.walkThread)
      or ThreadIsRunning(demo.reachThread) or ThreadIsRunning(demo.gateThread) or ThreadIsRunning(demo.lineThread)
      or (demo.pebbleThread and ThreadIsRunning(demo.pebbleThread))
      or ThreadIsRunning(demo.dialogThread) or ThreadIsRunning(demo.saveThread) do
    Sleep(0.25)
    waited = waited + 0.25
  end
  ThreadKill(clock)
  ThreadKill(background)
  ThreadKill(cursor)
  if demo.glowReport then ThreadKill(demo.glowReport) end
  -- The walker went round a square: it ends within one side of the start.
  demo.distance = VectorLength(demo.position)
  demo.done = true
  io.write(string.format("Demo done after %.2f s of game time (%d frames), %d background colours\n", GetTotalTime(),
    GetFrameNumber(), demo.backgroundChanges))
  -- EngineQuit belongs to the engine's own script functions.
  if EngineQuit then EngineQuit() end
end)
