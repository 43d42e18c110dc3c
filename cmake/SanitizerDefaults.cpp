// Linked into every executable of the sanitizer build.

extern "C" const char* __asan_default_options()
{
    // The system libraries SDL loads have no frame pointers; the fast unwinder stops inside
    // them and the leak suppressions below could not see SDL on the stack.
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    // Mesa's EGL and GL drivers, loaded by SDL, allocate at load time and never free. A leak
    // with SDL on its stack is theirs: our own allocations do not pass through SDL.
    return "leak:libSDL2-2.0.so\n";
}
