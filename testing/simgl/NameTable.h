// GL names of one kind of object in one namespace. A name is reserved by glGen* and gets its
// object when first bound (glIsTexture is false in between, as in GL). By default names are never
// handed out twice, so a stale name held by the code under test cannot silently find a newer object;
// a test may ask for the lowest free name instead, as many drivers hand out a deleted name again.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <map>
#include <memory>

template <typename T> class NameTable
{
public:
    GLuint Reserve(bool bReuseFreed)
    {
        GLuint nName = bReuseFreed ? LowestFree() : m_nNext;
        if (nName >= m_nNext)
            m_nNext = nName + 1;
        m_entries[nName];
        return nName;
    }

    bool IsName(GLuint nName) const { return m_entries.count(nName) != 0; }

    // The object of a name, null when the name is unused or has no object yet.
    T* Find(GLuint nName) const
    {
        const auto it = m_entries.find(nName);
        return it == m_entries.end() ? nullptr : it->second.get();
    }

    // The object of a name, made (and the name taken) when there is none yet.
    T* Create(GLuint nName)
    {
        std::unique_ptr<T>& pEntry = m_entries[nName];
        if (!pEntry)
            pEntry.reset(new T());
        if (nName >= m_nNext)
            m_nNext = nName + 1;
        return pEntry.get();
    }

    bool Remove(GLuint nName) { return m_entries.erase(nName) != 0; }

    int Count() const { return static_cast<int>(m_entries.size()); }

    template <typename F> void ForEach(F visit) const
    {
        for (const auto& entry : m_entries)
            if (entry.second)
                visit(entry.first, *entry.second);
    }

private:
    GLuint LowestFree() const
    {
        GLuint nName = 1;
        for (auto it = m_entries.begin(); it != m_entries.end() && it->first == nName; ++it)
            ++nName;
        return nName;
    }

    std::map<GLuint, std::unique_ptr<T>> m_entries;
    GLuint m_nNext = 1;
};
