#pragma once
// A block of UTF-16 text that tables keep their values in: a file's decoded lines back
// to back, or the lines of records added in code. Text once written is never changed,
// so every table (and every copy of a table) that refers to a block may read it from
// any thread; space at the end is claimed atomically, so two copies that both append
// to a shared block write to different places.
#include <QtGlobal>

#include <atomic>
#include <memory>

struct TextChunk {
    explicit TextChunk(qsizetype capacity)
        : data(new char16_t[std::size_t(capacity > 0 ? capacity : 1)]), capacity(capacity)
    {
    }
    TextChunk(const TextChunk&) = delete;
    TextChunk& operator=(const TextChunk&) = delete;

    // The offset of `n` units of free space now owned by the caller, or -1 when the
    // block has no room left.
    qsizetype claim(qsizetype n)
    {
        qsizetype at = used.load(std::memory_order_relaxed);
        do {
            if (n > capacity - at)
                return -1;
        } while (!used.compare_exchange_weak(at, at + n, std::memory_order_relaxed));
        return at;
    }

    std::unique_ptr<char16_t[]> data; // uninitialised: untouched pages cost no memory
    const qsizetype capacity;
    std::atomic<qsizetype> used{0};
};

using TextChunkPtr = std::shared_ptr<TextChunk>;
