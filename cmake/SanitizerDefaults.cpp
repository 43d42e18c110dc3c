// Linked into every executable of the sanitizer build.
#include <dlfcn.h>

#include <initializer_list>

namespace
{
// Mesa's EGL and GL drivers allocate for good when they load, and SDL unloads them again
// when its last window goes, which leaves their blocks unreachable and unnamed (the module
// is gone). Pinned, the drivers stay loaded and their blocks stay reachable. This replaces
// slow unwinding on every allocation, which deadlocks inside llvmpipe's shader compiler
// (LLVM registers its frames under the unwinder's lock, then allocates). libGLdispatch keeps
// thread-local state: unloaded with the GL library, it leaves a stale dynamic-TLS entry that
// LeakSanitizer reads at exit and crashes on ("Tracer caught signal 11").
const bool kMesaDriversPinned = []
{
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0", "libGLdispatch.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    return true;
}();
} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    // A leak with SDL on its stack is the window system's: our own allocations do not pass
    // through SDL.
    // fontconfig keeps its configuration and font caches for the life of the process.
    return "leak:libSDL2-2.0.so\n"
           "leak:libfontconfig.so\n";
}
