// A value as an editor holds it: room for the longest value its field was
// made for (N bytes with the newline and terminator), and for a longer one
// read from the file, whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

template <std::size_t N>
class ValueText {
    static_assert(N >= 2);

  public:
    // Nothing allocated yet: slot tables and the current user are made
    // before the program starts, where running out cannot be answered.
    ValueText() = default;
    ValueText(std::string_view text) : ValueText() {
        assign(text);
    }  // NOLINT: converting on purpose

    ValueText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    // Nothing is cut: a longer text gets room for itself and for the newline
    // and terminator a field adds after it.
    void assign(std::string_view text) {
        std::string grown(std::max(N, text.size() + 2), '\0');
        std::memcpy(grown.data(), text.data(), text.size());
        storage_ = std::move(grown);
    }
    void append(std::string_view text) { assign(std::string(view()) + std::string(text)); }
    void clear() { storage_.clear(); }

    std::size_t size() const { return std::strlen(storage_.c_str()); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {storage_.c_str(), size()}; }
    const char* c_str() const { return storage_.c_str(); }
    bool contains(std::string_view pattern) const {
        return view().find(pattern) != std::string_view::npos;
    }
    // The whole buffer, for a field that writes into it in place.
    std::span<char> buffer() {
        if (storage_.size() < N) storage_.resize(N, '\0');
        return {storage_.data(), storage_.size()};
    }

    bool operator==(std::string_view other) const { return view() == other; }

  private:
    std::string storage_;  // zero-terminated within; its size is the room once used
};
