// ClosedInterface: the IUnknown part shared by the objects the resource manager hands out without an
// interface ID of their own (the context holder, GLShader, GLQueryObject).
#pragma once

#include <unknwn.h>

// Sits between the interface and the implementation in the one inheritance chain, so the object's
// table stays the interface's. QueryInterface refuses every ID, the IUnknown one included, and leaves
// the out-pointer untouched; references are not counted because the resource manager owns the object.
template <class Interface>
class ClosedInterface : public Interface
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) noexcept override { return E_FAIL; }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 1; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }
};
