#include "platform/shared_library.h"
#include "platform/windows/win32.h"

namespace qm::platform {

SharedLibrary::~SharedLibrary()
{
    unload();
}

bool SharedLibrary::load(const char* path)
{
    unload();
    if (!path || !*path) return false;
    // The library's own dependencies are looked for beside it first; no error box on failure.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    handle_ = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(previous);
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) const
{
    if (!handle_ || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void SharedLibrary::unload()
{
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

} // namespace qm::platform
