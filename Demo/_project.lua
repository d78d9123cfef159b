-- The demo game's project script: run once while the engine starts, before
-- the first frame. The boot script runs later in a fresh Lua state, so what
-- it needs lives in demo_state.lua; this script only checks that the engine
-- runs the Lua it expects.

local state = require("demo_state.lua")

-- Numbers are 32-bit floats in this engine: 0.1 reads back as 0.10000000149012.
ProjectReady = tostring(0.1) == "0.10000000149012" and state.workers > 0
