// Owning list and maps of StlObject-derived items.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace nsHWP {

// Base of every item kept in a StlList or StlMap: a numeric id and a narrow key.
class StlObject {
public:
    StlObject() = default;
    virtual ~StlObject();
    StlObject(const StlObject&) = delete;
    StlObject& operator=(const StlObject&) = delete;

    // Heap copy of a NUL-terminated text (strlen + 1 bytes); null gives null.
    static char* m_fnCreateCopy(const char* text);

    void m_fnSetKey(const char* text);
    const char* m_fnGetKey() const { return m_pKey; }
    void m_fnSetID(uint32_t id) { m_nID = id; }
    uint32_t m_fnGetID() const { return m_nID; }

private:
    uint32_t m_nID = 0;
    char* m_pKey = nullptr;
};

using StlObjectList = std::list<StlObject*>;
using StlIntMap = std::map<uint32_t, StlObject*>;
// std::string compares its bytes as unsigned char, so keys sort as byte strings.
using StlStrMap = std::map<std::string, StlObject*>;

// Cursor of the m_fnGetNext... walks; m_nStep is 0 before the first step.
struct Iterator {
    StlObjectList::iterator m_itList;
    StlIntMap::iterator m_itInt;
    StlStrMap::iterator m_itStr;
    unsigned m_nStep = 0;
};

using StlCompare = bool (*)(const StlObject* lhs, const StlObject* rhs);

// Owning sequence: every object is destroyed when removed, cleared or with the list.
class StlList {
public:
    StlList() = default;
    ~StlList();
    StlList(const StlList&) = delete;
    StlList& operator=(const StlList&) = delete;

    bool m_fnPushBack(StlObject* object, bool unique = false);
    bool m_fnPushFront(StlObject* object, bool unique = false);
    bool m_fnInsertIndex(StlObject* object, unsigned n, bool unique = false);

    StlObject* m_fnFindNode(const StlObject* object);
    StlObject* m_fnFindNode(uint32_t id);
    StlObject* m_fnFindNode(const char* key);

    // The n-th object; stepping on from the last index asked keeps a loop linear.
    StlObject* m_fnGetIndex(unsigned n);
    StlObject* m_fnGetNext(Iterator& it);

    StlObjectList::iterator m_fnBegin() { return m_list.begin(); }
    StlObject* m_fnNext(StlObjectList::iterator& it);
    bool m_fnIsEnd(const StlObjectList::iterator& it) const { return it == m_list.end(); }

    bool m_fnDelHead();
    bool m_fnDelTail();
    bool m_fnDelNode(uint32_t id);
    bool m_fnDelNode(const char* key);

    void m_fnSort(StlCompare compare);
    void m_fnReverse();
    void m_fnClear();
    unsigned m_fnGetSize() const { return m_nCount; }

private:
    void m_fnForgetCursor() { m_nCursor = kNoCursor; }
    // False when the object is null, or (destroying it) when `unique` finds its id or key taken.
    bool m_fnAdmit(StlObject* object, bool unique);
    bool m_fnPlace(StlObjectList::iterator at, StlObject* object);
    bool m_fnErase(StlObjectList::iterator it);

    static constexpr unsigned kNoCursor = ~0u;
    StlObjectList m_list;
    unsigned m_nCount = 0;
    unsigned m_nCursor = kNoCursor;
    StlObjectList::iterator m_itCursor;
};

// Two owning ordered maps: id to object and text to object.
class StlMap {
public:
    StlMap() = default;
    ~StlMap();
    StlMap(const StlMap&) = delete;
    StlMap& operator=(const StlMap&) = delete;

    bool m_fnSetMap(uint32_t id, StlObject* object);
    bool m_fnSetMap(const char* key, StlObject* object);
    StlObject* m_fnFindMap(uint32_t id);
    StlObject* m_fnFindMap(const char* key);
    bool m_fnDelMap(uint32_t id);
    bool m_fnDelMap(const char* key);

    StlObject* m_fnGetNextI(Iterator& it);
    StlObject* m_fnGetNextS(Iterator& it);

    StlIntMap::iterator m_fnBeginI() { return m_mapInt.begin(); }
    StlObject* m_fnNextI(StlIntMap::iterator& it);
    // True while the iterator still stands on an object.
    bool m_fnIsEndI(const StlIntMap::iterator& it) const { return it != m_mapInt.end(); }
    StlStrMap::iterator m_fnBeginS() { return m_mapStr.begin(); }
    StlObject* m_fnNextS(StlStrMap::iterator& it);
    bool m_fnIsEndS(const StlStrMap::iterator& it) const { return it != m_mapStr.end(); }

    // Index access; stepping on from the last index asked keeps a loop linear.
    StlObject* m_fnGetIndexI(unsigned i);
    StlObject* m_fnGetIndexS(unsigned i);

    unsigned m_fnGetSizeInt() const { return static_cast<unsigned>(m_mapInt.size()); }
    unsigned m_fnGetSizeStr() const { return static_cast<unsigned>(m_mapStr.size()); }
    void m_fnClear();

private:
    static constexpr unsigned kNoCursor = ~0u;
    StlIntMap m_mapInt;
    StlStrMap m_mapStr;
    unsigned m_nCursorI = kNoCursor;
    StlIntMap::iterator m_itCursorI;
    unsigned m_nCursorS = kNoCursor;
    StlStrMap::iterator m_itCursorS;
};

} // namespace nsHWP
