// SimContext: shader and program objects of ARB_shader_objects, uniforms, attributes, geometry
// program parameters, and the argument checks of vertex arrays and instanced draws.
#include "testing/simgl/SimContext.h"
#include "testing/simgl/SimDriver.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Keeps shader and program objects in one table reached through m_pGroup, and answers calls on
// them with the errors GL defines. Source text goes from ShaderSource through CompileShader to
// LinkProgram, which gathers the declarations of the attached shaders, hands out uniform and
// attribute locations and zeroes the uniform values. Uniform then writes to the slots of the
// current program, and the getters read them back. Attachments and current use are counted, so
// that ReleaseGlsl can tell when an object flagged for deletion may go. The vertex array and draw
// calls at the end only check their arguments.
const GLenum kMaxGeometryOutputVertices = 0x8DE0;

bool IsBuiltIn(const std::string& name)
{
    // A shorter name is compared as it stands, so "gl" does not count as built-in.
    return name.compare(0, 3, "gl_") == 0;
}

// The name glGetActiveUniformARB reports: arrays as their first element, the way Mesa does.
std::string ReportedName(const GlslSource::Declaration& declaration)
{
    return declaration.name + (declaration.nSize > 1 ? "[0]" : "");
}

void CopyText(const std::string& text, GLsizei nMaxLength, GLsizei* pnLength, GLcharARB* pszOut)
{
    // nMaxLength includes the terminator, the reported length does not: "position" with nMaxLength
    // 5 gives "posi" and a length of 4. With nMaxLength 0 no text is written and the length is 0,
    // which also keeps nMaxLength - 1 from going negative.
    const GLsizei nCopied = nMaxLength > 0 ? std::min(static_cast<GLsizei>(text.size()), nMaxLength - 1) : 0;
    if (pszOut && nMaxLength > 0)
    {
        std::memcpy(pszOut, text.data(), static_cast<size_t>(nCopied));
        pszOut[nCopied] = '\0';
    }
    if (pnLength)
        *pnLength = nCopied;
}

// Locations a vertex attribute of this type takes: one per matrix column.
GLint AttributeSlots(GLenum type)
{
    return type == GL_FLOAT_MAT2_ARB ? 2 : type == GL_FLOAT_MAT3_ARB ? 3 : type == GL_FLOAT_MAT4_ARB ? 4 : 1;
}
} // namespace

// Looks up and reports in one step: when this returns null the error has been raised, and the
// caller only has to return. FindProgram and FindShader build on it and add GL_INVALID_OPERATION
// for a handle of the wrong kind.
GlslObject* SimContext::FindGlsl(GLhandleARB hObject)
{
    GlslObject* pObject = hObject ? m_pGroup->Glsl().Find(hObject) : nullptr;
    if (!pObject)
        Raise(GL_INVALID_VALUE);
    return pObject;
}

GlslObject* SimContext::FindProgram(GLhandleARB hObject)
{
    GlslObject* pObject = FindGlsl(hObject);
    if (pObject && !pObject->bProgram)
    {
        Raise(GL_INVALID_OPERATION);
        return nullptr;
    }
    return pObject;
}

GlslObject* SimContext::FindShader(GLhandleARB hObject)
{
    GlslObject* pObject = FindGlsl(hObject);
    if (pObject && pObject->bProgram)
    {
        Raise(GL_INVALID_OPERATION);
        return nullptr;
    }
    return pObject;
}

GLhandleARB SimContext::CreateShaderObject(GLenum type)
{
    // The geometry type is a valid enum only while the extension is exposed; otherwise it fails
    // like an unknown type.
    const bool bGeometry = type == GL_GEOMETRY_SHADER_EXT && HasExtension("GL_EXT_geometry_shader4");
    if (type != GL_VERTEX_SHADER_ARB && type != GL_FRAGMENT_SHADER_ARB && !bGeometry)
    {
        Raise(GL_INVALID_ENUM);
        return 0;
    }
    // Shaders and programs draw their handles from the same table, so a handle names one or the
    // other and bProgram tells which.
    const GLhandleARB hShader = m_pGroup->Glsl().Reserve(m_pConfig->ReusesNames());
    m_pGroup->Glsl().Create(hShader)->shaderType = type;
    return hShader;
}

GLhandleARB SimContext::CreateProgramObject()
{
    const GLhandleARB hProgram = m_pGroup->Glsl().Reserve(m_pConfig->ReusesNames());
    m_pGroup->Glsl().Create(hProgram)->bProgram = true;
    return hProgram;
}

