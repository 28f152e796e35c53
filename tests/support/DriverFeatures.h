// What the driver of the current context offers, asked of it rather than assumed from llvmpipe, so
// that a test of a feature the driver lacks can skip with a message.
#pragma once

// Whole-word test against the current context's extension string.
bool DriverNames(const char* pszExtension);

// The same question on a context of its own, for a test that has none current.
bool DriverOfANewContextNames(const char* pszExtension);

// Whether the current context takes pixel pack and unpack buffer bindings: a driver may take them
// without naming ARB_pixel_buffer_object (Mesa with it taken out of its string does). Reading the
// binding raises an error only where it does not.
bool DriverTakesPixelBuffers();
