// The framebuffer object an offscreen context draws into when it has no drawable of its own,
// shared by the systems' offscreen contexts; the GL entry points come through the lookup the
// caller passes (the one of its context's window system).
#pragma once

namespace qm::platform {

using GLProcLookup = void* (*)(const char* name);

// In the current context: an RGBA8 colour and a 24/8 depth-stencil renderbuffer of width x height
// in a new framebuffer object, bound and addressed by drawing and reading, with the viewport set.
// The names go to `framebuffer` and `renderbuffers` (colour, depth-stencil). False when the entry
// points are missing or the framebuffer is incomplete.
bool createFramebufferObject(GLProcLookup lookup, int width, int height, unsigned& framebuffer,
                             unsigned (&renderbuffers)[2]);
// Unbinds and deletes them in the current context (when there is one to delete and the entry
// points are found); the names are zero afterwards either way.
void deleteFramebufferObject(GLProcLookup lookup, unsigned& framebuffer, unsigned (&renderbuffers)[2]);

} // namespace qm::platform