void SimContext::ShaderSource(GLhandleARB hShader, GLsizei nCount, const GLcharARB** ppStrings, const GLint* pLengths)
{
    GlslObject* pShader = FindShader(hShader);
    if (!pShader)
        return;
    if (nCount < 0 || !ppStrings)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    pShader->source.clear();
    for (GLsizei i = 0; i < nCount; ++i)
    {
        // A null length array or a negative length means a terminated string; otherwise exactly
        // pLengths[i] characters are taken. The strings "ab" and "cd" with lengths 1 and -1 give
        // the source "acd".
        const bool bTerminated = !pLengths || pLengths[i] < 0;
        pShader->source.append(ppStrings[i],
                               bTerminated ? std::strlen(ppStrings[i]) : static_cast<size_t>(pLengths[i]));
    }
}

void SimContext::CompileShader(GLhandleARB hShader)
{
    GlslObject* pShader = FindShader(hShader);
    if (pShader)
        pShader->bCompiled = GlslSource::Compile(pShader->source, &pShader->infoLog);
}

void SimContext::GetObjectParameteriv(GLhandleARB hObject, GLenum pname, GLint* pValue)
{
    const GlslObject* pObject = FindGlsl(hObject);
    if (!pObject)
        return;
    // Text lengths count the terminator, so "abc" reports 4, but an empty text reports 0 and not
    // 1.
    const auto textLength = [](const std::string& text) {
        return text.empty() ? 0 : static_cast<GLint>(text.size() + 1);
    };
    // -1 means "this kind of object has no such value". Each case below sets only the variable of
    // the kind it belongs to, and the test after the switch turns a leftover -1 into an error
    // without touching *pValue. A new case must therefore not yield a negative value.
    GLint nShaderValue = -1, nProgramValue = -1;
    switch (pname)
    {
    case GL_OBJECT_TYPE_ARB:
        *pValue = pObject->bProgram ? GL_PROGRAM_OBJECT_ARB : GL_SHADER_OBJECT_ARB;
        return;
    case GL_OBJECT_SUBTYPE_ARB:
        *pValue = static_cast<GLint>(pObject->bProgram ? GL_PROGRAM_OBJECT_ARB : pObject->shaderType);
        return;
    case GL_OBJECT_DELETE_STATUS_ARB:
        *pValue = pObject->bDeletePending;
        return;
    case GL_OBJECT_INFO_LOG_LENGTH_ARB:
        *pValue = textLength(pObject->infoLog);
        return;
    case GL_OBJECT_COMPILE_STATUS_ARB:
        nShaderValue = pObject->bCompiled;
        break;
    case GL_OBJECT_SHADER_SOURCE_LENGTH_ARB:
        nShaderValue = textLength(pObject->source);
        break;
    case GL_OBJECT_LINK_STATUS_ARB:
    // Validation is not modelled separately: its status is the link status.
    case GL_OBJECT_VALIDATE_STATUS_ARB:
        nProgramValue = pObject->bLinked;
        break;
    case GL_OBJECT_ATTACHED_OBJECTS_ARB:
        nProgramValue = static_cast<GLint>(pObject->attached.size());
        break;
    case GL_OBJECT_ACTIVE_UNIFORMS_ARB:
        nProgramValue = static_cast<GLint>(pObject->uniforms.size());
        break;
    case GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB:
        nProgramValue = 0;
        // Measures the reported name, so that a buffer of this size holds whatever
        // GetActiveUniform writes. An array "lights" counts as "lights[0]", 9 characters and a
        // terminator, which makes 10.
        for (const GlslObject::Uniform& uniform : pObject->uniforms)
            nProgramValue = std::max(nProgramValue, static_cast<GLint>(ReportedName(uniform.declaration).size() + 1));
        break;
    case GL_OBJECT_ACTIVE_ATTRIBUTES_ARB:
        nProgramValue = static_cast<GLint>(pObject->attributes.size());
        break;
    case GL_OBJECT_ACTIVE_ATTRIBUTE_MAX_LENGTH_ARB:
        nProgramValue = 0;
        for (const GlslObject::Attribute& attribute : pObject->attributes)
            nProgramValue = std::max(nProgramValue, static_cast<GLint>(attribute.declaration.name.size() + 1));
        break;
    case GL_GEOMETRY_VERTICES_OUT_EXT:
        nProgramValue = pObject->nVerticesOut;
        break;
    case GL_GEOMETRY_INPUT_TYPE_EXT:
        nProgramValue = pObject->inputType;
        break;
    case GL_GEOMETRY_OUTPUT_TYPE_EXT:
        nProgramValue = pObject->outputType;
        break;
    default:
        Raise(GL_INVALID_ENUM);
        return;
    }
    const GLint nValue = pObject->bProgram ? nProgramValue : nShaderValue;
    if (nValue < 0)
        Raise(GL_INVALID_OPERATION); // a name of the other kind of object
    else
        *pValue = nValue;
}

