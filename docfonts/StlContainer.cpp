/*
 * Holds heap objects by raw pointer in a list and in two ordered maps, and deletes them when they
 * are removed, cleared or refused as duplicates. Additions to the list pass an admission check
 * before a node is placed. Index access remembers its last position and iterator, so rising
 * indexes step on from there, and changes that could shift positions forget them. The walks
 * instead keep their position in an iterator held by the caller. Small templates give the list and
 * the maps the same stepping logic.
 */
#include "docfonts/StlContainer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace nsHWP {

namespace {

// The list stores the pointer itself while a map stores it in the pair's second, so this overload
// lets the templates below serve both.
StlObject* objectAt(StlObjectList::iterator it) { return *it; }
template <typename MapIt>
StlObject* objectAt(MapIt it) { return it->second; }

// The n-th element of `c` (n < size), stepping on from the cursor when it stands at or
// before n, else from the start.
template <typename C>
StlObject* stepToIndex(C& c, unsigned n, unsigned& cursor, typename C::iterator& at, unsigned noCursor)
{
    // With the cursor at 5, asking for 7 takes two steps; asking for 3 goes back to the start and
    // takes three.
    if (cursor == noCursor || n < cursor) {
        cursor = 0;
        at = c.begin();
    }
    while (cursor < n) {
        ++at;
        ++cursor;
    }
    return objectAt(at);
}

// One step of an m_fnGetNext... walk: the first step starts at the beginning, the end
// stays the end.
template <typename C>
StlObject* stepWalk(C& c, typename C::iterator& at, unsigned& step)
{
    if (step == 0)
        at = c.begin();
    else if (at != c.end())
        ++at;
    // Counted even at the end, so that a further call stays there instead of starting the walk
    // again. The iterator remains on the object just returned, so removing that object breaks the
    // next step.
    ++step;
    return at == c.end() ? nullptr : objectAt(at);
}

// The object under `it`, moving `it` on; null at the end.
template <typename C>
StlObject* takeNext(C& c, typename C::iterator& it)
{
    if (it == c.end())
        return nullptr;
    StlObject* o = objectAt(it);
    // Moving on before returning lets the caller remove the returned object without invalidating
    // its iterator.
    ++it;
    return o;
}

StlObjectList::iterator findId(StlObjectList& list, uint32_t id)
{
    return std::find_if(list.begin(), list.end(), [id](const StlObject* o) { return o->m_fnGetID() == id; });
}

StlObjectList::iterator findKey(StlObjectList& list, const char* key)
{
    return std::find_if(list.begin(), list.end(), [key](const StlObject* o) {
        // Objects without a key are passed over, since strcmp must not get a null pointer.
        return o->m_fnGetKey() && std::strcmp(o->m_fnGetKey(), key) == 0;
    });
}

} // namespace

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
    // Copied before the old key is freed, so the text may be the object's own key, and a failed
    // allocation leaves the old key in place.
    char* copy = m_fnCreateCopy(text);
    delete[] m_pKey;
    m_pKey = copy;
}

// ---- StlList ----

StlList::~StlList()
{
    m_fnClear();
}

// A false result for a non-null object means it has already been deleted, so the caller must not
// touch it again.
bool StlList::m_fnPushBack(StlObject* object, bool unique)
{
    return m_fnAdmit(object, unique) && m_fnPlace(m_list.end(), object);
}

bool StlList::m_fnPushFront(StlObject* object, bool unique)
{
    return m_fnAdmit(object, unique) && m_fnPlace(m_list.begin(), object);
}

bool StlList::m_fnInsertIndex(StlObject* object, unsigned n, bool unique)
{
    if (!object)
        return false;
    // An index at or past the end appends instead of failing.
    if (n >= m_nCount)
        return m_fnPushBack(object, unique);
    return m_fnPlace(std::next(m_list.begin(), n), object);
}

StlObject* StlList::m_fnFindNode(const StlObject* object)
{
    if (!object)
        return nullptr;
    // Id 0 counts as no id. The key is consulted only then, so an object with id 7 and key "a" is
    // looked up by 7 alone, and one with neither matches nothing.
    if (object->m_fnGetID() != 0)
        return m_fnFindNode(object->m_fnGetID());
    if (object->m_fnGetKey())
        return m_fnFindNode(object->m_fnGetKey());
    return nullptr;
}

StlObject* StlList::m_fnFindNode(uint32_t id)
{
    const auto it = findId(m_list, id);
    return it == m_list.end() ? nullptr : *it;
}

StlObject* StlList::m_fnFindNode(const char* key)
{
    if (!key)
        return nullptr;
    const auto it = findKey(m_list, key);
    return it == m_list.end() ? nullptr : *it;
}

StlObject* StlList::m_fnGetIndex(unsigned n)
{
    if (n >= m_nCount)
        return nullptr;
    return stepToIndex(m_list, n, m_nCursor, m_itCursor, kNoCursor);
}

StlObject* StlList::m_fnGetNext(Iterator& it)
{
    return stepWalk(m_list, it.m_itList, it.m_nStep);
}

