#pragma once

// What a step that can fail gives back: the value it made, or why it failed.
// Every layer reports its failures this way. The reasons are the layer's own
// types and hold no words for the user: the front ends phrase them.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

// The reason of a failure, on its way into a Result.
template <typename E> struct Failure {
    E reason;
};

template <typename E> Failure<std::decay_t<E>> failure(E &&reason)
{
    return { std::forward<E>(reason) };
}

template <typename T, typename E> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure<E> failed)
        : m_state(std::in_place_index<1>, std::move(failed.reason))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    // Only when !ok().
    const E &reason() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Failure<E> failed)
        : m_reason(std::move(failed.reason))
    {
    }

    bool ok() const { return !m_reason.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const E &reason() const { return *m_reason; }

private:
    std::optional<E> m_reason;
};

} // namespace velmora
