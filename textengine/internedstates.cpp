/*
 * Stores a highlight state per line as an index into a table of distinct values, with a hash that
 * maps each value back to its index. Writes go through intern(), which finds or adds the state and
 * may renumber or widen the stored indices, so it has to finish before the line vector is touched.
 * Entry 0 is state 0 at all times, which lets new lines be filled with plain zeros.
 */
#include "textengine/internedstates.h"

#include <limits>
#include <type_traits>

namespace textengine {

namespace {

// Below this many distinct states the table is never cleaned.
constexpr size_t keepAnyway = 4096;

// decltype(v) is a reference inside the visitors, so it must be decayed before value_type can be
// named.
template <typename Vector> using Index = typename std::decay_t<Vector>::value_type;

} // namespace

InternedStates::InternedStates()
{
    clear();
}

qsizetype InternedStates::size() const
{
    return std::visit([](const auto &v) { return qsizetype(v.size()); }, m_indices);
}

void InternedStates::clear()
{
    m_values.assign(1, HighlightState(0));
    m_lastIndex = 0;
    m_indexOf.clear();
    m_indexOf.insert(0, 0);
    // Back to one-byte indices; nothing else narrows them again.
    m_indices = std::vector<std::uint8_t>();
}

void InternedStates::reserve(qsizetype lines)
{
    std::visit([lines](auto &v) { v.reserve(size_t(lines)); }, m_indices);
}

int InternedStates::indexWidth() const
{
    // sizeof doesn't evaluate v[0], so this works with no lines too.
    return std::visit([](const auto &v) { return int(sizeof(v[0])); }, m_indices);
}

std::uint32_t InternedStates::indexAt(qsizetype line) const
{
    return std::visit([line](const auto &v) { return std::uint32_t(v[size_t(line)]); }, m_indices);
}

std::uint32_t InternedStates::intern(HighlightState state)
{
    // Lines in a row mostly share their state: no look-up for those.
    if (state == m_values[m_lastIndex])
        return m_lastIndex;
    const auto it = m_indexOf.constFind(state);
    if (it != m_indexOf.cend())
        return m_lastIndex = *it;
    // With 5000 states, 2000 lines trigger a clean-up (5000 > 4000) but 3000 lines don't.
    if (m_values.size() > keepAnyway && m_values.size() > 2 * size_t(size())) {
        dropUnused();
        const auto again = m_indexOf.constFind(state);
        if (again != m_indexOf.cend())
            return *again;
    }
    const auto index = std::uint32_t(m_values.size());
    m_values.push_back(state);
    m_indexOf.insert(state, index);
    widenFor(index);
    return m_lastIndex = index;
}

void InternedStates::widenFor(std::uint32_t index)
{
    const auto widenTo = [this](auto wider) {
        std::visit(
            [this](const auto &v) {
                // The copy is complete before the assignment, which destroys the vector v refers
                // to.
                std::vector<decltype(wider)> w;
                w.reserve(v.capacity());
                w.assign(v.begin(), v.end());
                m_indices = std::move(w);
            },
            m_indices);
    };
    // Index 255 still fits one byte; 256, the 257th state, needs two.
    if (index > std::numeric_limits<std::uint16_t>::max() && indexWidth() < 4)
        widenTo(std::uint32_t());
    else if (index > std::numeric_limits<std::uint8_t>::max() && indexWidth() < 2)
        widenTo(std::uint16_t());
}

void InternedStates::dropUnused()
{
    // The maximum value marks states not yet met on a line.
    std::vector<std::uint32_t> renumber(m_values.size(), std::numeric_limits<std::uint32_t>::max());
    std::vector<HighlightState> values{0};
    renumber[0] = 0;
    std::visit(
        [&](auto &v) {
            for (auto &index : v) {
                if (renumber[index] == std::numeric_limits<std::uint32_t>::max()) {
                    renumber[index] = std::uint32_t(values.size());
                    values.push_back(m_values[index]);
                }
                // Fits the current width, as the new table is no longer than the old.
                index = Index<decltype(v)>(renumber[index]);
            }
        },
        m_indices);
    m_values = std::move(values);
    // The old number may now mean another state or lie past the end.
    m_lastIndex = 0;
    m_indexOf.clear();
    for (size_t i = 0; i < m_values.size(); ++i)
        m_indexOf.insert(m_values[i], std::uint32_t(i));
}

void InternedStates::set(qsizetype line, HighlightState state)
{
    // Must come before the visit: interning can replace the vector.
    const std::uint32_t index = intern(state);
    std::visit([&](auto &v) { v[size_t(line)] = Index<decltype(v)>(index); }, m_indices);
}

void InternedStates::push_back(HighlightState state)
{
    const std::uint32_t index = intern(state);
    std::visit([&](auto &v) { v.push_back(Index<decltype(v)>(index)); }, m_indices);
}

void InternedStates::erase(qsizetype first, qsizetype last)
{
    // The table keeps the states of erased lines until intern() cleans up.
    std::visit([&](auto &v) { v.erase(v.begin() + first, v.begin() + last); }, m_indices);
}

void InternedStates::insertZeros(qsizetype line, qsizetype count)
{
    std::visit([&](auto &v) { v.insert(v.begin() + line, size_t(count), 0); }, m_indices);
}

void InternedStates::resize(qsizetype lines)
{
    std::visit([&](auto &v) { v.resize(size_t(lines)); }, m_indices);
}

} // namespace textengine
