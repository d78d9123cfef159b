// RegisterRenderAgentModules: plugs the render layer's agent modules into the
// scene's agent set-up: the mesh (renderable), text, movie player, viewport,
// after-effect and light-probe attachments, each at its own step; and fills
// the scene's render hooks (the game viewport, the render preferences and
// features the scene follows, and what the scene asks of mesh render
// objects).
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterRenderAgentModules();