void SimContext::GetInfoLog(GLhandleARB hObject, GLsizei nMaxLength, GLsizei* pnLength, GLcharARB* pszLog)
{
    const GlslObject* pObject = FindGlsl(hObject);
    if (!pObject)
        return;
    if (nMaxLength < 0)
        Raise(GL_INVALID_VALUE);
    else
        CopyText(pObject->infoLog, nMaxLength, pnLength, pszLog);
}

void SimContext::AttachObject(GLhandleARB hProgram, GLhandleARB hShader)
{
    GlslObject* pProgram = FindProgram(hProgram);
    // The shader is looked up only if the program was found, so a call with two bad handles raises
    // a single error.
    GlslObject* pShader = pProgram ? FindShader(hShader) : nullptr;
    if (!pShader)
        return;
    if (std::find(pProgram->attached.begin(), pProgram->attached.end(), hShader) != pProgram->attached.end())
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // The list entry and nAttachments must change together, because ReleaseGlsl trusts the count
    // to tell whether a program still holds the shader.
    pProgram->attached.push_back(hShader);
    ++pShader->nAttachments;
}

void SimContext::DetachObject(GLhandleARB hProgram, GLhandleARB hShader)
{
    GlslObject* pProgram = FindProgram(hProgram);
    GlslObject* pShader = pProgram ? FindShader(hShader) : nullptr;
    if (!pShader)
        return;
    const auto it = std::find(pProgram->attached.begin(), pProgram->attached.end(), hShader);
    if (it == pProgram->attached.end())
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    pProgram->attached.erase(it);
    --pShader->nAttachments;
    // Must follow the decrement, since ReleaseGlsl keeps an object whose count is above zero. A
    // shader already flagged for deletion can disappear here, so pShader must not be used
    // afterwards.
    ReleaseGlsl(hShader);
}

void SimContext::ReleaseGlsl(GLhandleARB hObject)
{
    // Objects flagged for deletion go once nothing holds them: a shader when no program has it
    // attached, a program when no context has it current (and it lets go of its shaders).
    GlslObject* pObject = m_pGroup->Glsl().Find(hObject);
    if (!pObject || !pObject->bDeletePending || pObject->nAttachments > 0 || pObject->nUseCount > 0)
        return;
    // The list is copied because pObject must not be used after Remove. Only programs have
    // attached objects, so the recursion below goes one level deep.
    const std::vector<GLhandleARB> attached = pObject->attached;
    m_pGroup->Glsl().Remove(hObject);
    for (GLhandleARB hShader : attached)
        if (GlslObject* pShader = m_pGroup->Glsl().Find(hShader))
        {
            --pShader->nAttachments;
            ReleaseGlsl(hShader);
        }
}

void SimContext::DeleteObject(GLhandleARB hObject)
{
    // Handle 0 has to be caught before FindGlsl, which would raise an error for it; deleting 0 is
    // silently allowed.
    if (!hObject)
        return;
    GlslObject* pObject = FindGlsl(hObject);
    if (!pObject)
        return;
    // The flag comes first because ReleaseGlsl ignores objects without it. An object still
    // attached or current stays in the table with the flag set, and the later detach or program
    // change removes it.
    pObject->bDeletePending = true;
    ReleaseGlsl(hObject);
}

