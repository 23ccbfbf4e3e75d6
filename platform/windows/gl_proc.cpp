#include "platform/gl_proc.h"
#include "platform/windows/win32.h"

namespace qm::platform {

// wglGetProcAddress knows the extensions of the current context; the GL 1.1 entry points are
// exported by opengl32.dll itself (for those some drivers answer 1, 2, 3 or -1 instead of null).
void* getGLProcAddress(const char* name)
{
    if (!name) return nullptr;
    PROC p = wglGetProcAddress(name);
    const intptr_t v = reinterpret_cast<intptr_t>(p);
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) {
        static HMODULE opengl = LoadLibraryA("opengl32.dll");
        p = opengl ? GetProcAddress(opengl, name) : nullptr;
    }
    return reinterpret_cast<void*>(p);
}

} // namespace qm::platform
