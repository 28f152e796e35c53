// IResourceWardenExternalContext: IResourceWarden3 with borrowed host contexts. The manager counts
// the uses of a host context, makes it current for the plug-in, saves and restores the host's GL
// state around each use and, when the last use ends, deletes what was made on it. It never deletes
// the host's context.
//
// Every operation after IUnknown's three is STDMETHODCALLTYPE (__stdcall), as COM; bool is C++ bool
// (one byte). Expected order: StartUsingExternalContext once, any number of GetExternalContext /
// ReleaseExternalContext pairs, FinishUsingExternalContext.
#pragma once

#include "WardenContract.h"
#ifdef __cplusplus

#include "IResourceWarden3.h"

#pragma pack(push, 4)

WARDEN_INTERFACE_ID(IResourceWardenExternalContext, "42257145-9A06-4C14-8A42-37777C7BE571",
                    0x42257145, 0x9A06, 0x4C14, 0x8A, 0x42, 0x37, 0x77, 0x7C, 0x7B, 0xE5, 0x71);

struct IResourceWardenExternalContext : public IResourceWarden3
{
    // Slot 20: registers the host context or adds a use; true when it is registered and usable.
    virtual bool STDMETHODCALLTYPE StartUsingExternalContext(GLContext context) = 0;

    // Slot 21: drops a use; the last one deletes the cached objects made on the context. False when
    // the context is not registered.
    virtual bool STDMETHODCALLTYPE FinishUsingExternalContext(GLContext context) = 0;

    // Slot 22: makes the host context current on the calling thread, saving the host's state, and
    // hands out its holder; null on failure.
    virtual IGLContext* STDMETHODCALLTYPE GetExternalContext(GLContext context) = 0;

    // Slot 23: undoes GetExternalContext: restores the host's state and what was current before.
    virtual void STDMETHODCALLTYPE ReleaseExternalContext(IGLContext* pContext) = 0;

    // Slots 24-25: a lock per host context, for work other threads must not interleave with.
    virtual void STDMETHODCALLTYPE LockExternalContext(GLContext context) = 0;
    virtual void STDMETHODCALLTYPE UnlockExternalContext(GLContext context) = 0;
};

#pragma pack(pop)

#endif // __cplusplus
