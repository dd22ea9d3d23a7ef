#pragma once
// The colouring state at the start of every line, held compactly: a document
// has a million lines but only a few hundred distinct states, so each line
// holds an index into a table of the distinct states, one byte wide while
// there are at most 256 of them, two bytes up to 65,536, four beyond.

#include "textengine/highlighting.h"

#include <QHash>

#include <cstdint>
#include <variant>
#include <vector>

namespace textengine {

class InternedStates
{
public:
    InternedStates();

    qsizetype size() const;
    bool empty() const { return size() == 0; }
    void clear();
    void reserve(qsizetype lines);

    HighlightState operator[](qsizetype line) const { return m_values[indexAt(line)]; }
    void set(qsizetype line, HighlightState state);
    void push_back(HighlightState state);
    // Removes lines [first, last).
    void erase(qsizetype first, qsizetype last);
    // Inserts count lines in state 0 before line.
    void insertZeros(qsizetype line, qsizetype count);
    // Keeps lines [0, lines); new ones are in state 0.
    void resize(qsizetype lines);

    // The distinct states held in the table (some perhaps no longer used by
    // any line) and the bytes each line's index takes.
    qsizetype distinctStates() const { return qsizetype(m_values.size()); }
    int indexWidth() const;

private:
    using Indices = std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>,
                                 std::vector<std::uint32_t>>;

    std::uint32_t indexAt(qsizetype line) const;
    // The index of state, added to the table when new (widening the indices
    // when they can no longer hold it).
    std::uint32_t intern(HighlightState state);
    void widenFor(std::uint32_t index);
    // Drops the states no line uses any more, once they outnumber the lines.
    void dropUnused();

    std::vector<HighlightState> m_values;
    QHash<HighlightState, std::uint32_t> m_indexOf;
    Indices m_indices;
    // The index interned last.
    std::uint32_t m_lastIndex = 0;
};

} // namespace textengine