void SimContext::AssignAttributes(GlslObject* pProgram, const std::vector<GlslSource::Declaration>& declarations)
{
    // Bound locations win; the others take the lowest free locations in declaration order.
    std::set<GLint> taken;
    // All bound locations are reserved before any free one is handed out. In a single pass an
    // early unbound attribute could take the location of a later bound one. With "a" unbound and
    // "b" bound to 0, "a" gets 1.
    for (const GlslSource::Declaration& declaration : declarations)
    {
        const auto itBound = pProgram->boundAttributes.find(declaration.name);
        if (itBound != pProgram->boundAttributes.end())
            for (GLint i = 0; i < AttributeSlots(declaration.type); ++i)
                taken.insert(itBound->second + i);
    }
    pProgram->attributes.clear();
    for (const GlslSource::Declaration& declaration : declarations)
    {
        const auto itBound = pProgram->boundAttributes.find(declaration.name);
        GLint nLocation = 0;
        if (itBound != pProgram->boundAttributes.end())
        {
            nLocation = itBound->second;
        }
        else
        {
            const GLint nSlots = AttributeSlots(declaration.type);
            // A matrix needs its columns in consecutive locations, so the whole run must be free.
            // With only location 1 taken, a 2x2 matrix fails at 0 and at 1 and lands on 2 and 3.
            const auto isFree = [&](GLint nFirst) {
                for (GLint i = 0; i < nSlots; ++i)
                    if (taken.count(nFirst + i))
                        return false;
                return true;
            };
            while (!isFree(nLocation))
                ++nLocation;
            for (GLint i = 0; i < nSlots; ++i)
                taken.insert(nLocation + i);
        }
        pProgram->attributes.push_back(GlslObject::Attribute{declaration, nLocation});
    }
}

void SimContext::LoadUniformDefaults(GlslObject* pProgram)
{
    pProgram->slots.clear();
    // Slots are indexed directly by location. That works because LinkProgram numbers the uniforms
    // from 0 in list order and this loop adds one slot per element in the same order. Built-ins
    // have location -1 and get no slot, so they do not shift the others.
    for (const GlslObject::Uniform& uniform : pProgram->uniforms)
        for (GLint i = 0; i < uniform.declaration.nSize && uniform.nLocation >= 0; ++i)
        {
            GlslObject::Slot slot;
            slot.type = uniform.declaration.type;
            slot.floats.fill(0.0f);
            slot.ints.fill(0);
            pProgram->slots.push_back(slot);
        }
}

void SimContext::LinkProgram(GLhandleARB hProgram)
{
    GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return;
    // Results of an earlier link are dropped even if this one fails. The bound attributes and
    // geometry parameters stay, as they are inputs to the link.
    pProgram->infoLog.clear();
    pProgram->uniforms.clear();
    pProgram->slots.clear();
    pProgram->attributes.clear();
    pProgram->bHasGeometry = false;

    std::vector<GlslSource::Declaration> uniforms, builtIns, attributes;
    for (GLhandleARB hShader : pProgram->attached)
    {
        // The result is used without a null test because ReleaseGlsl does not remove a shader
        // while nAttachments is above zero.
        const GlslObject* pShader = m_pGroup->Glsl().Find(hShader);
        if (!pShader->bCompiled)
            pProgram->infoLog += "error: shader " + std::to_string(hShader) + " is not compiled\n";
        pProgram->bHasGeometry = pProgram->bHasGeometry || pShader->shaderType == GL_GEOMETRY_SHADER_EXT;
        // The first declaration of a name wins, so a uniform declared in both the vertex and the
        // fragment shader becomes one entry with one set of locations.
        const auto addNew = [](std::vector<GlslSource::Declaration>* pList,
                               const GlslSource::Declaration& declaration) {
            for (const GlslSource::Declaration& existing : *pList)
                if (existing.name == declaration.name)
                    return;
            pList->push_back(declaration);
        };
        for (const GlslSource::Declaration& declaration : GlslSource::Uniforms(pShader->source))
            addNew(&uniforms, declaration);
        for (const GlslSource::Declaration& declaration : GlslSource::BuiltInUniforms(pShader->source))
            addNew(&builtIns, declaration);
        // Attributes are inputs of the vertex stage, so other shaders add none.
        if (pShader->shaderType == GL_VERTEX_SHADER_ARB)
            for (const GlslSource::Declaration& declaration : GlslSource::Attributes(pShader->source))
                addNew(&attributes, declaration);
    }
    // ProgramParameteri has to set the vertex count before the link; setting it later does not
    // help until the program is linked again.
    if (pProgram->bHasGeometry && pProgram->nVerticesOut == 0)
        pProgram->infoLog += "error: GL_GEOMETRY_VERTICES_OUT_EXT is 0\n";
    // The log doubles as the link result. Any text in it fails the link, so a mere warning must
    // not be added above.
    pProgram->bLinked = pProgram->infoLog.empty();
    if (!pProgram->bLinked)
        return;

    // Each element of an array takes a location of its own; built-ins have none.
    GLint nLocation = 0;
    for (const GlslSource::Declaration& declaration : uniforms)
    {
        // With a float "a", an array "b" of 3 and a float "c", the locations are 0, 1 and 4; the
        // elements of "b" take 1 to 3.
        pProgram->uniforms.push_back(GlslObject::Uniform{declaration, nLocation});
        nLocation += declaration.nSize;
    }
    for (const GlslSource::Declaration& declaration : builtIns)
        pProgram->uniforms.push_back(GlslObject::Uniform{declaration, -1});
    LoadUniformDefaults(pProgram);
    AssignAttributes(pProgram, attributes);
}