StlObject* StlList::m_fnNext(StlObjectList::iterator& it)
{
    return takeNext(m_list, it);
}

bool StlList::m_fnDelHead()
{
    return !m_list.empty() && m_fnErase(m_list.begin());
}

bool StlList::m_fnDelTail()
{
    return !m_list.empty() && m_fnErase(std::prev(m_list.end()));
}

bool StlList::m_fnDelNode(uint32_t id)
{
    const auto it = findId(m_list, id);
    return it != m_list.end() && m_fnErase(it);
}

bool StlList::m_fnDelNode(const char* key)
{
    if (!key)
        return false;
    const auto it = findKey(m_list, key);
    return it != m_list.end() && m_fnErase(it);
}

void StlList::m_fnSort(StlCompare compare)
{
    if (!compare)
        return;
    // Sorting relinks the nodes, so the remembered iterator would stay valid but no longer stand
    // at its remembered position. The comparison must be a strict ordering that returns false for
    // equal objects.
    m_list.sort([compare](const StlObject* a, const StlObject* b) { return compare(a, b); });
    m_fnForgetCursor();
}

void StlList::m_fnReverse()
{
    // Fewer than two objects have no order to change, so the cursor can stay.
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

bool StlList::m_fnAdmit(StlObject* object, bool unique)
{
    if (!object)
        return false;
    if (unique && m_fnFindNode(object)) {
        delete object;
        return false;
    }
    return true;
}

bool StlList::m_fnPlace(StlObjectList::iterator at, StlObject* object)
{
    m_list.insert(at, object);
    ++m_nCount;
    // An insertion before the cursor would shift its position by one.
    m_fnForgetCursor();
    return true;
}

bool StlList::m_fnErase(StlObjectList::iterator it)
{
    // The object goes first, while the node holding its pointer still exists. The iterator must
    // not be the end.
    delete *it;
    m_list.erase(it);
    --m_nCount;
    m_fnForgetCursor();
    return true;
}

// ---- StlMap ----

namespace {

template <typename M, typename K>
StlObject* findIn(M& map, const K& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// Destroys the object under the key; the map's index cursor is forgotten.
template <typename M, typename K>
bool destroyIn(M& map, const K& key, unsigned& cursor, unsigned noCursor)
{
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    delete it->second;
    map.erase(it);
    // The cursor may stand on the erased node or after it, where its position would be one too
    // high.
    cursor = noCursor;
    return true;
}

} // namespace

StlMap::~StlMap()
{
    m_fnClear();
}

bool StlMap::m_fnSetMap(uint32_t id, StlObject* object)
{
    if (!object)
        return false;
    // emplace never replaces an entry: the object already under the id stays and the new one is
    // destroyed.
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
    // A null key also costs the caller the object, just as a taken key does.
    if (!key || !m_mapStr.emplace(std::string(key), object).second) {
        delete object;
        return false;
    }
    m_nCursorS = kNoCursor;
    return true;
}

StlObject* StlMap::m_fnFindMap(uint32_t id)
{
    return findIn(m_mapInt, id);
}

StlObject* StlMap::m_fnFindMap(const char* key)
{
    return key ? findIn(m_mapStr, std::string(key)) : nullptr;
}

bool StlMap::m_fnDelMap(uint32_t id)
{
    return destroyIn(m_mapInt, id, m_nCursorI, kNoCursor);
}

bool StlMap::m_fnDelMap(const char* key)
{
    return key && destroyIn(m_mapStr, std::string(key), m_nCursorS, kNoCursor);
}

StlObject* StlMap::m_fnGetNextI(Iterator& it)
{
    return stepWalk(m_mapInt, it.m_itInt, it.m_nStep);
}

StlObject* StlMap::m_fnGetNextS(Iterator& it)
{
    // Both map walks count in the same m_nStep, so an Iterator used for one needs a reset before
    // it serves the other.
    return stepWalk(m_mapStr, it.m_itStr, it.m_nStep);
}

StlObject* StlMap::m_fnNextI(StlIntMap::iterator& it)
{
    return takeNext(m_mapInt, it);
}

StlObject* StlMap::m_fnNextS(StlStrMap::iterator& it)
{
    return takeNext(m_mapStr, it);
}

StlObject* StlMap::m_fnGetIndexI(unsigned i)
{
    // This check gives stepToIndex the valid index it relies on. Each map has its own cursor, so
    // alternating between them loses no position.
    if (i >= m_mapInt.size())
        return nullptr;
    return stepToIndex(m_mapInt, i, m_nCursorI, m_itCursorI, kNoCursor);
}

StlObject* StlMap::m_fnGetIndexS(unsigned i)
{
    if (i >= m_mapStr.size())
        return nullptr;
    return stepToIndex(m_mapStr, i, m_nCursorS, m_itCursorS, kNoCursor);
}

void StlMap::m_fnClear()
{
    // Both maps delete what they hold, so one object must not be stored in both.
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
