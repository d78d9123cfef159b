-- The legacy demo's resource description: run by the engine's resource
-- framer at start-up, before any other script. It describes this folder as
-- the game's project, the logical location "<Project>", mounted under the
-- root "<>" by the set "Project" (enabled at once, as its mode is
-- "constant"); the folder itself comes through the set "Project Game Data".

local project = CreateResourceLocationConfiguration("Project")
project.logicalDestination = "<>"
project.enableMode = "constant"
project.priority = 100
RegisterResourceLocationConfiguration(project)