void SimContext::SetProgramInUse(GLhandleARB hProgram)
{
    const GLhandleARB hPrevious = m_currentProgram;
    if (hPrevious == hProgram)
        return;
    if (GlslObject* pProgram = hProgram ? m_pGroup->Glsl().Find(hProgram) : nullptr)
        ++pProgram->nUseCount;
    m_currentProgram = hProgram;
    // Runs after the switch, so the old program no longer counts as current here. If it was
    // deleted while in use, DeleteObject only flagged it; this decrement brings the count to zero
    // once no other context uses it, and ReleaseGlsl removes it.
    if (GlslObject* pPrevious = hPrevious ? m_pGroup->Glsl().Find(hPrevious) : nullptr)
    {
        --pPrevious->nUseCount;
        ReleaseGlsl(hPrevious);
    }
}

void SimContext::UseProgramObject(GLhandleARB hProgram)
{
    // Handle 0 skips the checks and leaves no program current.
    if (hProgram)
    {
        const GlslObject* pProgram = FindProgram(hProgram);
        if (!pProgram)
            return;
        if (!pProgram->bLinked)
        {
            Raise(GL_INVALID_OPERATION);
            return;
        }
    }
    SetProgramInUse(hProgram);
}

GLhandleARB SimContext::GetHandle(GLenum pname)
{
    if (pname != GL_PROGRAM_OBJECT_ARB)
    {
        Raise(GL_INVALID_ENUM);
        return 0;
    }
    return m_currentProgram;
}

void SimContext::ProgramParameteri(GLhandleARB hProgram, GLenum pname, GLint nValue)
{
    GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return;
    // A bad value gives GL_INVALID_VALUE and leaves the earlier setting in place, while an unknown
    // pname returns early with GL_INVALID_ENUM.
    bool bValid = false;
    switch (pname)
    {
    case GL_GEOMETRY_VERTICES_OUT_EXT:
        // Zero is accepted here, but a program with a geometry shader then fails to link.
        bValid = nValue >= 0 && nValue <= m_pConfig->Limit(kMaxGeometryOutputVertices);
        if (bValid)
            pProgram->nVerticesOut = nValue;
        break;
    case GL_GEOMETRY_INPUT_TYPE_EXT:
        bValid = nValue == GL_POINTS || nValue == GL_LINES || nValue == GL_LINES_ADJACENCY_EXT ||
                 nValue == GL_TRIANGLES || nValue == GL_TRIANGLES_ADJACENCY_EXT;
        if (bValid)
            pProgram->inputType = nValue;
        break;
    case GL_GEOMETRY_OUTPUT_TYPE_EXT:
        bValid = nValue == GL_POINTS || nValue == GL_LINE_STRIP || nValue == GL_TRIANGLE_STRIP;
        if (bValid)
            pProgram->outputType = nValue;
        break;
    default:
        Raise(GL_INVALID_ENUM);
        return;
    }
    if (!bValid)
        Raise(GL_INVALID_VALUE);
}

