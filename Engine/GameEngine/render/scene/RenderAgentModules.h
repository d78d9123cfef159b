// RegisterRenderAgentModules: plugs the render layer's agent modules into the
// scene's agent set-up: the mesh (renderable), text, movie player, viewport,
// after-effect and light-probe attachments, each at its own step.
//
// Called by the program at start-up, before any scene opens; calling it
// again changes nothing. Threads: main thread.
#pragma once

void RegisterRenderAgentModules();
