// Reading the host's GL state for the host-state tests.
#include "support/HostStateSnapshot.h"

namespace
{
// Reads the current GL state into a map of named number lists and works out from such a map the
// one expected after a save. ReadHostState fills the map through the two glGet helpers and gives
// each name a prefix. KnownStateAfterSave then picks the new value by that prefix alone, so a
// value filed under the wrong prefix gets the wrong expectation. Integers, enums and matrix
// elements are held as double, which lets a single map type carry them.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<double> Integers(GLenum name, int nCount = 1)
{
    // Room for four because GL writes as many values as the name has, whatever nCount says:
    // GL_VIEWPORT fills all four. nCount picks how many leading values are returned and must not
    // exceed 4.
    GLint anValues[4] = {};
    glGetIntegerv(name, anValues);
    return std::vector<double>(anValues, anValues + nCount);
}

std::vector<double> Matrix(GLenum name)
{
    GLfloat afValues[16] = {};
    glGetFloatv(name, afValues);
    return std::vector<double>(afValues, afValues + 16);
}

bool StartsWith(const std::string& text, const char* pszPrefix)
{
    // With a text shorter than the prefix, compare looks at what there is and reports a
    // difference, so the answer is false and nothing is read past the end.
    return text.compare(0, std::char_traits<char>::length(pszPrefix), pszPrefix) == 0;
}
} // namespace

GLStateValues ReadHostState(const GLContextHolder& holder)
{
    GLStateValues state;
    // Read before the loop, which moves the active unit; the same value is put back after it.
    const GLint nActive = static_cast<GLint>(Integers(GL_ACTIVE_TEXTURE)[0]);
    const int nCoords = static_cast<int>(Integers(GL_MAX_TEXTURE_COORDS)[0]);
    state["binding: active texture"] = {static_cast<double>(nActive)};
    for (int nStage = 0; nStage < holder.GetMaxTextureStageCount(); ++nStage)
    {
        const std::string unit = " unit " + std::to_string(nStage);
        holder.glActiveTextureARB(GL_TEXTURE0 + nStage);
        state["binding: texture" + unit] = Integers(GL_TEXTURE_BINDING_2D);
        // Units from GL_MAX_TEXTURE_COORDS upward have no texture matrix stack, and asking for one
        // is a GL error. With 16 stages and 8 coordinate sets, units 0 to 7 get three entries and
        // units 8 to 15 only the binding.
        if (nStage < nCoords)
        {
            state["depth: texture" + unit] = Integers(GL_TEXTURE_STACK_DEPTH);
            state["matrix: texture" + unit] = Matrix(GL_TEXTURE_MATRIX);
        }
    }
    holder.glActiveTextureARB(nActive);

    state["binding: draw framebuffer"] = Integers(GL_DRAW_FRAMEBUFFER_BINDING);
    // The separate read binding can be queried only where framebuffer blit is supported. Without
    // it the name is left out of the map, not stored as 0.
    if (holder.m_bFramebufferBlit)
        state["binding: read framebuffer"] = Integers(GL_READ_FRAMEBUFFER_BINDING);
    state["binding: program"] = Integers(GL_CURRENT_PROGRAM);
    state["binding: array buffer"] = Integers(GL_ARRAY_BUFFER_BINDING);
    state["binding: element array buffer"] = Integers(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    if (holder.m_bPixelBufferObject)
    {
        state["binding: pixel pack buffer"] = Integers(GL_PIXEL_PACK_BUFFER_BINDING);
        state["binding: pixel unpack buffer"] = Integers(GL_PIXEL_UNPACK_BUFFER_BINDING);
    }

    state["depth: attributes"] = Integers(GL_ATTRIB_STACK_DEPTH);
    state["depth: modelview"] = Integers(GL_MODELVIEW_STACK_DEPTH);
    state["depth: projection"] = Integers(GL_PROJECTION_STACK_DEPTH);
    state["matrix: modelview"] = Matrix(GL_MODELVIEW_MATRIX);
    state["matrix: projection"] = Matrix(GL_PROJECTION_MATRIX);

    state["kept: matrix mode"] = Integers(GL_MATRIX_MODE);
    state["kept: blend enabled"] = {static_cast<double>(glIsEnabled(GL_BLEND))};
    state["kept: viewport"] = Integers(GL_VIEWPORT, 4);
    const struct
    {
        const char* pszName;
        GLenum name;
    } pixelStore[] = {
        {"pack alignment", GL_PACK_ALIGNMENT},       {"pack row length", GL_PACK_ROW_LENGTH},
        {"pack skip rows", GL_PACK_SKIP_ROWS},       {"pack skip pixels", GL_PACK_SKIP_PIXELS},
        {"pack swap bytes", GL_PACK_SWAP_BYTES},     {"pack lsb first", GL_PACK_LSB_FIRST},
        {"unpack alignment", GL_UNPACK_ALIGNMENT},   {"unpack row length", GL_UNPACK_ROW_LENGTH},
        {"unpack skip rows", GL_UNPACK_SKIP_ROWS},   {"unpack skip pixels", GL_UNPACK_SKIP_PIXELS},
        {"unpack swap bytes", GL_UNPACK_SWAP_BYTES}, {"unpack lsb first", GL_UNPACK_LSB_FIRST},
    };
    for (const auto& entry : pixelStore)
        state[std::string("pixel store: ") + entry.pszName] = Integers(entry.name);
    return state;
}

GLStateValues KnownStateAfterSave(const GLStateValues& host)
{
    // Working on a copy keeps the set of names equal to the host's, so entries left out for a
    // missing capability are absent here too.
    GLStateValues known = host;
    for (auto& entry : known)
    {
        // For example, a binding {7} becomes {0}, a depth {1} becomes {2}, and an unpack alignment
        // {1} becomes {4}. "kept: " names match no branch and stay as copied.
        if (StartsWith(entry.first, "binding: "))
            entry.second = {0};
        else if (StartsWith(entry.first, "depth: "))
            entry.second[0] += 1;
        else if (StartsWith(entry.first, "matrix: "))
            entry.second = kIdentity;
        // GL's defaults: alignment 4, nothing else set.
        else if (StartsWith(entry.first, "pixel store: "))
            entry.second = {entry.first.find("alignment") != std::string::npos ? 4.0 : 0.0};
    }
    // Has to follow the loop, which has just set this entry to 0 with the other bindings; the
    // active unit is an enum, so its default is GL_TEXTURE0.
    known["binding: active texture"] = {GL_TEXTURE0};
    return known;
}