void SimContext::GetActiveUniform(GLhandleARB hProgram, GLuint nIndex, GLsizei nMaxLength, GLsizei* pnLength,
                                  GLint* pnSize, GLenum* pType, GLcharARB* pszName)
{
    const GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return;
    // nIndex counts list entries, not locations. With "a", an array "b" of 3 and "c", index 2 is
    // "c", whose location is 4. Built-ins come last in the list.
    if (nIndex >= pProgram->uniforms.size() || nMaxLength < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GlslSource::Declaration& declaration = pProgram->uniforms[nIndex].declaration;
    CopyText(ReportedName(declaration), nMaxLength, pnLength, pszName);
    if (pnSize)
        *pnSize = declaration.nSize;
    if (pType)
        *pType = declaration.type;
}

GLint SimContext::GetUniformLocation(GLhandleARB hProgram, const GLcharARB* pszName)
{
    const GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return -1;
    if (!pProgram->bLinked)
    {
        Raise(GL_INVALID_OPERATION);
        return -1;
    }
    // Built-ins are listed as active uniforms but have no location, so asking for one gives -1
    // without an error.
    if (!pszName || IsBuiltIn(pszName))
        return -1;
    // "name" and "name[i]" both address array elements.
    std::string name = pszName;
    GLint nElement = 0;
    // For "b[2]", with "b" at location 1 and 3 elements, nElement becomes 2, the name is cut to
    // "b" and the result is 3. "b[3]" is past the end and gives -1. A plain "b" means element 0.
    const size_t nBracket = name.find('[');
    if (nBracket != std::string::npos)
    {
        if (name.back() != ']')
            return -1;
        nElement = std::atoi(name.c_str() + nBracket + 1);
        name.resize(nBracket);
    }
    for (const GlslObject::Uniform& uniform : pProgram->uniforms)
        if (uniform.declaration.name == name)
            return nElement < uniform.declaration.nSize && uniform.nLocation >= 0 ? uniform.nLocation + nElement : -1;
    return -1;
}

const GlslObject::Uniform* SimContext::UniformAt(const GlslObject& program, GLint nLocation) const
{
    // A location inside an array finds the whole array's entry, so callers work out the element
    // from the difference to nLocation.
    for (const GlslObject::Uniform& uniform : program.uniforms)
        if (uniform.nLocation >= 0 && nLocation >= uniform.nLocation &&
            nLocation < uniform.nLocation + uniform.declaration.nSize)
            return &uniform;
    return nullptr;
}

// The values come from pFloats, or from pInts when pFloats is null. All checks finish before the
// first write, so a rejected call leaves every slot as it was.
void SimContext::Uniform(GLint nLocation, GLsizei nCount, GLint nComponents, const GLfloat* pFloats, const GLint* pInts,
                         bool bMatrix, GLboolean bTranspose)
{
    GlslObject* pProgram = m_currentProgram ? m_pGroup->Glsl().Find(m_currentProgram) : nullptr;
    if (!pProgram)
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Location -1 is ignored silently, so the answer of GetUniformLocation for an unknown name can
    // be passed straight in. The test for a current program comes first and still raises its
    // error.
    if (nLocation == -1)
        return;
    if (nCount < 0)
    {
        Raise(GL_INVALID_VALUE);
        return;
    }
    const GlslObject::Uniform* pUniform = UniformAt(*pProgram, nLocation);
    const GLenum type = pUniform ? pUniform->declaration.type : 0;
    // Float forms set float and bool uniforms, integer forms integer, bool and sampler uniforms,
    // matrix forms only matrices; the component count must match, and only arrays take more.
    const bool bKind =
        bMatrix   ? GlslSource::IsMatrixType(type)
        : pFloats ? (GlslSource::IsFloatType(type) && !GlslSource::IsMatrixType(type)) || GlslSource::IsBoolType(type)
                  : !GlslSource::IsFloatType(type);
    // The null test must stay in front: without a uniform, type is 0 and bKind says nothing, and
    // the last condition reads through pUniform.
    if (!pUniform || !bKind || GlslSource::Components(type) != nComponents ||
        (nCount > 1 && pUniform->declaration.nSize == 1))
    {
        Raise(GL_INVALID_OPERATION);
        return;
    }
    // Sampler values are texture unit numbers and must lie below TextureUnitCount(). All nCount
    // values are checked, even those past the end of the array that are not stored below.
    if (GlslSource::IsSamplerType(type))
        for (GLsizei i = 0; i < nCount; ++i)
            if (pInts[i] < 0 || pInts[i] >= m_pConfig->TextureUnitCount())
            {
                Raise(GL_INVALID_VALUE);
                return;
            }
    // Cuts the count at the end of the array, so that a long call does not run into the slots of
    // the next uniform. For an array at location 1 with 3 elements, writing 5 from location 2
    // stores 1 + 3 - 2 = 2.
    const GLsizei nElements = std::min(nCount, pUniform->nLocation + pUniform->declaration.nSize - nLocation);
    // The matrix order follows from the component count. For other types the value is not used.
    const GLint nOrder = nComponents == 16 ? 4 : nComponents == 9 ? 3 : 2;
    for (GLsizei e = 0; e < nElements; ++e)
    {
        GlslObject::Slot& slot = pProgram->slots[static_cast<size_t>(nLocation + e)];
        // Slots hold matrices column by column. For a transposed 3x3 matrix, c = 1 is the second
        // row of the first column and reads source element (1 % 3) * 3 + 1 / 3 = 3, the start of
        // the second row.
        for (GLint c = 0; c < nComponents; ++c)
        {
            // A transposed matrix arrives row by row.
            const GLint nSource = e * nComponents + (bMatrix && bTranspose ? (c % nOrder) * nOrder + c / nOrder : c);
            const GLfloat fValue = pFloats ? pFloats[nSource] : static_cast<GLfloat>(pInts[nSource]);
            const GLint nValue = pFloats ? static_cast<GLint>(fValue) : pInts[nSource];
            // Each value is stored as float and as integer, so both getters can read the slot
            // whichever form wrote it. Bools are reduced to 0 or 1 from the float value: 0.5
            // becomes 1, where a plain cast to integer would give 0.
            const bool bBool = GlslSource::IsBoolType(type);
            slot.floats[c] = bBool ? (fValue != 0.0f ? 1.0f : 0.0f) : fValue;
            slot.ints[c] = bBool ? (fValue != 0.0f ? 1 : 0) : nValue;
        }
    }
}

const GlslObject::Slot* SimContext::UniformSlot(GLhandleARB hProgram, GLint nLocation)
{
    const GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return nullptr;
    // Unlike Uniform, reading does not ignore location -1: UniformAt finds nothing for it and the
    // call fails. Once UniformAt succeeds, the location is also a valid slot index.
    if (!pProgram->bLinked || !UniformAt(*pProgram, nLocation))
    {
        Raise(GL_INVALID_OPERATION);
        return nullptr;
    }
    return &pProgram->slots[static_cast<size_t>(nLocation)];
}

void SimContext::GetUniformfv(GLhandleARB hProgram, GLint nLocation, GLfloat* pValues)
{
    const GlslObject::Slot* pSlot = UniformSlot(hProgram, nLocation);
    const bool bFloats = pSlot && (GlslSource::IsFloatType(pSlot->type) || GlslSource::IsBoolType(pSlot->type));
    // A null slot ends the loop before its first pass, so pValues stays untouched after an error.
    for (GLint c = 0; pSlot && c < GlslSource::Components(pSlot->type); ++c)
        pValues[c] = bFloats ? pSlot->floats[c] : static_cast<GLfloat>(pSlot->ints[c]);
}

void SimContext::GetUniformiv(GLhandleARB hProgram, GLint nLocation, GLint* pValues)
{
    const GlslObject::Slot* pSlot = UniformSlot(hProgram, nLocation);
    const bool bFloats = pSlot && GlslSource::IsFloatType(pSlot->type);
    // Float values are cut toward zero: 2.7 reads as 2 and -2.7 as -2.
    for (GLint c = 0; pSlot && c < GlslSource::Components(pSlot->type); ++c)
        pValues[c] = bFloats ? static_cast<GLint>(pSlot->floats[c]) : pSlot->ints[c];
}

GLint SimContext::GetAttribLocation(GLhandleARB hProgram, const GLcharARB* pszName)
{
    const GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram)
        return -1;
    if (!pProgram->bLinked)
    {
        Raise(GL_INVALID_OPERATION);
        return -1;
    }
    if (!pszName || IsBuiltIn(pszName))
        return -1;
    // For a matrix this is the location of its first column; the other columns follow directly.
    for (const GlslObject::Attribute& attribute : pProgram->attributes)
        if (attribute.declaration.name == pszName)
            return attribute.nLocation;
    return -1;
}

