// Questions to the current context's driver.
#include "support/DriverFeatures.h"

#include "support/GLTestWindow.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <sstream>
#include <string>

bool DriverNames(const char* pszExtension)
{
    // Without a current context the string is null, which reads as no extensions. Comparing whole
    // words keeps GL_EXT_texture from matching GL_EXT_texture3D.
    const char* pszAll = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::istringstream words(pszAll ? pszAll : "");
    std::string word;
    while (words >> word)
        if (word == pszExtension)
            return true;
    return false;
}

bool DriverOfANewContextNames(const char* pszExtension)
{
    GLTestWindow window;
    return window.Create() && window.MakeCurrentContext() && DriverNames(pszExtension);
}

bool DriverTakesPixelBuffers()
{
    // Errors left by earlier calls are drained first, so the last test reports on the binding
    // query alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLint nBound = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &nBound);
    return glGetError() == GL_NO_ERROR;
}
