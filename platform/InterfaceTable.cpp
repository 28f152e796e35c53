// QueryInterface over a table of interface IDs.
#include "platform/InterfaceTable.h"

#include <cstring>

namespace
{
bool SameId(REFIID a, const IID& b)
{
    return std::memcmp(&a, &b, sizeof(IID)) == 0;
}

bool Answers(REFIID riid, const IID* const* pIds, size_t nIds)
{
    // COM requires an object to answer IUnknown, so it is accepted even when the table leaves it
    // out.
    if (SameId(riid, IID_IUnknown))
        return true;
    for (size_t i = 0; i < nIds; ++i)
        if (SameId(riid, *pIds[i]))
            return true;
    return false;
}
} // namespace

HRESULT QueryInterfaceByTable(IUnknown* pObject, REFIID riid, void** ppv, const IID* const* pIds, size_t nIds)
{
    if (!ppv)
        return E_POINTER;
    if (!Answers(riid, pIds, nIds))
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    *ppv = pObject;
    // The added reference belongs to the caller, who must release it; a refused request adds none.
    pObject->AddRef();
    return S_OK;
}
