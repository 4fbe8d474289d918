#include "docfonts/StlContainer.h"

#include <cstring>
#include <iterator>

namespace nsHWP {

// ---- StlObject ----

StlObject::~StlObject()
{
    delete[] m_pKey;
}

char* StlObject::m_fnCreateCopy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

void StlObject::m_fnSetKey(const char* text)
{
    char* copy = m_fnCreateCopy(text);
    delete[] m_pKey;
    m_pKey = copy;
}

// ---- StlList ----

StlList::~StlList()
{
    m_fnClear();
}

bool StlList::m_fnPushBack(StlObject* object, bool unique)
{
    if (!object)
        return false;
    if (unique && m_fnFindNode(object)) {
        delete object;
        return false;
    }
    m_list.push_back(object);
    ++m_nCount;
    m_fnForgetCursor();
    return true;
}

bool StlList::m_fnPushFront(StlObject* object, bool unique)
{
    if (!object)
        return false;
    if (unique && m_fnFindNode(object)) {
        delete object;
        return false;
    }
    m_list.push_front(object);
    ++m_nCount;
    m_fnForgetCursor();
    return true;
}

bool StlList::m_fnInsertIndex(StlObject* object, unsigned n, bool unique)
{
    if (!object)
        return false;
    if (n >= m_nCount)
        return m_fnPushBack(object, unique);
    auto it = m_list.begin();
    std::advance(it, n);
    m_list.insert(it, object);
    ++m_nCount;
    m_fnForgetCursor();
    return true;
}

StlObject* StlList::m_fnFindNode(const StlObject* object)
{
    if (!object)
        return nullptr;
    if (object->m_fnGetID() != 0)
        return m_fnFindNode(object->m_fnGetID());
    if (object->m_fnGetKey())
        return m_fnFindNode(object->m_fnGetKey());
    return nullptr;
}

StlObject* StlList::m_fnFindNode(uint32_t id)
{
    for (StlObject* o : m_list)
        if (o->m_fnGetID() == id)
            return o;
    return nullptr;
}

StlObject* StlList::m_fnFindNode(const char* key)
{
    if (!key)
        return nullptr;
    for (StlObject* o : m_list)
        if (o->m_fnGetKey() && std::strcmp(o->m_fnGetKey(), key) == 0)
            return o;
    return nullptr;
}

StlObject* StlList::m_fnGetIndex(unsigned n)
{
    if (n >= m_nCount)
        return nullptr;
    if (m_nCursor == kNoCursor || n < m_nCursor) {
        m_nCursor = 0;
        m_itCursor = m_list.begin();
    }
    while (m_nCursor < n) {
        ++m_itCursor;
        ++m_nCursor;
    }
    return *m_itCursor;
}

StlObject* StlList::m_fnGetNext(Iterator& it)
{
    if (it.m_nStep == 0)
        it.m_itList = m_list.begin();
    else if (it.m_itList != m_list.end())
        ++it.m_itList;
    ++it.m_nStep;
    return it.m_itList == m_list.end() ? nullptr : *it.m_itList;
}

StlObject* StlList::m_fnNext(StlObjectList::iterator& it)
{
    if (it == m_list.end())
        return nullptr;
    StlObject* o = *it;
    ++it;
    return o;
}

bool StlList::m_fnDelHead()
{
    if (m_list.empty())
        return false;
    delete m_list.front();
    m_list.pop_front();
    --m_nCount;
    m_fnForgetCursor();
    return true;
}

bool StlList::m_fnDelTail()
{
    if (m_list.empty())
        return false;
    delete m_list.back();
    m_list.pop_back();
    --m_nCount;
    m_fnForgetCursor();
    return true;
}

bool StlList::m_fnDelNode(uint32_t id)
{
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if ((*it)->m_fnGetID() == id) {
            delete *it;
            m_list.erase(it);
            --m_nCount;
            m_fnForgetCursor();
            return true;
        }
    }
    return false;
}

bool StlList::m_fnDelNode(const char* key)
{
    if (!key)
        return false;
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if ((*it)->m_fnGetKey() && std::strcmp((*it)->m_fnGetKey(), key) == 0) {
            delete *it;
            m_list.erase(it);
            --m_nCount;
            m_fnForgetCursor();
            return true;
        }
    }
    return false;
}

void StlList::m_fnSort(StlCompare compare)
{
    if (!compare)
        return;
    m_list.sort([compare](const StlObject* a, const StlObject* b) { return compare(a, b); });
    m_fnForgetCursor();
}

