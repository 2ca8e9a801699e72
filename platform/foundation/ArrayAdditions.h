#pragma once
// Cyclic stepping through a list: the element after or before a given one, wrapping around at
// the ends, as the back and forward buttons among sibling objects use it. The first element
// equal to the object counts; equality is operator== unless a comparison is given.

#include <functional>
#include <iterator>
#include <optional>

namespace ArrayAdditions {

namespace detail {

template <typename List, typename T, typename Equal>
std::optional<typename List::value_type> stepFrom(const List &list, const T &object, Equal equal, int step)
{
    const auto size = static_cast<long long>(list.size());
    long long index = 0;
    for (const auto &element : list) {
        if (equal(element, object))
            return *std::next(list.begin(), ((index + step) % size + size) % size);
        ++index;
    }
    return std::nullopt;
}

} // namespace detail

// The element after the object, the first after the last; empty when the object is not in the list.
template <typename List, typename T, typename Equal = std::equal_to<>>
std::optional<typename List::value_type> nextObjectForObject(const List &list, const T &object,
                                                             Equal equal = {})
{
    return detail::stepFrom(list, object, equal, +1);
}

// The element before the object, the last before the first; empty when the object is not there.
template <typename List, typename T, typename Equal = std::equal_to<>>
std::optional<typename List::value_type> previousObjectForObject(const List &list, const T &object,
                                                                 Equal equal = {})
{
    return detail::stepFrom(list, object, equal, -1);
}

} // namespace ArrayAdditions