void SimContext::BindAttribLocation(GLhandleARB hProgram, GLuint nIndex, const GLcharARB* pszName)
{
    // The binding is only recorded here. AssignAttributes applies it at the next link, and until
    // then GetAttribLocation keeps its old answers. The name need not occur in any shader, and
    // binding it again replaces the index.
    GlslObject* pProgram = FindProgram(hProgram);
    if (!pProgram || !pszName)
        return;
    if (nIndex >= static_cast<GLuint>(m_pConfig->Limit(GL_MAX_VERTEX_ATTRIBS_ARB)))
        Raise(GL_INVALID_VALUE);
    else if (IsBuiltIn(pszName))
        Raise(GL_INVALID_OPERATION);
    else
        pProgram->boundAttributes[pszName] = static_cast<GLint>(nIndex);
}

void SimContext::DeletePrograms(GLsizei n, const GLuint* pNames)
{
    // Assembly programs of ARB_vertex_program are not modelled: there is nothing to delete.
    (void)pNames;
    if (n < 0)
        Raise(GL_INVALID_VALUE);
}

void SimContext::GetProgramiv(GLenum target, GLenum pname, GLint* pValue)
{
    if (target != GL_VERTEX_PROGRAM_ARB && target != GL_FRAGMENT_PROGRAM_ARB)
    {
        Raise(GL_INVALID_ENUM);
        return;
    }
    // With no assembly programs, nothing is ever bound and the length is 0. The attribute limit
    // comes from the configuration, so it agrees with the one BindAttribLocation checks; the other
    // limits are fixed.
    switch (pname)
    {
    case GL_PROGRAM_BINDING_ARB:
    case GL_PROGRAM_LENGTH_ARB:
        *pValue = 0;
        break;
    case GL_MAX_PROGRAM_INSTRUCTIONS_ARB:
    case GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB:
        *pValue = 16384;
        break;
    case GL_MAX_PROGRAM_TEMPORARIES_ARB:
    case GL_MAX_PROGRAM_PARAMETERS_ARB:
    case GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB:
    case GL_MAX_PROGRAM_ENV_PARAMETERS_ARB:
        *pValue = 256;
        break;
    case GL_MAX_PROGRAM_ATTRIBS_ARB:
        *pValue = m_pConfig->Limit(GL_MAX_VERTEX_ATTRIBS_ARB);
        break;
    default:
        Raise(GL_INVALID_ENUM);
    }
}

