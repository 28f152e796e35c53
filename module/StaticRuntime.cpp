// What the statically linked C++ runtime needs so that unloading Warden.dll leaves nothing behind:
// its pthread_once, and the release of its exception pool.
#include <windows.h>

#include <pthread.h>

#include <cerrno>

static_assert(sizeof(pthread_once_t) == sizeof(INIT_ONCE) && PTHREAD_ONCE_INIT == 0,
              "a pthread_once_t must be usable as a statically initialised INIT_ONCE");

namespace
{
BOOL CALLBACK RunInitRoutine(PINIT_ONCE, PVOID pRoutine, PVOID*)
{
    reinterpret_cast<void (*)()>(pRoutine)();
    return TRUE;
}
} // namespace

// winpthreads' own pthread_once registers the calling thread with winpthreads (an event, a duplicate
// of the thread handle and, once per copy of winpthreads, a TLS index), released only when that thread
// exits while the DLL is still loaded. libgcc calls it at load to register the DLL's unwind tables, so
// the loading thread kept all three after every FreeLibrary, and after about a thousand cycles the TLS
// indexes ran out and winpthreads aborted the process. The link routes every pthread_once call from
// outside winpthreads here (module/CMakeLists.txt, --wrap=pthread_once); InitOnceExecuteOnce keeps no
// per-thread state and owns no handle.
extern "C" int __wrap_pthread_once(pthread_once_t* pOnce, void (*pfnRoutine)())
{
    if (!pOnce || !pfnRoutine)
        return EINVAL;
    InitOnceExecuteOnce(reinterpret_cast<PINIT_ONCE>(pOnce), RunInitRoutine, reinterpret_cast<PVOID>(pfnRoutine),
                        nullptr);
    return 0;
}

// libstdc++ allocates an emergency pool for exceptions thrown when the heap is exhausted (18.5 KB
// here) when the DLL is loaded and frees it only in __freeres, which nothing calls: every
// FreeLibrary left one pool on the process heap. This object's destructor frees it; made at the
// first priority, it is destroyed after every static object of the library and of the runtime,
// so nothing can throw any more.
namespace __gnu_cxx
{
void __freeres() noexcept;
}

namespace
{
struct EmergencyPoolRelease
{
    ~EmergencyPoolRelease() { __gnu_cxx::__freeres(); }
};

EmergencyPoolRelease s_emergencyPoolRelease __attribute__((init_priority(101)));
} // namespace
