-- The legacy demo's project script: run once while the engine starts,
-- before the first frame. This game has no "dialog_system_info.prop", so the
-- node-dialog system stays off and the legacy dialog manager plays its
-- dialogs. Timed text is shortened so that the run takes a few seconds: a
-- line without a voice shows for 0.02 s a byte of its text, at least 0.4 s.

local prefs = GetPreferences()
if prefs then
  for key, seconds in pairs({["Timed Text Seconds Per Letter"] = 0.02, ["Timed Text Min Seconds"] = 0.4}) do
    if not PropertyExists(prefs, key) then PropertyCreate(prefs, key, "float") end
    PropertySet(prefs, key, seconds)
  end
end
