// The texts of the save's alerts, shared by each platform's save: only the
// store's own file units see it.
#pragma once

#include <optional>
#include <string>

// An error's words as the C library on Linux says them (each platform's unit).
const char* systemErrorText(int error);
// An error's text (systemErrorText), marked so that the alert can be fitted.
std::string errorText(int error);
// "what (error text)".
std::string reason(const std::string& what, int error);
// The alert as said: the longest error texts cut (ending in '.') until the
// whole fits the top row.
std::string fitted(const std::string& marked);

// What a save that went through still has to tell, joined as its alert says
// it; none when all went as it should.
class SaveNotes {
  public:
    void add(const std::string& text) { notes_ += (notes_.empty() ? "" : "; ") + text; }
    // newCfgKept: the edits went to another name, as a new.cfg was already there.
    std::optional<std::string> alert(bool newCfgKept) {
        if (newCfgKept) add("the new.cfg already there is left as it was");
        if (notes_.empty()) return std::nullopt;
        return "cv.cfg saved, but " + notes_;
    }

  private:
    std::string notes_;
};