void SimContext::VertexAttribPointer(GLuint nIndex, GLint nSize, GLenum type, GLsizei nStride)
{
    const bool bType = type == GL_BYTE || type == GL_UNSIGNED_BYTE || type == GL_SHORT || type == GL_UNSIGNED_SHORT ||
                       type == GL_INT || type == GL_UNSIGNED_INT || type == GL_FLOAT || type == GL_DOUBLE ||
                       type == GL_HALF_FLOAT_ARB;
    // The order decides which error is raised: a bad index, size or stride is reported ahead of a
    // bad type. Nothing is stored for later draws.
    if (nIndex >= static_cast<GLuint>(m_pConfig->Limit(GL_MAX_VERTEX_ATTRIBS_ARB)) || nSize < 1 || nSize > 4 ||
        nStride < 0)
        Raise(GL_INVALID_VALUE);
    else if (!bType)
        Raise(GL_INVALID_ENUM);
}

void SimContext::EnableVertexAttribArray(GLuint nIndex)
{
    if (nIndex >= static_cast<GLuint>(m_pConfig->Limit(GL_MAX_VERTEX_ATTRIBS_ARB)))
        Raise(GL_INVALID_VALUE);
}

void SimContext::DrawInstanced(GLenum mode, GLsizei nCount, GLenum indexType, GLsizei nInstances)
{
    // The adjacency modes follow GL_POLYGON without a gap, from 0x000A to 0x000D, so a range test
    // covers them. Without the extension they fail like any unknown mode.
    const bool bAdjacency = mode >= GL_LINES_ADJACENCY_EXT && mode <= GL_TRIANGLE_STRIP_ADJACENCY_EXT &&
                            HasExtension("GL_EXT_geometry_shader4");
    // Zero passes next to the three GL index types, for draws that have no index type.
    const bool bIndexType = indexType == 0 || indexType == GL_UNSIGNED_BYTE || indexType == GL_UNSIGNED_SHORT ||
                            indexType == GL_UNSIGNED_INT;
    // Enums are checked first, then counts, then the draw framebuffer, so an incomplete
    // framebuffer is reported only for arguments that are otherwise valid. A count of zero is
    // allowed.
    if ((mode > GL_POLYGON && !bAdjacency) || !bIndexType)
        Raise(GL_INVALID_ENUM);
    else if (nCount < 0 || nInstances < 0)
        Raise(GL_INVALID_VALUE);
    else if (FramebufferStatus(m_drawFramebuffer) != GL_FRAMEBUFFER_COMPLETE_EXT)
        Raise(GL_INVALID_FRAMEBUFFER_OPERATION_EXT);
}
