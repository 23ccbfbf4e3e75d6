// Declared before the system's GL headers so that they bring in no window-system header: Windows's
// GL/gl.h pulls in all of <windows.h> unless the calling convention and import marks it needs are
// known. The definitions are the ones <windows.h> makes itself, so either order of inclusion works.
#pragma once
#ifdef _WIN32
#ifndef WINAPI
#define WINAPI __stdcall
#endif
#ifndef APIENTRY
#define APIENTRY WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef DECLSPEC_IMPORT
#define DECLSPEC_IMPORT __declspec (dllimport)
#endif
#ifndef WINGDIAPI
#define WINGDIAPI DECLSPEC_IMPORT
#endif
#endif
