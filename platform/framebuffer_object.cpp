/*
 * Creates and deletes an offscreen framebuffer object with a colour renderbuffer and a
 * depth-stencil renderbuffer. Both public functions fetch the entry points afresh into a local
 * table through the caller's lookup. They therefore need their context current and keep no state
 * between calls. Creation leaves the new framebuffer bound, with drawing, reading and the viewport
 * aimed at it.
 */
#include "platform/framebuffer_object.h"
#include "platform/gl_api.h"
#include <GL/gl.h>
#include <GL/glext.h>

namespace qm::platform {
namespace {

// Framebuffer-object entry points, fetched once a context is current.
struct FramebufferProcs {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
};

template <typename Proc>
bool fetchProc(GLProcLookup lookup, Proc& proc, const char* name)
{
    // A null lookup result means the entry point is missing, and the typed pointer is then null
    // too.
    proc = reinterpret_cast<Proc>(lookup(name));
    return proc != nullptr;
}

bool fetchFramebufferProcs(GLProcLookup lookup, FramebufferProcs& f)
{
    bool ok = fetchProc(lookup, f.genFramebuffers, "glGenFramebuffers");
    // Each fetch runs before `&& ok`, so every name is still looked up after one fails. The result
    // is false if any is missing.
    ok = fetchProc(lookup, f.bindFramebuffer, "glBindFramebuffer") && ok;
    ok = fetchProc(lookup, f.deleteFramebuffers, "glDeleteFramebuffers") && ok;
    ok = fetchProc(lookup, f.genRenderbuffers, "glGenRenderbuffers") && ok;
    ok = fetchProc(lookup, f.bindRenderbuffer, "glBindRenderbuffer") && ok;
    ok = fetchProc(lookup, f.deleteRenderbuffers, "glDeleteRenderbuffers") && ok;
    ok = fetchProc(lookup, f.renderbufferStorage, "glRenderbufferStorage") && ok;
    ok = fetchProc(lookup, f.framebufferRenderbuffer, "glFramebufferRenderbuffer") && ok;
    ok = fetchProc(lookup, f.checkFramebufferStatus, "glCheckFramebufferStatus") && ok;
    return ok;
}

} // namespace

bool createFramebufferObject(GLProcLookup lookup, int width, int height, unsigned& framebuffer,
                             unsigned (&renderbuffers)[2])
{
    FramebufferProcs f;
    if (!fetchFramebufferProcs(lookup, f)) return false;
    f.genRenderbuffers(2, renderbuffers);
    f.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    f.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    f.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    f.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    // The first name gets colour storage and the second depth-stencil, matching the order the
    // header promises. The renderbuffer binding is then cleared.
    f.bindRenderbuffer(GL_RENDERBUFFER, 0);
    f.genFramebuffers(1, &framebuffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers[0]);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers[1]);
    // Drawing and reading address the colour attachment, as the back buffer of a window would.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Reads such as glReadPixels then take the offscreen colour picture.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    // When incomplete, the objects stay created and bound, and their names are already in the
    // caller's variables.
    return f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void deleteFramebufferObject(GLProcLookup lookup, unsigned& framebuffer, unsigned (&renderbuffers)[2])
{
    FramebufferProcs f;
    // Nothing is deleted when framebuffer is 0 or an entry point is missing. The names are still
    // zeroed, so a repeated call does nothing.
    if (framebuffer && fetchFramebufferProcs(lookup, f)) {
        f.bindFramebuffer(GL_FRAMEBUFFER, 0);
        f.deleteFramebuffers(1, &framebuffer);
        f.deleteRenderbuffers(2, renderbuffers);
    }
    framebuffer = 0;
    renderbuffers[0] = renderbuffers[1] = 0;
}

} // namespace qm::platform
