// The pack state a context's record holds, and GL's initial one.
#include "Common/OpenGLHelpers/holder/PixelStoreRecord.h"

#include <algorithm>

namespace
{
const PixelStoreRecord::Values kDefaults = {4, 0, 0, 0, GL_FALSE, GL_FALSE};
} // namespace

void PixelStoreRecord::Know(const Values& anValues)
{
    std::copy(anValues, anValues + kParameters, m_anValues);
    m_bKnown = true;
}

void PixelStoreRecord::KnowDefaults()
{
    Know(kDefaults);
}
