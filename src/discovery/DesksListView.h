#pragma once
#include <cstddef>
#include <string>

namespace deskwand {

struct DeskEntry;

// The desks list as the desk table sees it: one item per table entry, in the
// table's order. Implemented by the list widget; called on the UI thread with
// the desks-list lock held, so an implementation must not wait for another
// thread.
class DesksListView {
 public:
  virtual ~DesksListView() = default;
  // A new entry now stands at `index`; later items move down by one.
  virtual void inserted(size_t index, const DeskEntry& entry) = 0;
  // The item at `index` went; later items move up by one.
  virtual void removed(size_t index) = 0;
  virtual void titleChanged(size_t index, const std::string& title) = 0;
  // 0: the desk connection is attached to this desk; 1: it is not.
  virtual void imageChanged(size_t index, int image) = 0;
  // Closes the gaps that removed items left.
  virtual void arrange() = 0;
  // Repaints at once.
  virtual void repaint() = 0;
};

}  // namespace deskwand
