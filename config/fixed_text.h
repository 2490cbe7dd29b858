// A zero-terminated text in a fixed-size buffer of N bytes. Every write is
// bounded, so a capacity in the file format can never be overrun.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

template <std::size_t N>
class FixedText {
    static_assert(N >= 1);

  public:
    static constexpr std::size_t capacity = N - 1;  // characters, without terminator

    FixedText() { data_[0] = '\0'; }
    FixedText(std::string_view text) { assign(text); }  // NOLINT: converting on purpose

    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    // Copies as much of text as fits; the rest is cut off.
    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), capacity);
        std::memmove(data_.data(), text.data(), n);
        data_[n] = '\0';
    }
    void append(std::string_view text) {
        const std::size_t used = size();
        const std::size_t n = std::min(text.size(), capacity - used);
        std::memmove(data_.data() + used, text.data(), n);
        data_[used + n] = '\0';
    }
    void clear() { data_[0] = '\0'; }

    std::size_t size() const { return std::strlen(data_.data()); }
    bool empty() const { return data_[0] == '\0'; }
    std::string_view view() const { return {data_.data(), size()}; }
    const char* c_str() const { return data_.data(); }
    char operator[](std::size_t i) const { return i < N ? data_[i] : '\0'; }
    void set(std::size_t i, char c) {
        if (i < capacity) data_[i] = c;
    }
    bool contains(std::string_view pattern) const {
        return view().find(pattern) != std::string_view::npos;
    }
    // The whole buffer, for editors that write into it in place.
    std::span<char> buffer() { return {data_.data(), N}; }

    bool operator==(std::string_view other) const { return view() == other; }

  private:
    // Only the text up to its terminator is ever read: the rest of the buffer
    // is left unfilled, which keeps a table of 32,766 lines quick to build.
    std::array<char, N> data_;
};