void StlList::m_fnReverse()
{
    if (m_nCount >= 2) {
        m_list.reverse();
        m_fnForgetCursor();
    }
}

void StlList::m_fnClear()
{
    for (StlObject* o : m_list)
        delete o;
    m_list.clear();
    m_nCount = 0;
    m_fnForgetCursor();
}

// ---- StlMap ----

StlMap::~StlMap()
{
    m_fnClear();
}

bool StlMap::m_fnSetMap(uint32_t id, StlObject* object)
{
    if (!object)
        return false;
    if (!m_mapInt.emplace(id, object).second) {
        delete object;
        return false;
    }
    m_nCursorI = kNoCursor;
    return true;
}

bool StlMap::m_fnSetMap(const char* key, StlObject* object)
{
    if (!object)
        return false;
    if (!key || !m_mapStr.emplace(std::string(key), object).second) {
        delete object;
        return false;
    }
    m_nCursorS = kNoCursor;
    return true;
}

StlObject* StlMap::m_fnFindMap(uint32_t id)
{
    auto it = m_mapInt.find(id);
    return it == m_mapInt.end() ? nullptr : it->second;
}

StlObject* StlMap::m_fnFindMap(const char* key)
{
    if (!key)
        return nullptr;
    auto it = m_mapStr.find(std::string(key));
    return it == m_mapStr.end() ? nullptr : it->second;
}

bool StlMap::m_fnDelMap(uint32_t id)
{
    auto it = m_mapInt.find(id);
    if (it == m_mapInt.end())
        return false;
    delete it->second;
    m_mapInt.erase(it);
    m_nCursorI = kNoCursor;
    return true;
}

bool StlMap::m_fnDelMap(const char* key)
{
    if (!key)
        return false;
    auto it = m_mapStr.find(std::string(key));
    if (it == m_mapStr.end())
        return false;
    delete it->second;
    m_mapStr.erase(it);
    m_nCursorS = kNoCursor;
    return true;
}

StlObject* StlMap::m_fnGetNextI(Iterator& it)
{
    if (it.m_nStep == 0)
        it.m_itInt = m_mapInt.begin();
    else if (it.m_itInt != m_mapInt.end())
        ++it.m_itInt;
    ++it.m_nStep;
    return it.m_itInt == m_mapInt.end() ? nullptr : it.m_itInt->second;
}

StlObject* StlMap::m_fnGetNextS(Iterator& it)
{
    if (it.m_nStep == 0)
        it.m_itStr = m_mapStr.begin();
    else if (it.m_itStr != m_mapStr.end())
        ++it.m_itStr;
    ++it.m_nStep;
    return it.m_itStr == m_mapStr.end() ? nullptr : it.m_itStr->second;
}

StlObject* StlMap::m_fnNextI(StlIntMap::iterator& it)
{
    if (it == m_mapInt.end())
        return nullptr;
    StlObject* o = it->second;
    ++it;
    return o;
}

StlObject* StlMap::m_fnNextS(StlStrMap::iterator& it)
{
    if (it == m_mapStr.end())
        return nullptr;
    StlObject* o = it->second;
    ++it;
    return o;
}

StlObject* StlMap::m_fnGetIndexI(unsigned i)
{
    if (i >= m_mapInt.size())
        return nullptr;
    if (m_nCursorI == kNoCursor || i < m_nCursorI) {
        m_nCursorI = 0;
        m_itCursorI = m_mapInt.begin();
    }
    while (m_nCursorI < i) {
        ++m_itCursorI;
        ++m_nCursorI;
    }
    return m_itCursorI->second;
}

StlObject* StlMap::m_fnGetIndexS(unsigned i)
{
    if (i >= m_mapStr.size())
        return nullptr;
    if (m_nCursorS == kNoCursor || i < m_nCursorS) {
        m_nCursorS = 0;
        m_itCursorS = m_mapStr.begin();
    }
    while (m_nCursorS < i) {
        ++m_itCursorS;
        ++m_nCursorS;
    }
    return m_itCursorS->second;
}

void StlMap::m_fnClear()
{
    for (auto& [id, o] : m_mapInt)
        delete o;
    for (auto& [key, o] : m_mapStr)
        delete o;
    m_mapInt.clear();
    m_mapStr.clear();
    m_nCursorI = kNoCursor;
    m_nCursorS = kNoCursor;
}

} // namespace nsHWP
