// QueryInterface over an object's table of interface IDs. Every interface of an object sits in one
// single-inheritance chain, so each answered ID hands out the object itself.
#pragma once

#include <unknwn.h>

#include <cstddef>

// Tests IUnknown's ID first, then pIds in order; on a match stores pObject, adds a reference and
// returns S_OK, otherwise stores null and returns E_NOINTERFACE. A null out-pointer gives E_POINTER.
HRESULT QueryInterfaceByTable(IUnknown* pObject, REFIID riid, void** ppv, const IID* const* pIds, size_t nIds);

template <size_t N>
HRESULT QueryInterfaceByTable(IUnknown* pObject, REFIID riid, void** ppv, const IID* const (&ids)[N])
{
    return QueryInterfaceByTable(pObject, riid, ppv, ids, N);
}
